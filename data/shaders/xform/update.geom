#version 330 core

// Keeps a particle while it is young enough; one that is not emitted is gone.

layout(points) in;
layout(points, max_vertices = 1) out;

uniform float decayTime;

in vec4 stepPosition[];
in vec4 stepVelocity[];

out vec4 outPosition;
out vec4 outVelocity;

void main()
{
    float lifetime = decayTime * stepVelocity[0].w;
    if (stepPosition[0].w >= lifetime || any(isnan(stepPosition[0])) || any(isnan(stepVelocity[0])))
        return;
    outPosition = stepPosition[0];
    outVelocity = stepVelocity[0];
    EmitVertex();
    EndPrimitive();
}
