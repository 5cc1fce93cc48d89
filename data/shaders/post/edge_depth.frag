#version 330 core

// Edges from the depth buffer alone (a chain without a G-buffer).

#include <include/edgedepth.glsl>

void main()
{
    fragColor = encodeEdges(depthEdges());
}
