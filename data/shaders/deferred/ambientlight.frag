#version 330 core

#include <include/lighting.glsl>

// Ambient light: the same from every side, no highlight.
void main()
{
    Surface surface;
    if (!readSurface(surface))
        discard;
    fragColor = vec4(surface.albedo * lightColor, 0.0);
}
