#version 330 core

// 3 x 3 blur of a level's occlusion that keeps to surfaces of similar depth and normal.

#include <include/gbuffer.glsl>

in vec2 uv;

uniform vec2 TexelSize;
uniform vec3 offsets[9]; // x, y in texels, weight
uniform sampler2D ao;
uniform sampler2D normal_depth;

layout(location = 0) out vec4 fragColor;

void main()
{
    vec4 nd = textureLod(normal_depth, uv, 0.0);
    float depth = decodeDepth(nd);
    vec3 n = decodeNormal(nd);
    vec3 sum = vec3(0.0);
    float weights = 0.0;
    for (int k = 0; k < 9; ++k)
    {
        vec2 coord = uv + offsets[k].xy * TexelSize;
        vec4 other = textureLod(normal_depth, coord, 0.0);
        float facing = max(dot(n, decodeNormal(other)), 0.0);
        facing *= facing;
        float w = offsets[k].z * facing * facing / (1.0 + abs(depth - decodeDepth(other)) * 1000.0);
        sum += textureLod(ao, coord, 0.0).rgb * w;
        weights += w;
    }
    fragColor = vec4(weights > 1.0e-6 ? sum / weights : textureLod(ao, uv, 0.0).rgb, 1.0);
}
