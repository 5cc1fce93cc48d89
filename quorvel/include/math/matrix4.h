#pragma once

#include "core/assert.h"
#include "math/mathutil.h"
#include "math/matrix3.h"
#include "math/vector3.h"

#include <cmath>

// 4x4 matrix stored row by row: element (row, col) at index row * 4 + col.
// Acts on column vectors (translation in column 3); in A * B, B applies first.
// OpenGL receives the floats with its transpose flag set.
// The default constructor leaves the elements unset.
template <typename T>
class Matrix4
{
public:
    T m[16];

    Matrix4() = default;
    Matrix4(T m00, T m01, T m02, T m03, T m10, T m11, T m12, T m13, T m20, T m21, T m22, T m23, T m30, T m31,
            T m32, T m33)
    {
        m[0] = m00, m[1] = m01, m[2] = m02, m[3] = m03;
        m[4] = m10, m[5] = m11, m[6] = m12, m[7] = m13;
        m[8] = m20, m[9] = m21, m[10] = m22, m[11] = m23;
        m[12] = m30, m[13] = m31, m[14] = m32, m[15] = m33;
    }

    T& operator()(int row, int col) { return m[row * 4 + col]; }
    T operator()(int row, int col) const { return m[row * 4 + col]; }

    Matrix4 operator*(const Matrix4& b) const
    {
        Matrix4 r;
        for (int row = 0; row < 4; ++row)
        {
            const T* a = m + row * 4;
            for (int col = 0; col < 4; ++col)
                r.m[row * 4 + col] = a[0] * b.m[col] + a[1] * b.m[4 + col] + a[2] * b.m[8 + col] + a[3] * b.m[12 + col];
        }
        return r;
    }

    // this = this * b; the product is formed from the old values first, so a
    // matrix multiplied into itself becomes its square.
    Matrix4& operator*=(const Matrix4& b)
    {
        if (this == &b)
            assertionFailed(__FILE__, "Matrix4<float>::operator *=", __LINE__, "this != &m", true);
        Matrix4 r = *this * b;
        *this = r;
        return *this;
    }
};

template <typename T>
inline void setIdentity(Matrix4<T>& m)
{
    for (int i = 0; i < 16; ++i)
        m.m[i] = T(0);
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = T(1);
}

// Affine transform of a point: row 3 is ignored and nothing is divided by w.
template <typename T>
inline Vector3<T> transformPoint(const Matrix4<T>& m, const Vector3<T>& p)
{
    return Vector3<T>(m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2) * p.z + m(0, 3),
                      m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2) * p.z + m(1, 3),
                      m(2, 0) * p.x + m(2, 1) * p.y + m(2, 2) * p.z + m(2, 3));
}

// General inverse by cofactor expansion over the 2x2 minors of the row pairs
// (0, 1) and (2, 3). A matrix whose determinant is at most 1e-7 in magnitude
// counts as singular; the identity is returned for it.
template <typename T>
inline Matrix4<T> inverse(const Matrix4<T>& m)
{
    const T* e = m.m;
    T a0 = e[0] * e[5] - e[1] * e[4];
    T a1 = e[0] * e[6] - e[2] * e[4];
    T a2 = e[0] * e[7] - e[3] * e[4];
    T a3 = e[1] * e[6] - e[2] * e[5];
    T a4 = e[1] * e[7] - e[3] * e[5];
    T a5 = e[2] * e[7] - e[3] * e[6];
    T b0 = e[8] * e[13] - e[9] * e[12];
    T b1 = e[8] * e[14] - e[10] * e[12];
    T b2 = e[8] * e[15] - e[11] * e[12];
    T b3 = e[9] * e[14] - e[10] * e[13];
    T b4 = e[9] * e[15] - e[11] * e[13];
    T b5 = e[10] * e[15] - e[11] * e[14];
    T det = a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0;

    Matrix4<T> r;
    if (std::fabs(det) <= T(1e-7f))
    {
        setIdentity(r);
        return r;
    }
    r(0, 0) = +e[5] * b5 - e[6] * b4 + e[7] * b3;
    r(1, 0) = -e[4] * b5 + e[6] * b2 - e[7] * b1;
    r(2, 0) = +e[4] * b4 - e[5] * b2 + e[7] * b0;
    r(3, 0) = -e[4] * b3 + e[5] * b1 - e[6] * b0;
    r(0, 1) = -e[1] * b5 + e[2] * b4 - e[3] * b3;
    r(1, 1) = +e[0] * b5 - e[2] * b2 + e[3] * b1;
    r(2, 1) = -e[0] * b4 + e[1] * b2 - e[3] * b0;
    r(3, 1) = +e[0] * b3 - e[1] * b1 + e[2] * b0;
    r(0, 2) = +e[13] * a5 - e[14] * a4 + e[15] * a3;
    r(1, 2) = -e[12] * a5 + e[14] * a2 - e[15] * a1;
    r(2, 2) = +e[12] * a4 - e[13] * a2 + e[15] * a0;
    r(3, 2) = -e[12] * a3 + e[13] * a1 - e[14] * a0;
    r(0, 3) = -e[9] * a5 + e[10] * a4 - e[11] * a3;
    r(1, 3) = +e[8] * a5 - e[10] * a2 + e[11] * a1;
    r(2, 3) = -e[8] * a4 + e[9] * a2 - e[11] * a0;
    r(3, 3) = +e[8] * a3 - e[9] * a1 + e[10] * a0;
    T k = T(1) / det;
    for (int i = 0; i < 16; ++i)
        r.m[i] *= k;
    return r;
}

// Upper-left 3x3 block.
template <typename T>
inline void getMatrix3(Matrix3<T>& out, const Matrix4<T>& m)
{
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            out(row, col) = m(row, col);
}

// The rotation builders: a positive angle turns a column vector clockwise
// when seen from the positive axis looking toward the origin.
template <typename T>
inline void setRotationX(Matrix4<T>& m, T radians)
{
    T c = std::cos(radians), s = std::sin(radians);
    setIdentity(m);
    m(1, 1) = c;
    m(1, 2) = s;
    m(2, 1) = -s;
    m(2, 2) = c;
}

template <typename T>
inline void setRotationY(Matrix4<T>& m, T radians)
{
    T c = std::cos(radians), s = std::sin(radians);
    setIdentity(m);
    m(0, 0) = c;
    m(0, 2) = -s;
    m(2, 0) = s;
    m(2, 2) = c;
}

template <typename T>
inline void setRotationZ(Matrix4<T>& m, T radians)
{
    T c = std::cos(radians), s = std::sin(radians);
    setIdentity(m);
    m(0, 0) = c;
    m(0, 1) = s;
    m(1, 0) = -s;
    m(1, 1) = c;
}

template <typename T>
inline void setTranslation(Matrix4<T>& m, const Vector3<T>& v)
{
    setIdentity(m);
    m(0, 3) = v.x;
    m(1, 3) = v.y;
    m(2, 3) = v.z;
}

// m = RY(heading) * RX(pitch) * RZ(bank); angles = (heading, pitch, bank).
template <typename T>
inline void fromEulerAngles(Matrix4<T>& m, const Vector3<T>& angles)
{
    Matrix4<T> ry, rx, rz;
    setRotationY(ry, angles.x);
    setRotationX(rx, angles.y);
    setRotationZ(rz, angles.z);
    m = ry * rx;
    m = m * rz;
}

template <typename T>
inline void setFrustum(Matrix4<T>& m, T left, T right, T bottom, T top, T zNear, T zFar)
{
    for (int i = 0; i < 16; ++i)
        m.m[i] = T(0);
    m(0, 0) = T(2) * zNear / (right - left);
    m(0, 2) = (right + left) / (right - left);
    m(1, 1) = T(2) * zNear / (top - bottom);
    m(1, 2) = (top + bottom) / (top - bottom);
    m(2, 2) = -(zFar + zNear) / (zFar - zNear);
    m(2, 3) = -T(2) * zFar * zNear / (zFar - zNear);
    m(3, 2) = T(-1);
}

// Symmetric frustum; the vertical field of view is in degrees.
template <typename T>
inline void setPerspective(Matrix4<T>& m, T fovyDegrees, T aspect, T zNear, T zFar)
{
    T top = std::tan(degToRad(fovyDegrees / T(2))) * zNear;
    setFrustum(m, -aspect * top, aspect * top, -top, top, zNear, zFar);
}

// Orthographic projection of a box centred on the origin.
template <typename T>
inline void setOrtho(Matrix4<T>& m, T width, T height, T zNear, T zFar)
{
    for (int i = 0; i < 16; ++i)
        m.m[i] = T(0);
    m(0, 0) = T(2) / width;
    m(1, 1) = T(2) / height;
    m(2, 2) = T(-2) / (zFar - zNear);
    m(2, 3) = -(zFar + zNear) / (zFar - zNear);
    m(3, 3) = T(1);
}

// View matrix looking from eye toward center; up must not be parallel to the
// view direction.
template <typename T>
inline void lookAt(Matrix4<T>& m, const Vector3<T>& eye, const Vector3<T>& center, const Vector3<T>& up)
{
    Matrix4<T> t;
    setTranslation(t, Vector3<T>(-eye.x, -eye.y, -eye.z));
    Vector3<T> f = center - eye;
    f.normalize();
    Vector3<T> s = cross(f, up);
    s.normalize();
    Vector3<T> u = cross(s, f);
    u.normalize();
    m = Matrix4<T>(s.x, s.y, s.z, T(0), u.x, u.y, u.z, T(0), -f.x, -f.y, -f.z, T(0), T(0), T(0), T(0), T(1));
    m *= t;
}
