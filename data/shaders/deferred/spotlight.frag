#version 330 core

#include <include/lighting.glsl>
#include <include/spotlight.glsl>

void main()
{
    Surface surface;
    if (!readSurface(surface))
        discard;
    fragColor = vec4(spotLight(surface), 0.0);
}
