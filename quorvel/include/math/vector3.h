#pragma once

#include "core/assert.h"

#include <cmath>

// Three-component vector: positions, directions, colours and Euler angles
// (x = heading about Y, y = pitch about X, z = bank about Z, in radians).
// The default constructor leaves the components unset.
template <typename T>
class Vector3
{
public:
    T x, y, z;

    Vector3() = default;
    Vector3(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}

    void set(T x_, T y_, T z_)
    {
        x = x_;
        y = y_;
        z = z_;
    }

    Vector3& operator+=(const Vector3& v)
    {
        if (this == &v)
            assertionFailed(__FILE__, "Vector3<float>::operator +=", __LINE__, "this != &v", true);
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }

    Vector3& operator-=(const Vector3& v)
    {
        if (this == &v)
            assertionFailed(__FILE__, "Vector3<float>::operator -=", __LINE__, "this != &v", true);
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }

    Vector3& operator*=(T k)
    {
        x *= k;
        y *= k;
        z *= k;
        return *this;
    }

    Vector3 operator+(const Vector3& v) const { return Vector3(x + v.x, y + v.y, z + v.z); }
    Vector3 operator-(const Vector3& v) const { return Vector3(x - v.x, y - v.y, z - v.z); }
    Vector3 operator-() const { return Vector3(-x, -y, -z); }
    Vector3 operator*(T k) const { return Vector3(x * k, y * k, z * k); }

    T length() const { return std::sqrt(x * x + y * y + z * z); }
    T lengthSquared() const { return x * x + y * y + z * z; }

    // No guard against zero length.
    void normalize()
    {
        T k = T(1) / length();
        x *= k;
        y *= k;
        z *= k;
    }
};

template <typename T>
inline T dot(const Vector3<T>& a, const Vector3<T>& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

template <typename T>
inline Vector3<T> cross(const Vector3<T>& a, const Vector3<T>& b)
{
    return Vector3<T>(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

template <typename T>
inline T distance(const Vector3<T>& a, const Vector3<T>& b)
{
    T dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

template <typename T>
inline Vector3<T> lerp(Vector3<T> a, Vector3<T> b, T t)
{
    return a + (b - a) * t;
}

// Two vectors perpendicular to the unit vector n (and to each other).
template <typename T>
inline void makeOrthonormalBasis(Vector3<T>& u, Vector3<T>& v, const Vector3<T>& n)
{
    if (std::fabs(n.x) >= std::fabs(n.y))
    {
        T k = T(1) / std::sqrt(n.x * n.x + n.z * n.z);
        u.set(-n.z * k, T(0), n.x * k);
    }
    else
    {
        T k = T(1) / std::sqrt(n.y * n.y + n.z * n.z);
        u.set(T(0), n.z * k, -n.y * k);
    }
    v = cross(n, u);
}

// First tangent/normal/binormal frame of a path; the sum of the two points is
// the reference direction for the normal.
template <typename T>
inline void calculateInitialPathFrame(const Vector3<T>& p0, const Vector3<T>& p1, Vector3<T>& tangent,
                                      Vector3<T>& normal, Vector3<T>& binormal)
{
    tangent = p1 - p0;
    normal = p1 + p0;
    binormal = cross(tangent, normal);
    normal = cross(binormal, tangent);
    tangent.normalize();
    normal.normalize();
    binormal.normalize();
}

// The next frame along a path; carrying the previous binormal keeps the frames
// from twisting.
template <typename T>
inline void calculateNextPathFrame(const Vector3<T>& p0, const Vector3<T>& p1, const Vector3<T>& previousBinormal,
                                   Vector3<T>& tangent, Vector3<T>& normal, Vector3<T>& binormal)
{
    tangent = p1 - p0;
    tangent.normalize();
    normal = cross(previousBinormal, tangent);
    normal.normalize();
    binormal = cross(tangent, normal);
    binormal.normalize();
}
