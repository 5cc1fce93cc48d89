#version 330 core

#include <include/lighting.glsl>
#include <include/spotlight.glsl>

void main()
{
    Surface surface = readSpotSurface();
    fragColor = vec4(spotLight(surface), 0.0);
}
