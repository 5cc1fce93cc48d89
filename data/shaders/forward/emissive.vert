#version 330 core

// A self-lit surface drawn after the light pass: the G-buffer materials'
// vertex stage, so that it lands on the same depths as their surfaces.

#include <include/materialvertex.glsl>

void main()
{
    transformSurface();
}
