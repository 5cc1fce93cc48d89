#version 330 core

#include <include/lighting.glsl>
#include <include/projectivelight.glsl>

void main()
{
    Surface surface = readSpotSurface();
    fragColor = vec4(projectiveLight(surface), 0.0);
}
