#version 330 core

#include <include/lighting.glsl>

// A point light tinted by a cube map around it: lightParams.x = radius;
// "TextureMatrix" carries view-space positions into the light's own space, so
// the direction from the light picks the colour of "cubemap".
uniform samplerCube cubemap;
uniform mat4 TextureMatrix;

void main()
{
    Surface surface = readSurfaceInReach(lightPosition, lightParams.x);
    float distance;
    vec3 toLight = directionToLight(lightPosition - surface.position, surface.normal, distance);
    vec3 direction = (TextureMatrix * vec4(surface.position, 1.0)).xyz;
    vec3 tint = textureLod(cubemap, direction, 0.0).rgb;
    fragColor = vec4(shade(surface, toLight, lightColor * tint * rangeFalloff(distance, lightParams.x)), 0.0);
}
