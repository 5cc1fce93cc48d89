/*
 * Projects the point onto the segment to find its distance from the capsule's axis and the radius
 * at that spot, then turns that distance into a weight.
 */
#include "skeleton/capsule.h"

#include <cmath>

float calculateCapsuleWeight(const Vector3<float>& a, float ra, const Vector3<float>& b, float rb,
                             const Vector3<float>& x, float falloff)
{
    Vector3<float> axis = b - a;
    float l = axis.length();
    Vector3<float> toPoint = x - a;
    float d2;
    float r;
    // The negated test also sends a NaN length to the sphere case.
    if (!(l > 0.0f))
    {
        // No axis to project on: a sphere around a.
        d2 = toPoint.lengthSquared();
        r = ra;
    }
    else
    {
        float s = dot(axis, toPoint) / l;
        if (s < 0.0f)
        {
            d2 = toPoint.lengthSquared();
            r = ra;
        }
        else if (s > l)
        {
            d2 = (x - b).lengthSquared();
            r = rb;
        }
        else
        {
            // By Pythagoras, the squared distance to the axis is the squared distance to a minus
            // the squared distance along the axis.
            d2 = toPoint.lengthSquared() - s * s;
            // Rounding may leave a point on the axis slightly below zero.
            if (d2 < 0.0f)
                d2 = 0.0f;
            r = ra + (rb - ra) * s / l;
        }
    }

    if (d2 < r * r)
        return 1.0f;
    float d = std::sqrt(d2);
    if (falloff == 0.0f || d >= r + falloff)
        return 0.0f;
    // With r 1 and falloff 2, a point at distance 2 gives k 0.5 and a weight of 0.75.
    float k = (d - r) / falloff;
    return 1.0f - k * k;
}
