#version 330 core

#include <include/lightbounds.glsl>

void main()
{
    // lightParams.x = radius
    emitSphere(vertexPosition[0], vertexParams[0].x);
}
