#version 330 core

#include <include/lighting.glsl>
#include <include/projectivelight.glsl>
#include <include/shadowmap.glsl>

void main()
{
    Surface surface = readSpotSurface();
    fragColor = vec4(projectiveLight(surface) * shadowFactor(surface.position), 0.0);
}
