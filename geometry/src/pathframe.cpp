#include "pathframe.h"

#include <cmath>

namespace
{
// Squared lengths at or below this count as zero: their inverse length would
// not be finite, or the direction would be rounding noise.
const float MIN_LENGTH_SQUARED = 1e-20f;
// A cross product of two unit vectors shorter than this (squared) means they
// are parallel for our purposes.
const float MIN_SINE_SQUARED = 1e-12f;

// A unit vector across the unit vector t.
Vector3<float> anyPerpendicular(const Vector3<float>& t)
{
    Vector3<float> u, v;
    makeOrthonormalBasis(u, v, t);
    return u;
}
}

Vector3<float> normalizedOr(const Vector3<float>& v, const Vector3<float>& fallback)
{
    float l2 = v.lengthSquared();
    if (!(l2 > MIN_LENGTH_SQUARED) || !std::isfinite(l2))
        return fallback;
    return v * (1.0f / std::sqrt(l2));
}

void initialPathFrame(const Vector3<float>& p0, const Vector3<float>& p1, PathFrame& frame)
{
    frame.tangent = normalizedOr(p1 - p0, Vector3<float>(0.0f, 0.0f, 1.0f));
    Vector3<float> reference = p1 + p0;
    Vector3<float> binormal = cross(frame.tangent, reference);
    // No usable reference (none at all, or along the tangent): any direction across the tangent will do.
    float referenceLength2 = reference.lengthSquared();
    if (!(referenceLength2 > 0.0f) || !(binormal.lengthSquared() > MIN_SINE_SQUARED * referenceLength2) ||
        !isFinite(binormal))
        binormal = cross(frame.tangent, anyPerpendicular(frame.tangent));
    frame.binormal = normalizedOr(binormal, cross(frame.tangent, anyPerpendicular(frame.tangent)));
    frame.normal = normalizedOr(cross(frame.binormal, frame.tangent), anyPerpendicular(frame.tangent));
}

void nextPathFrame(const Vector3<float>& p0, const Vector3<float>& p1, PathFrame& frame)
{
    Vector3<float> segment = p1 - p0;
    float l2 = segment.lengthSquared();
    if (!(l2 > MIN_LENGTH_SQUARED) || !std::isfinite(l2))
        return;
    Vector3<float> tangent = segment * (1.0f / std::sqrt(l2));

    Vector3<float> normal = cross(frame.binormal, tangent);
    if (!(normal.lengthSquared() > MIN_SINE_SQUARED))
    {
        // The path turned onto the old binormal: the old normal is still across it.
        normal = frame.normal - tangent * dot(tangent, frame.normal);
        if (!(normal.lengthSquared() > MIN_SINE_SQUARED))
            normal = anyPerpendicular(tangent);
    }
    normal.normalize();
    frame.tangent = tangent;
    frame.normal = normal;
    frame.binormal = normalizedOr(cross(tangent, normal), anyPerpendicular(normal));
}
