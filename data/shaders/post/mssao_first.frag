#version 330 core

// The coarsest level: occlusion from its own samples only.

#include <include/mssao.glsl>

uniform sampler2D normal_depth;

layout(location = 0) out vec4 fragColor;

void main()
{
    vec4 nd = textureLod(normal_depth, uv, 0.0);
    float depth = decodeDepth(nd);
    if (isBackgroundDepth(depth))
    {
        fragColor = vec4(0.0, 0.0, 1.0, 1.0);
        return;
    }
    vec3 p = viewPosition(uv, depth);
    float own = occlusion(normal_depth, uv, p, decodeNormal(nd));
    fragColor = vec4(combine(own, vec3(0.0)), 1.0);
}
