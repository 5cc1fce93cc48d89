#version 330 core

#include <include/materialvertex.glsl>

void main()
{
    transformSurface();
}
