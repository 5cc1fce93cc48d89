#version 330 core

#include <include/lighting.glsl>

// A point light: lightParams.x = radius, where its light ends.
void main()
{
    Surface surface = readSurfaceInReach(lightPosition, lightParams.x);
    float distance;
    vec3 toLight = directionToLight(lightPosition - surface.position, surface.normal, distance);
    fragColor = vec4(shade(surface, toLight, lightColor * rangeFalloff(distance, lightParams.x)), 0.0);
}
