#pragma once

#include "math/vector3.h"

#include <cmath>

// 3x3 matrix stored row by row: element (row, col) at index row * 3 + col.
// Acts on column vectors. The default constructor leaves the elements unset.
template <typename T>
class Matrix3
{
public:
    T m[9];

    Matrix3() = default;

    T& operator()(int row, int col) { return m[row * 3 + col]; }
    T operator()(int row, int col) const { return m[row * 3 + col]; }
};

template <typename T>
inline void setIdentity(Matrix3<T>& m)
{
    for (int i = 0; i < 9; ++i)
        m.m[i] = T(0);
    m.m[0] = m.m[4] = m.m[8] = T(1);
}

// Adjugate over determinant. A matrix whose determinant is at most 1e-7 in
// magnitude counts as singular; the identity is returned for it.
template <typename T>
inline Matrix3<T> inverse(const Matrix3<T>& m)
{
    Matrix3<T> r;
    r(0, 0) = m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1);
    r(0, 1) = m(0, 2) * m(2, 1) - m(0, 1) * m(2, 2);
    r(0, 2) = m(0, 1) * m(1, 2) - m(0, 2) * m(1, 1);
    r(1, 0) = m(1, 2) * m(2, 0) - m(1, 0) * m(2, 2);
    r(1, 1) = m(0, 0) * m(2, 2) - m(0, 2) * m(2, 0);
    r(1, 2) = m(0, 2) * m(1, 0) - m(0, 0) * m(1, 2);
    r(2, 0) = m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0);
    r(2, 1) = m(0, 1) * m(2, 0) - m(0, 0) * m(2, 1);
    r(2, 2) = m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0);
    T det = m(0, 0) * r(0, 0) + m(0, 1) * r(1, 0) + m(0, 2) * r(2, 0);
    if (std::fabs(det) <= T(1e-7f))
    {
        setIdentity(r);
        return r;
    }
    T k = T(1) / det;
    for (int i = 0; i < 9; ++i)
        r.m[i] *= k;
    return r;
}

template <typename T>
inline Matrix3<T> transpose(const Matrix3<T>& m)
{
    Matrix3<T> r;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            r(row, col) = m(col, row);
    return r;
}

template <typename T>
inline Vector3<T> transformVector(const Matrix3<T>& m, const Vector3<T>& v)
{
    return Vector3<T>(m(0, 0) * v.x + m(0, 1) * v.y + m(0, 2) * v.z,
                      m(1, 0) * v.x + m(1, 1) * v.y + m(1, 2) * v.z,
                      m(2, 0) * v.x + m(2, 1) * v.y + m(2, 2) * v.z);
}

// m = RY(heading) * RZ(bank) * RX(pitch); note the order differs from the
// Matrix4 builder (bank before pitch). angles = (heading, pitch, bank).
template <typename T>
inline void fromEulerAngles(Matrix3<T>& m, const Vector3<T>& angles)
{
    T ch = std::cos(angles.x), sh = std::sin(angles.x);
    T cp = std::cos(angles.y), sp = std::sin(angles.y);
    T cb = std::cos(angles.z), sb = std::sin(angles.z);
    m(0, 0) = ch * cb;
    m(0, 1) = sp * sh + cp * ch * sb;
    m(0, 2) = -cp * sh + ch * sp * sb;
    m(1, 0) = -sb;
    m(1, 1) = cp * cb;
    m(1, 2) = cb * sp;
    m(2, 0) = cb * sh;
    m(2, 1) = -ch * sp + cp * sh * sb;
    m(2, 2) = cp * ch + sp * sh * sb;
}
