#pragma once

#include "math/vector3.h"

// Plane a*x + b*y + c*z + d = 0; (a, b, c) is the normal.
// The default constructor leaves the coefficients unset.
template <typename T>
class Plane
{
public:
    T a, b, c, d;

    Plane() = default;
    Plane(T a_, T b_, T c_, T d_) : a(a_), b(b_), c(c_), d(d_) {}

    void set(T a_, T b_, T c_, T d_)
    {
        a = a_;
        b = b_;
        c = c_;
        d = d_;
    }

    // Plane through three non-collinear points, normal by the right-hand rule.
    void setFromPoints(const Vector3<T>& p1, const Vector3<T>& p2, const Vector3<T>& p3)
    {
        Vector3<T> n = cross(p2 - p1, p3 - p1);
        n.normalize();
        a = n.x;
        b = n.y;
        c = n.z;
        d = -dot(n, p1);
    }
};

// Signed distance of p from the plane (in normal lengths).
template <typename T>
inline T distance(const Plane<T>& plane, const Vector3<T>& p)
{
    return plane.a * p.x + plane.b * p.y + plane.c * p.z + plane.d;
}

// p moved against the normal by dist; with dist = distance(plane, p) this is
// the foot of p on the plane.
template <typename T>
inline Vector3<T> projectPoint(const Plane<T>& plane, T dist, const Vector3<T>& p)
{
    return Vector3<T>(p.x - plane.a * dist, p.y - plane.b * dist, p.z - plane.c * dist);
}
