#pragma once

#include <algorithm>
#include <cstdint>

// Small helpers of the procedurally painted pictures: colours and their blends,
// smooth steps and hashed lattice values for noise.
namespace paint
{
struct Colour
{
    float r, g, b;
};

inline Colour mix(const Colour& a, const Colour& b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

inline float clamp01(float x)
{
    return std::min(1.0f, std::max(0.0f, x));
}

inline float smoothstep(float a, float b, float x)
{
    float t = clamp01((x - a) / (b - a));
    return t * t * (3.0f - 2.0f * t);
}

inline uint32_t hash(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// A value in [0, 1) hashed from a lattice point and a salt.
inline float hashUnit(int x, int y, int salt)
{
    return float(hash(uint32_t(x) * 73856093U ^ uint32_t(y) * 19349663U ^ uint32_t(salt) * 83492791U) & 0xffffff) /
           16777216.0f;
}
}
