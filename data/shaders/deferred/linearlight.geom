#version 330 core

#include <include/lightbounds.glsl>

void main()
{
    // From the start (position) to the end point (axis), lightParams.y = radius
    emitCapsule(vertexPosition[0], vertexAxis[0], vertexParams[0].y);
}
