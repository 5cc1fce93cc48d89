#version 330 core

#include <include/materialvertex.glsl>

// Shrubs and vines: crossed quads, cut out by the picture's alpha.
layout(location = 4) in vec2 TEXCOORD;

out vec2 texCoord;

void main()
{
    transformSurface();
    texCoord = TEXCOORD;
}
