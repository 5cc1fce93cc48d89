#version 330 core

#include <include/feedbackpoint.glsl>

// One new particle per emitter triangle: born at its centre, thrown off along
// its normal at "velocityScale" units per second, with a lifetime factor of
// its own.

layout(triangles) in;
layout(points, max_vertices = 1) out;

uniform float velocityScale;

in vec3 worldPosition[];
in vec3 worldNormal[];

out vec4 outPosition;
out vec4 outVelocity;

void main()
{
    vec3 centre = (worldPosition[0] + worldPosition[1] + worldPosition[2]) / 3.0;
    vec3 n = worldNormal[0] + worldNormal[1] + worldNormal[2];
    float len = length(n);
    n = len > 1.0e-6 ? n / len : vec3(0.0, 1.0, 0.0);
    float seed = hashPosition(centre * 17.0);
    outPosition = vec4(centre, 0.0);
    outVelocity = vec4(n * velocityScale * (0.75 + 0.5 * seed), 0.5 + 0.5 * fract(seed * 7.31));
    EmitVertex();
    EndPrimitive();
}
