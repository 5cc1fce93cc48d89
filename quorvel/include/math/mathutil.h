/*
 * Inline comparisons, clamps, a Hermite smoothstep, linear interpolation and degree/radian
 * conversion on plain values.
 */
#pragma once

// Scalar helpers shared by the vector and matrix templates.

template <typename T>
inline T min(T a, T b)
{
    return a < b ? a : b;
}

template <typename T>
inline T max(T a, T b)
{
    return a > b ? a : b;
}

template <typename T>
inline T clamp(T x, T lo, T hi)
{
    return x < lo ? lo : (x > hi ? hi : x);
}

inline float clamp01(float x)
{
    return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
}

// -1 for negative values, +1 otherwise (zero included).
inline float sign(float x)
{
    return x < 0.0f ? -1.0f : 1.0f;
}

inline float smoothstep(float edge0, float edge1, float x)
{
    // For example, edges 0 and 2 with x = 1 give t = 0.5 and a result of 0.25 * (3 - 1) = 0.5.
    // edge0 must differ from edge1.
    float t = clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

template <typename T>
inline T lerp(T a, T b, T t)
{
    // t = 0 gives a and t = 1 gives b; t outside [0, 1] extrapolates.
    return a + (b - a) * t;
}

inline float degToRad(float x)
{
    return x * 0.017453292f;
}

inline float radToDeg(float x)
{
    return x * 57.29578f;
}
