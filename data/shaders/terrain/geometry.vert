#version 330 core

#include <include/materialvertex.glsl>

// The ground: positions are world positions (the ground is not moved), the
// texture coordinates run 0..1 over the whole square of ground.
layout(location = 4) in vec2 TEXCOORD;

out vec3 worldPosition;
out vec3 worldNormal;
out vec2 groundCoord;

void main()
{
    transformSurface();
    worldPosition = POSITION;
    worldNormal = NORMAL;
    groundCoord = TEXCOORD;
}
