#version 330 core

#include <include/lighting.glsl>

// An area light, taken as a glowing ball: lightParams.x = radius of its reach.
// Light from a broad source wraps around the surface and leaves no sharp
// highlight.
const float WRAP = 0.5;

void main()
{
    Surface surface = readSurfaceInReach(lightPosition, lightParams.x);
    float distance;
    vec3 toLight = directionToLight(lightPosition - surface.position, surface.normal, distance);
    float wrapped = clamp((dot(surface.normal, toLight) + WRAP) / (1.0 + WRAP), 0.0, 1.0);
    vec3 radiance = lightColor * rangeFalloff(distance, lightParams.x);
    fragColor = vec4(radiance * (surface.albedo + vec3(0.25 * surface.specular)) * wrapped, 0.0);
}
