/*
 * Checks the Vector2, Vector3 and Vector4 templates and Matrix4 layout: tight float packing and
 * triviality, arithmetic, and chained compound assignment. Self-aliasing += and -= log an
 * assertion through the Logger yet still compute. It also checks orthonormal bases and the
 * tangent, normal and binormal frames built along a path.
 */
#include "core/logger.h"
#include "math/vector2.h"
#include "math/vector3.h"
#include "math/vector4.h"
#include "math/matrix4.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

namespace
{
void expectVectorNear(const Vector3<float>& expected, const Vector3<float>& got, float tolerance = 1e-6f)
{
    EXPECT_NEAR(expected.x, got.x, tolerance);
    EXPECT_NEAR(expected.y, got.y, tolerance);
    EXPECT_NEAR(expected.z, got.z, tolerance);
}
}

TEST(VectorTest, ComponentsAreTightlyPackedFloats)
{
    // No padding: two, three and four 4-byte floats.
    static_assert(sizeof(Vector2<float>) == 8, "two floats");
    static_assert(sizeof(Vector3<float>) == 12, "three floats");
    static_assert(sizeof(Vector4<float>) == 16, "four floats");
    // Trivial types: arrays of them cost nothing to create and copy as bytes.
    static_assert(std::is_trivial<Vector3<float>>::value, "trivial");
    static_assert(std::is_trivial<Matrix4<float>>::value, "trivial");
    Vector4<float> v(1, 2, 3, 4);
    // Components are laid out x, y, z, w, so &v.x can be indexed as a float array.
    const float* f = &v.x;
    EXPECT_EQ(4.0f, f[3]);
}

TEST(VectorTest, Vector3ArithmeticAndChaining)
{
    Vector3<float> a(1, 2, 3), b(4, -5, 6);
    expectVectorNear(Vector3<float>(5, -3, 9), a + b);
    expectVectorNear(Vector3<float>(-3, 7, -3), a - b);
    expectVectorNear(Vector3<float>(2, 4, 6), a * 2.0f);
    EXPECT_FLOAT_EQ(12.0f, dot(a, b));
    // cross((1,2,3), (4,-5,6)) = (2·6 + 3·5, 3·4 - 1·6, 1·(-5) - 2·4) = (27, 6, -13).
    expectVectorNear(Vector3<float>(27, 6, -13), cross(a, b));
    EXPECT_FLOAT_EQ(14.0f, a.lengthSquared());
    EXPECT_FLOAT_EQ(std::sqrt(14.0f), a.length());
    // The difference (-3, 7, -3) gives sqrt(67).
    EXPECT_FLOAT_EQ(std::sqrt(9.0f + 49.0f + 9.0f), distance(a, b));
    expectVectorNear(Vector3<float>(2.5f, -1.5f, 4.5f), lerp(a, b, 0.5f));

    Vector3<float> c(1, 1, 1);
    // Compound operators return *this, so (1,1,1) is scaled by 2 and then 3 in place, giving 6 in
    // each component.
    Vector3<float>& r = (c *= 2.0f) *= 3.0f;
    EXPECT_EQ(&c, &r);
    expectVectorNear(Vector3<float>(6, 6, 6), c);
    (c += a) -= b;
    // (6,6,6) + (1,2,3) - (4,-5,6) = (3, 13, 3).
    expectVectorNear(Vector3<float>(3, 13, 3), c);

    Vector3<float> n(3, 0, 4);
    n.normalize();
    expectVectorNear(Vector3<float>(0.6f, 0, 0.8f), n);
}

TEST(VectorTest, Vector2Arithmetic)
{
    Vector2<float> a(3, 4), b(2, -1);
    EXPECT_FLOAT_EQ(5.0f, a.length());
    // Vector2 times Vector2 is componentwise: (3·2, 4·-1).
    Vector2<float> p = a * b;
    EXPECT_EQ(6.0f, p.x);
    EXPECT_EQ(-4.0f, p.y);
    (a += b) *= 2.0f;
    EXPECT_EQ(10.0f, a.x);
    EXPECT_EQ(6.0f, a.y);
    a.normalize();
    EXPECT_NEAR(1.0f, a.length(), 1e-6f);
}

TEST(VectorTest, SelfAliasingCompoundAssignmentIsReportedAndStillDone)
{
    std::string dir = testsupport::makeTempDir("vector");
    // The logger writes to a fresh temp file so the assertion text can be read back.
    // destroyInstance at the end takes it down for later tests.
    Logger::getInstance()->open(dir + "/log.txt");
    Vector3<float> v(1, 2, 3);
    // Adding a vector to itself trips the this != &v check, but the sum is still doubled, and v -=
    // v still gives zero.
    v += v;
    expectVectorNear(Vector3<float>(2, 4, 6), v);
    v -= v;
    expectVectorNear(Vector3<float>(0, 0, 0), v);
    Vector2<float> w(1, 2);
    w += w;
    EXPECT_EQ(2.0f, w.x);
    std::string log = testsupport::readFile(dir + "/log.txt");
    for (const char* name :
         {"Vector3<float>::operator +=", "Vector3<float>::operator -=", "Vector2<float>::operator +="})
        EXPECT_NE(std::string::npos, log.find(name)) << name;
    EXPECT_NE(std::string::npos, log.find("this != &v"));
    Logger::destroyInstance();
}

TEST(VectorTest, OrthonormalBasis)
{
    Vector3<float> u, v;
    // |n.x| == |n.y| takes the first branch.
    makeOrthonormalBasis(u, v, Vector3<float>(0, 0, 1));
    expectVectorNear(Vector3<float>(-1, 0, 0), u);
    expectVectorNear(Vector3<float>(0, -1, 0), v);

    Vector3<float> n(0.2f, 0.9f, -0.3f);
    n.normalize();
    makeOrthonormalBasis(u, v, n);
    // With |n.y| larger than |n.x| the other branch runs, and u.x comes out exactly 0.
    EXPECT_EQ(0.0f, u.x);
    EXPECT_NEAR(0.0f, dot(u, n), 1e-6f);
    EXPECT_NEAR(0.0f, dot(v, n), 1e-6f);
    EXPECT_NEAR(0.0f, dot(u, v), 1e-6f);
    EXPECT_NEAR(1.0f, u.length(), 1e-6f);
    EXPECT_NEAR(1.0f, v.length(), 1e-6f);
}

TEST(VectorTest, PathFramesAreOrthonormalAndCarryTheBinormal)
{
    Vector3<float> t, n, b;
    calculateInitialPathFrame(Vector3<float>(1, 0, 0), Vector3<float>(1, 1, 0), t, n, b);
    // Stepping from (1,0,0) to (1,1,0), the tangent follows the step. Here b = t × n and n = b ×
    // t, e.g. (0,0,-1) × (0,1,0) = (1,0,0).
    expectVectorNear(Vector3<float>(0, 1, 0), t);
    expectVectorNear(Vector3<float>(0, 0, -1), b);
    expectVectorNear(Vector3<float>(1, 0, 0), n);

    Vector3<float> t2, n2, b2;
    // The next frame takes the previous binormal. With t2 = (0,1,1)/√2 the normal stays (1,0,0),
    // and b2 = t2 × n2 = (0, s, -s).
    calculateNextPathFrame(Vector3<float>(1, 1, 0), Vector3<float>(1, 2, 1), b, t2, n2, b2);
    float s = std::sqrt(0.5f);
    expectVectorNear(Vector3<float>(0, s, s), t2);
    expectVectorNear(Vector3<float>(1, 0, 0), n2);
    expectVectorNear(Vector3<float>(0, s, -s), b2);
}
