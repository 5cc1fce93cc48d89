#pragma once

#include "math/vector3.h"

// The coordinate frame a swept outline is laid into: tangent along the path,
// normal and binormal spanning the outline's plane.
struct PathFrame
{
    Vector3<float> tangent;
    Vector3<float> normal;
    Vector3<float> binormal;
};

// The first frame of a path from the segment p0 -> p1: the normal is taken
// towards the sum of the two points. When that gives no direction (a first
// segment pointing through the origin, or no segment at all) a fixed
// direction across the tangent is taken instead, so the frame is always
// orthonormal and finite.
void initialPathFrame(const Vector3<float>& p0, const Vector3<float>& p1, PathFrame& frame);

// Carries frame along the segment p0 -> p1 by keeping the previous binormal
// (no twist). A segment of no length leaves the frame as it was; a segment
// along the previous binormal keeps the previous normal.
void nextPathFrame(const Vector3<float>& p0, const Vector3<float>& p1, PathFrame& frame);

// v / |v|, or fallback when v has no usable length.
Vector3<float> normalizedOr(const Vector3<float>& v, const Vector3<float>& fallback);

// True when all three components are finite.
inline bool isFinite(const Vector3<float>& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
