#version 330 core

#include <include/lightbounds.glsl>

void main()
{
    // lightParams.z = range
    emitSphere(vertexPosition[0], vertexParams[0].z);
}
