#version 330 core

#include <include/materialvertex.glsl>

// The fighters and their fire tubes (which have no tangents: the fragment
// stage builds its frame from screen-space derivatives).

layout(location = 4) in vec2 TEXCOORD;

out vec2 texCoord;

void main()
{
    transformSurface();
    texCoord = TEXCOORD;
}
