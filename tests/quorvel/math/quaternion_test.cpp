/*
 * Checks Quaternion<float>, constructed as (x, y, z, w) with w last. It covers the Hamilton
 * product, inverse, conjugate and chained set. It also round-trips rotations through Matrix4, both
 * from Euler angles and at half turns, where the matrix trace cannot supply w.
 */
#include "math/quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// q and -q are the same rotation. The result is negated when its four-component dot product with
// the expected value is negative, then compared component by component.
void expectQuaternionUpToSign(const Quaternion<float>& expected, const Quaternion<float>& got,
                              float tolerance = 1e-5f)
{
    float k = (expected.x * got.x + expected.y * got.y + expected.z * got.z + expected.w * got.w) < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(expected.x, k * got.x, tolerance);
    EXPECT_NEAR(expected.y, k * got.y, tolerance);
    EXPECT_NEAR(expected.z, k * got.z, tolerance);
    EXPECT_NEAR(expected.w, k * got.w, tolerance);
}
}

TEST(QuaternionTest, HamiltonProductAndInverse)
{
    Quaternion<float> i(1, 0, 0, 0), j(0, 1, 0, 0);
    // The product of i and j must be exactly k.
    Quaternion<float> k = i * j;
    EXPECT_EQ(0.0f, k.x);
    EXPECT_EQ(0.0f, k.y);
    EXPECT_EQ(1.0f, k.z);
    EXPECT_EQ(0.0f, k.w);

    Quaternion<float> a(1, 2, 3, 4), b(-2, 0.5f, 1, 3);
    Quaternion<float> p = a * b;
    // w = 12 - (-2 + 1 + 3); v = a.v*3 + b.v*4 + cross(a.v, b.v)
    EXPECT_FLOAT_EQ(10.0f, p.w);
    EXPECT_FLOAT_EQ(3 - 8 + 0.5f, p.x);
    EXPECT_FLOAT_EQ(6 + 2 - 7, p.y);
    EXPECT_FLOAT_EQ(9 + 4 + 4.5f, p.z);

    EXPECT_FLOAT_EQ(30.0f, a.lengthSquared());
    // a times its inverse is the identity (0, 0, 0, 1), up to sign and rounding.
    Quaternion<float> one = a * inverse(a);
    expectQuaternionUpToSign(Quaternion<float>(0, 0, 0, 1), one);

    Quaternion<float> c = a;
    c.conjugate();
    EXPECT_EQ(-1.0f, c.x);
    EXPECT_EQ(4.0f, c.w);
    Quaternion<float>& r = c.set(5, 6, 7, 8);
    EXPECT_EQ(&c, &r);
    EXPECT_EQ(8.0f, c.w);
}

TEST(QuaternionTest, MatrixRoundTripsReturnTheSameRotation)
{
    const Vector3<float> angles[] = {
        {0.0f, 0.0f, 0.0f}, {0.3f, -0.7f, 1.1f}, {3.0f, 0.2f, -0.5f}, {-2.5f, 1.4f, 2.9f}, {3.14159265f, 0.0f, 0.0f},
    };
    for (const Vector3<float>& a : angles)
    {
        Matrix4<float> m;
        fromEulerAngles(m, a);
        Quaternion<float> q = fromMatrix4(m);
        // Euler-angle matrices are pure rotations, so the extracted quaternion must have unit
        // length.
        EXPECT_NEAR(1.0f, q.lengthSquared(), 1e-4f);
        Matrix4<float> back = toMatrix4(q);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(m.m[i], back.m[i], 1e-4f) << i;
        // Near a half turn the trace branch loses a few bits.
        expectQuaternionUpToSign(q, fromMatrix4(toMatrix4(q)), 1e-4f);
    }
}

TEST(QuaternionTest, HalfTurnsTakeTheDiagonalBranches)
{
    const Quaternion<float> halfTurns[] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    for (const Quaternion<float>& q : halfTurns)
    {
        Matrix4<float> m = toMatrix4(q);
        // For these half turns the trace plus one is exactly 0, so extraction must take the
        // diagonal branch matching the axis. The results are compared exactly, with w = 0.
        EXPECT_EQ(0.0f, m(0, 0) + m(1, 1) + m(2, 2) + 1.0f);
        Quaternion<float> back = fromMatrix4(m);
        EXPECT_EQ(q.x, back.x);
        EXPECT_EQ(q.y, back.y);
        EXPECT_EQ(q.z, back.z);
        EXPECT_EQ(0.0f, back.w);
    }
    Matrix4<float> m = toMatrix4(Quaternion<float>(1, 0, 0, 0));
    // A half turn about x keeps x and negates y and z.
    EXPECT_EQ(1.0f, m(0, 0));
    EXPECT_EQ(-1.0f, m(1, 1));
    EXPECT_EQ(-1.0f, m(2, 2));
    EXPECT_EQ(1.0f, m(3, 3));
}
