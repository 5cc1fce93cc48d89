#version 330 core

// A finer level: its own occlusion combined with the coarser level's,
// brought up where depth and normal agree.

#include <include/mssao.glsl>

uniform sampler2D normal_depth;
uniform sampler2D lowres_normal_depth;
uniform sampler2D lowres_mssao;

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
    vec3 n = decodeNormal(nd);
    vec3 p = viewPosition(uv, depth);
    float own = interleavedOcclusion(normal_depth, uv, p, n);
    vec3 coarse = upsample(lowres_normal_depth, lowres_mssao, uv, depth, n, TexelSize * 2.0);
    fragColor = vec4(combine(own, coarse), 1.0);
}
