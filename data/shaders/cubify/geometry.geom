#version 330 core

#include <include/feedbackpoint.glsl>

// A triangle becomes a cube on the grid of "params".x: its centre is snapped
// to the middle of the grid cell it lies in. "params".y is the share of cells
// that get a cube (0 .. 1), "params".z how much the cubes' sizes vary (0 ..
// 1). Only surfaces above "slopePlane" (a, b, c, d: a x + b y + c z + d >= 0)
// are turned into cubes; collapsed triangles never are.
//
// Every triangle in a cell would give the same cube, so small triangles
// speak for their cell only now and then: a triangle is kept with a chance
// that grows with its area against a cell face's (KEEP_PER_CELL_FACE of them
// per cell face of surface, on average), decided by its number in the draw so
// that the choice holds from frame to frame. Large triangles are always kept.

layout(triangles) in;
layout(points, max_vertices = 1) out;

uniform vec4 params;
uniform vec4 slopePlane;

in vec3 worldPosition[];
in vec3 worldNormal[];

out vec4 outPosition;
out vec4 outNormal;

const float KEEP_PER_CELL_FACE = 4.0;

// A stable value in [0, 1) for a primitive of the draw.
float hashPrimitive(int id)
{
    uint h = uint(id) * 2654435761u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return float(h & 0xffffffu) / 16777216.0;
}

void main()
{
    // Collapsed triangles (the not yet grown rest of a growing tube) cover nothing.
    vec3 area = cross(worldPosition[1] - worldPosition[0], worldPosition[2] - worldPosition[0]);
    float doubleArea = length(area);
    if (doubleArea < 1.0e-6)
        return;
    float cell = max(params.x, 1.0e-3);
    if (hashPrimitive(gl_PrimitiveIDIn) >= KEEP_PER_CELL_FACE * 0.5 * doubleArea / (cell * cell))
        return;
    vec3 centre = (worldPosition[0] + worldPosition[1] + worldPosition[2]) / 3.0;
    if (dot(slopePlane.xyz, centre) + slopePlane.w < 0.0)
        return;
    vec3 snapped = (floor(centre / cell) + 0.5) * cell;
    float chance = hashPosition(snapped * 3.17);
    if (chance >= params.y)
        return;
    vec3 n = worldNormal[0] + worldNormal[1] + worldNormal[2];
    float len = length(n);
    n = len > 1.0e-6 ? n / len : vec3(0.0, 1.0, 0.0);
    float shade = hashPosition(snapped * 11.3);
    float halfSize = 0.5 * cell * (1.0 - clamp(params.z, 0.0, 1.0) * shade);
    outPosition = vec4(snapped, halfSize);
    outNormal = vec4(n, shade);
    EmitVertex();
    EndPrimitive();
}
