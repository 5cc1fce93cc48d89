#version 330 core

// Blur of a level's occlusion that keeps to surfaces of similar depth and
// normal: the pixel and its four direct neighbours, the taps of the 3 x 3
// weights whose x or y is 0 (the corners add little that these do not).

#include <include/gbuffer.glsl>

in vec2 uv;

uniform vec2 TexelSize;
uniform vec3 offsets[9]; // x, y in texels, weight
uniform sampler2D ao;
uniform sampler2D normal_depth;

layout(location = 0) out vec4 fragColor;

const int CROSS_TAPS[4] = int[4](1, 3, 5, 7);

void main()
{
    vec4 nd = textureLod(normal_depth, uv, 0.0);
    float depth = decodeDepth(nd);
    vec3 n = decodeNormal(nd);
    vec3 centre = textureLod(ao, uv, 0.0).rgb;
    vec3 sum = centre * offsets[4].z;
    float weights = offsets[4].z;
    for (int i = 0; i < 4; ++i)
    {
        vec3 tap = offsets[CROSS_TAPS[i]];
        vec2 coord = uv + tap.xy * TexelSize;
        vec4 other = textureLod(normal_depth, coord, 0.0);
        float facing = max(dot(n, decodeNormal(other)), 0.0);
        facing *= facing;
        float w = tap.z * facing * facing / (1.0 + abs(depth - decodeDepth(other)) * 1000.0);
        sum += textureLod(ao, coord, 0.0).rgb * w;
        weights += w;
    }
    fragColor = vec4(sum / weights, 1.0);
}
