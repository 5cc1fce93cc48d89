// Multi-resolution ambient occlusion: shared code of the "post/mssao_*" passes.
//
// Every level keeps the G-buffer's encoding in its normal-depth texture
// (view-space normal in xyz, window depth in w; see gbuffer.glsl) and its
// occlusion in an "ao" texture: r = the largest occlusion seen at this level
// or a coarser one, g = the sum of the levels' occlusions, b = the number of
// levels summed. Level textures are sampled with NEAREST filtering.

#include <include/gbuffer.glsl>

in vec2 uv;

uniform vec2 TexelSize;
uniform float projCoeffs[5];
uniform vec2 offsets[4];
uniform vec2 poissonDisk[16];
uniform float dMaxSqr; // squared world distance beyond which a sample does not occlude
uniform float rMax;    // largest sampling radius in texels of the level
uniform float r;       // texels the distance dMax covers at view distance 1

vec3 viewPosition(vec2 coord, float windowDepth)
{
    return viewPositionFromDepth(coord, windowDepth, projCoeffs);
}

// Occlusion of the surface at p with normal n from the samples of a
// normal-depth texture around coord, in [0, 1]: every stride-th sample of the
// disk from the first on.
float occlusionOf(sampler2D normalDepth, vec2 coord, vec3 p, vec3 n, int first, int stride)
{
    float radius = min(r / max(-p.z, 1.0e-3), rMax);
    vec2 texel = floor(coord / TexelSize);
    float sum = 0.0;
    for (int k = first; k < 16; k += stride)
    {
        // At the centre of the texel it reads, where its position is rebuilt.
        vec2 sampleCoord = (floor(texel + poissonDisk[k] * radius) + 0.5) * TexelSize;
        float sampleDepth = decodeDepth(textureLod(normalDepth, sampleCoord, 0.0));
        if (isBackgroundDepth(sampleDepth))
            continue;
        vec3 v = viewPosition(sampleCoord, sampleDepth) - p;
        float distanceSqr = dot(v, v);
        if (distanceSqr >= dMaxSqr || distanceSqr < 1.0e-8)
            continue;
        // Samples close to the surface's own plane do not count: a level's
        // depth stands for several pixels and is not exactly planar.
        float facing = max(dot(n, v) * inversesqrt(distanceSqr) - 0.25, 0.0);
        sum += facing * (1.0 - distanceSqr / dMaxSqr);
    }
    return clamp(sum * float(stride) / 16.0 * 2.5, 0.0, 1.0);
}

// All sixteen samples of the disk.
float occlusion(sampler2D normalDepth, vec2 coord, vec3 p, vec3 n)
{
    return occlusionOf(normalDepth, coord, p, n, 0, 1);
}

// Half of the disk, the even or the odd samples in a checkerboard over the
// level's texels: the level's blur, which mixes every texel with its four
// neighbours of the other half, brings the two halves together again.
float interleavedOcclusion(sampler2D normalDepth, vec2 coord, vec3 p, vec3 n)
{
    vec2 texel = floor(coord / TexelSize);
    int parity = int(mod(texel.x + texel.y, 2.0));
    return occlusionOf(normalDepth, coord, p, n, parity, 2);
}

// How much a coarser sample with normal-depth other stands for the surface
// (depth dp, normal n) at this pixel.
float similarity(float dp, vec3 n, vec4 other)
{
    float depthWeight = 1.0 / (1.0e-4 + abs(dp - decodeDepth(other)) * 400.0);
    // A level's normals are copies of the G-buffer's unit normals: used as they are.
    float normalWeight = max(dot(n, other.xyz), 0.0);
    normalWeight *= normalWeight;
    normalWeight *= normalWeight;
    normalWeight *= normalWeight; // to the 8th: only close normals count
    return depthWeight * normalWeight;
}

// The coarser level's occlusion under this pixel, weighted by how well its
// four nearest samples match the surface. Empty when nothing matches.
vec3 upsample(sampler2D lowNormalDepth, sampler2D lowAo, vec2 coord, float dp, vec3 n, vec2 texel)
{
    vec3 sum = vec3(0.0);
    float weights = 0.0;
    for (int k = 0; k < 4; ++k)
    {
        vec2 sampleCoord = coord + offsets[k] * texel * 0.5;
        float w = similarity(dp, n, textureLod(lowNormalDepth, sampleCoord, 0.0));
        sum += textureLod(lowAo, sampleCoord, 0.0).rgb * w;
        weights += w;
    }
    return weights > 1.0e-6 ? sum / weights : vec3(0.0);
}

// Occlusion of a level from its own samples and the coarser levels' result.
vec3 combine(float own, vec3 coarse)
{
    return vec3(max(own, coarse.r), own + coarse.g, 1.0 + coarse.b);
}

// The final occlusion from a combined level value: between the average and the largest.
float resolveOcclusion(vec3 ao)
{
    float average = ao.b > 0.0 ? ao.g / ao.b : 0.0;
    return clamp(0.5 * (average + ao.r), 0.0, 1.0);
}
