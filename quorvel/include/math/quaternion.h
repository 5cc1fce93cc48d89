/*
 * Quaternion rotations for the matrix code: a Hamilton product built from the vector part,
 * conjugate and inverse, and conversion to and from the upper-left 3x3 block of a Matrix4, laid
 * out for column vectors.
 */
#pragma once

#include "math/matrix4.h"
#include "math/vector3.h"

#include <cmath>

// Rotation quaternion, components x, y, z, w (w last).
// The default constructor leaves the components unset.
template <typename T>
class Quaternion
{
public:
    T x, y, z, w;

    Quaternion() = default;
    Quaternion(T x_, T y_, T z_, T w_) : x(x_), y(y_), z(z_), w(w_) {}

    Quaternion& set(T x_, T y_, T z_, T w_)
    {
        x = x_;
        y = y_;
        z = z_;
        w = w_;
        return *this;
    }

    // Hamilton product this * q.
    Quaternion operator*(const Quaternion& q) const
    {
        Vector3<T> v1(x, y, z), v2(q.x, q.y, q.z);
        // The vector part is v1 * q.w + v2 * w + v1 x v2, and the scalar part is w * q.w - v1 .
        // v2. The cross term is what makes a * b differ from b * a.
        Vector3<T> v = v1 * q.w + v2 * w + cross(v1, v2);
        return Quaternion(v.x, v.y, v.z, w * q.w - (x * q.x + y * q.y + z * q.z));
    }

    void conjugate()
    {
        x = -x;
        y = -y;
        z = -z;
    }

    T lengthSquared() const { return x * x + y * y + z * z + w * w; }
};

template <typename T>
inline Quaternion<T> inverse(const Quaternion<T>& q)
{
    // This is the conjugate divided by the squared length; for a unit quaternion it equals the
    // conjugate. q must not be zero.
    T k = T(1) / q.lengthSquared();
    return Quaternion<T>(-q.x * k, -q.y * k, -q.z * k, q.w * k);
}

// Rotation held in the upper-left 3x3 block of m.
template <typename T>
inline Quaternion<T> fromMatrix4(const Matrix4<T>& m)
{
    Quaternion<T> q;
    // trace is 1 plus the diagonal sum. The first branch runs whenever it is non-zero. For the
    // identity, trace = 4, s = 0.5 / 2 = 0.25, w = 0.25 / 0.25 = 1, and x = y = z = 0.
    T trace = m(0, 0) + m(1, 1) + m(2, 2) + T(1);
    if (trace != T(0))
    {
        T s = T(0.5) / std::sqrt(trace);
        q.x = (m(2, 1) - m(1, 2)) * s;
        q.y = (m(0, 2) - m(2, 0)) * s;
        q.z = (m(1, 0) - m(0, 1)) * s;
        q.w = T(0.25) / s;
    }
    else if (m(0, 0) > m(1, 1) && m(0, 0) > m(2, 2))
    {
        // This branch and the next two run only when trace is exactly zero. The largest diagonal
        // element is picked, so the root's argument is the biggest of the three and s stays away
        // from zero.
        T s = T(2) * std::sqrt(T(1) + m(0, 0) - m(1, 1) - m(2, 2));
        q.x = T(0.25) * s;
        q.y = (m(1, 0) + m(0, 1)) / s;
        q.z = (m(2, 0) + m(0, 2)) / s;
        q.w = (m(2, 1) - m(1, 2)) / s;
    }
    else if (m(1, 1) > m(2, 2))
    {
        T s = T(2) * std::sqrt(T(1) + m(1, 1) - m(0, 0) - m(2, 2));
        q.x = (m(1, 0) + m(0, 1)) / s;
        q.y = T(0.25) * s;
        q.z = (m(2, 1) + m(1, 2)) / s;
        q.w = (m(0, 2) - m(2, 0)) / s;
    }
    else
    {
        T s = T(2) * std::sqrt(T(1) + m(2, 2) - m(0, 0) - m(1, 1));
        q.x = (m(2, 0) + m(0, 2)) / s;
        q.y = (m(2, 1) + m(1, 2)) / s;
        q.z = T(0.25) * s;
        q.w = (m(1, 0) - m(0, 1)) / s;
    }
    return q;
}

// Rotation matrix of q; q is not normalised first.
template <typename T>
inline Matrix4<T> toMatrix4(const Quaternion<T>& q)
{
    // The diagonals are written as ww - xx - yy - zz style sums instead of 1 - 2(yy + zz), so a
    // non-unit q gives the rotation scaled by its squared length.
    T xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z, ww = q.w * q.w;
    return Matrix4<T>(xx - yy - zz + ww, T(2) * (q.x * q.y - q.z * q.w), T(2) * (q.x * q.z + q.y * q.w), T(0),
                      T(2) * (q.x * q.y + q.z * q.w), yy - xx - zz + ww, T(2) * (q.y * q.z - q.x * q.w), T(0),
                      T(2) * (q.x * q.z - q.y * q.w), T(2) * (q.y * q.z + q.x * q.w), -xx - yy + zz + ww, T(0),
                      T(0), T(0), T(0), T(1));
}
