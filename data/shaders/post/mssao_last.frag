#version 330 core

// Full size: the finest level's occlusion brought up to the G-buffer,
// blended with last frame's where the surface was seen then too, and applied
// to the lit picture. Alpha keeps the visibility; the visibility and the
// G-buffer's normal-depth also go into the history the next frame reads.

#include <include/mssao.glsl>

uniform mat4 ProjectionMatrix;
uniform mat4 PreviousMatrix; // this frame's view space into the previous frame's
uniform float aoPower;
uniform float levelScale; // pixels per texel of the finest level across: 2, or 4 for wide frames
uniform sampler2D color_buffer;
uniform sampler2D normal_depth;
uniform sampler2D depth_buffer; // the depth at full precision
uniform sampler2D lowres_normal_depth;
uniform sampler2D lowres_mssao;
uniform sampler2D last_normal_depth;
uniform sampler2D last_ssao;

layout(location = 0) out vec4 fragColor;
// This frame's visibility (in every channel) and normal-depth, for the next frame.
layout(location = 1) out vec4 ssaoHistory;
layout(location = 2) out vec4 normalDepthHistory;

// Weight of last frame's visibility where it is found again.
const float HISTORY_WEIGHT = 0.5;

void main()
{
    vec3 color = textureLod(color_buffer, uv, 0.0).rgb;
    vec4 nd = textureLod(normal_depth, uv, 0.0);
    float depth = textureLod(depth_buffer, uv, 0.0).r;
    normalDepthHistory = nd;
    if (isBackgroundDepth(depth))
    {
        fragColor = vec4(color, 1.0);
        ssaoHistory = vec4(1.0);
        return;
    }
    vec3 n = decodeNormal(nd);
    vec3 ao = upsample(lowres_normal_depth, lowres_mssao, uv, depth, n, TexelSize * levelScale);
    float visibility = pow(1.0 - resolveOcclusion(ao), max(aoPower, 0.0));

    // Where was this surface last frame?
    vec3 p = viewPosition(uv, depth);
    vec4 previous = ProjectionMatrix * (PreviousMatrix * vec4(p, 1.0));
    if (previous.w > 0.0)
    {
        vec3 ndc = previous.xyz / previous.w;
        vec2 lastCoord = ndc.xy * 0.5 + 0.5;
        float expectedDepth = ndc.z * 0.5 + 0.5;
        if (all(greaterThanEqual(lastCoord, vec2(0.0))) && all(lessThanEqual(lastCoord, vec2(1.0))))
        {
            vec4 lastNormalDepth = textureLod(last_normal_depth, lastCoord, 0.0);
            float lastDepth = decodeDepth(lastNormalDepth);
            bool sameSurface = !isBackgroundDepth(lastDepth) && abs(lastDepth - expectedDepth) < 0.002 &&
                               dot(lastNormalDepth.xyz, n) > 0.8;
            if (sameSurface)
                visibility = mix(visibility, textureLod(last_ssao, lastCoord, 0.0).a, HISTORY_WEIGHT);
        }
    }
    fragColor = vec4(color * visibility, visibility);
    ssaoHistory = vec4(visibility);
}
