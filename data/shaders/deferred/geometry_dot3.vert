#version 330 core

#include <include/materialvertex.glsl>

layout(location = 4) in vec2 TEXCOORD;

out vec2 texCoord;

void main()
{
    transformSurface();
    texCoord = TEXCOORD;
}
