#version 330 core

// Edges from depth and from the G-buffer's normals: besides the depth jumps,
// a fold where the surface turns by more than about 25 degrees.

#include <include/edgedepth.glsl>
#include <include/gbuffer.glsl>

uniform sampler2D normal_depth;

const float NORMAL_THRESHOLD = 0.9;

bool normalEdge(vec3 a, vec2 at)
{
    return dot(a, decodeNormal(texture(normal_depth, at))) < NORMAL_THRESHOLD;
}

void main()
{
    bvec2 edges = depthEdges();
    vec3 centre = decodeNormal(texture(normal_depth, uv));
    edges.x = edges.x || normalEdge(centre, uv + leftOffset());
    edges.y = edges.y || normalEdge(centre, uv + upOffset());
    fragColor = encodeEdges(edges);
}
