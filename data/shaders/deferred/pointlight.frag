#version 330 core

#include <include/lighting.glsl>

// A point light: lightParams.x = radius, where its light ends.
void main()
{
    Surface surface;
    if (!readSurface(surface))
        discard;
    vec3 toLight = lightPosition - surface.position;
    float distance = length(toLight);
    toLight = distance > 1.0e-6 ? toLight / distance : surface.normal;
    fragColor = vec4(shade(surface, toLight, lightColor * rangeFalloff(distance, lightParams.x)), 0.0);
}
