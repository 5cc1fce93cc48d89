/*
 * Tests the Matrix4 and Matrix3 helpers: row-by-row storage, product order, compound multiply
 * including multiplying a matrix by itself, the rotation sign convention, the Euler builders, the
 * projection and lookAt builders, and inverses including the fallback to identity for singular
 * input. The helpers compare element by element within a tolerance, and a tolerance of 0 demands
 * exact equality. The compound-product test opens the logger on a temporary file and destroys it
 * at the end, so the file's contents show whether *= logged anything.
 */
#include "core/logger.h"
#include "math/matrix4.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const float PI = 3.14159265f;

Matrix4<float> identity()
{
    Matrix4<float> m;
    setIdentity(m);
    return m;
}

// The failure message names row i / 4 and column i % 4, e.g. i = 9 reports (2, 1).
void expectMatrixNear(const Matrix4<float>& expected, const Matrix4<float>& got, float tolerance = 1e-5f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected.m[i], got.m[i], tolerance) << "element (" << i / 4 << ", " << i % 4 << ")";
}

void expectVectorNear(const Vector3<float>& expected, const Vector3<float>& got, float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.x, got.x, tolerance);
    EXPECT_NEAR(expected.y, got.y, tolerance);
    EXPECT_NEAR(expected.z, got.z, tolerance);
}

Matrix4<float> sample()
{
    // Affine sample whose bottom row is 0 0 0 1.
    return Matrix4<float>(2, 0, 1, 3, 1, 3, 0, -1, 0, 1, 4, 2, 0, 0, 0, 1);
}
}

TEST(Matrix4Test, StorageIsRowByRow)
{
    // Constructor arguments fill m[] in order, so m(1, 3) reads index 1*4 + 3 = 7.
    Matrix4<float> m(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(float(i), m.m[i]);
    EXPECT_EQ(7.0f, m(1, 3));
    m(2, 1) = 99;
    EXPECT_EQ(99.0f, m.m[9]);
}

TEST(Matrix4Test, ProductMatchesHandWorkedValues)
{
    Matrix4<float> a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    Matrix4<float> b(1, 0, 2, 0, 0, 1, 0, 3, 4, 0, 1, 0, 0, 2, 0, 1);
    // e.g. element (0, 0) = 1*1 + 2*0 + 3*4 + 4*0 = 13, and (0, 1) = 2*1 + 4*2 = 10.
    Matrix4<float> expected(13, 10, 5, 10, 33, 22, 17, 26, 53, 34, 29, 42, 73, 46, 41, 58);
    expectMatrixNear(expected, a * b, 0.0f);
}

TEST(Matrix4Test, ProductAppliesRightOperandFirst)
{
    Matrix4<float> t, r;
    setTranslation(t, Vector3<float>(10, 0, 0));
    // Under this convention a quarter turn about Z sends (1, 0, 0) to (0, -1, 0).
    setRotationZ(r, PI / 2);
    // Rotate first, then translate.
    expectVectorNear(Vector3<float>(10, -1, 0), transformPoint(t * r, Vector3<float>(1, 0, 0)));
    // Translate first, then rotate.
    expectVectorNear(Vector3<float>(0, -11, 0), transformPoint(r * t, Vector3<float>(1, 0, 0)));
}

TEST(Matrix4Test, CompoundProductChainsAndSquaresItselfFromOldValues)
{
    std::string dir = testsupport::makeTempDir("matrix4");
    Logger::getInstance()->open(dir + "/log.txt");

    Matrix4<float> a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    Matrix4<float> b = identity();
    // *= returns a reference to its left operand.
    Matrix4<float>& same = (a *= b);
    EXPECT_EQ(&a, &same);
    // Multiplying two distinct matrices writes nothing to the log.
    EXPECT_TRUE(testsupport::readFile(dir + "/log.txt").empty());

    // The square is taken with * while a is still unchanged. a *= a must then match it, so the
    // compound form reads the old values, and it logs its name and the "this != &m" text.
    Matrix4<float> square = a * a;
    a *= a;
    expectMatrixNear(square, a, 0.0f);
    std::string log = testsupport::readFile(dir + "/log.txt");
    EXPECT_NE(std::string::npos, log.find("Matrix4<float>::operator *="));
    EXPECT_NE(std::string::npos, log.find("this != &m"));
    // Destroys the logger so later tests do not write into this temporary file.
    Logger::destroyInstance();
}

TEST(Matrix4Test, TransformPointIgnoresRowThree)
{
    Matrix4<float> m = sample();
    m(3, 0) = 5;
    m(3, 3) = 7;
    // Row 0 gives 2*1 + 0*2 + 1*3 + 3 = 8, so the translation column is added while the changed
    // row 3 has no effect and nothing is divided by w.
    expectVectorNear(Vector3<float>(2 + 3 + 3, 1 + 6 - 1, 2 + 12 + 2), transformPoint(m, Vector3<float>(1, 2, 3)));
}

TEST(Matrix4Test, RotationsFollowTheClockwiseConvention)
{
    struct Case
    {
        void (*build)(Matrix4<float>&, float);
        Vector3<float> in, out;
    } cases[] = {
        {setRotationY<float>, {1, 0, 0}, {0, 0, 1}},
        {setRotationX<float>, {0, 1, 0}, {0, 0, -1}},
        {setRotationZ<float>, {1, 0, 0}, {0, -1, 0}},
    };
    for (const Case& c : cases)
    {
        Matrix4<float> m;
        c.build(m, PI / 2);
        expectVectorNear(c.out, transformPoint(m, c.in));
        // Each rotation leaves the fourth row and column as in the identity.
        EXPECT_EQ(1.0f, m(3, 3));
        EXPECT_EQ(0.0f, m(0, 3));
    }
}

TEST(Matrix4Test, EulerBuilderIsHeadingTimesPitchTimesBank)
{
    Vector3<float> angles(0.3f, -0.7f, 1.1f);
    Matrix4<float> ry, rx, rz, m;
    setRotationY(ry, angles.x);
    setRotationX(rx, angles.y);
    setRotationZ(rz, angles.z);
    fromEulerAngles(m, angles);
    // The 4x4 builder multiplies Y by X by Z, so the Z rotation acts on a point first.
    expectMatrixNear(ry * rx * rz, m);
}

TEST(Matrix4Test, Matrix3EulerBuilderIsHeadingTimesBankTimesPitch)
{
    Vector3<float> angles(0.3f, -0.7f, 1.1f);
    Matrix4<float> ry, rx, rz;
    setRotationY(ry, angles.x);
    setRotationX(rx, angles.y);
    setRotationZ(rz, angles.z);
    Matrix3<float> expected, got;
    // The 3x3 builder instead matches the upper-left block of Ry * Rz * Rx.
    getMatrix3(expected, ry * rz * rx);
    fromEulerAngles(got, angles);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(expected.m[i], got.m[i], 1e-5f) << i;

    // Without pitch or without bank the two builders agree.
    for (Vector3<float> a : {Vector3<float>(0.4f, 0.0f, 0.9f), Vector3<float>(0.4f, 0.9f, 0.0f)})
    {
        Matrix4<float> m4;
        Matrix3<float> m3, block;
        // With the X or the Z angle at zero, that rotation is the identity, so both orders give
        // the same product.
        fromEulerAngles(m4, a);
        fromEulerAngles(m3, a);
        getMatrix3(block, m4);
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(block.m[i], m3.m[i], 1e-5f) << i;
    }
}

TEST(Matrix4Test, PerspectiveOfNinetyDegrees)
{
    Matrix4<float> m;
    // A 90° field of view gives 1 / tan(45°) = 1 on the diagonal, (2, 2) = (100 + 1) / (1 − 100)
    // and (2, 3) = 2*100*1 / (1 − 100).
    setPerspective(m, 90.0f, 1.0f, 1.0f, 100.0f);
    EXPECT_NEAR(1.0f, m(0, 0), 1e-5f);
    EXPECT_NEAR(1.0f, m(1, 1), 1e-5f);
    EXPECT_NEAR(-101.0f / 99.0f, m(2, 2), 1e-5f);
    EXPECT_NEAR(-200.0f / 99.0f, m(2, 3), 1e-5f);
    // Row 3 copies −z into w for the perspective divide.
    EXPECT_EQ(-1.0f, m(3, 2));
    EXPECT_EQ(0.0f, m(3, 3));
    EXPECT_EQ(0.0f, m(0, 2));
}

TEST(Matrix4Test, FrustumOffCentre)
{
    Matrix4<float> m;
    // With left −1, right 3, bottom −2, top 2, near 2 and far 10: 2n/(r−l) = 4/4 = 1, (r+l)/(r−l)
    // = 0.5, −(f+n)/(f−n) = −1.5 and −2fn/(f−n) = −40/8 = −5.
    setFrustum(m, -1.0f, 3.0f, -2.0f, 2.0f, 2.0f, 10.0f);
    Matrix4<float> expected(1, 0, 0.5f, 0, 0, 1, 0, 0, 0, 0, -1.5f, -5, 0, 0, -1, 0);
    expectMatrixNear(expected, m);
}

TEST(Matrix4Test, OrthoOfTwoByTwoIsIdentityWithZFlipped)
{
    Matrix4<float> m, expected = identity();
    // Width and height 2 scale by 1, and −2/(1 − (−1)) = −1 on z, while −(f+n)/(f−n) = 0 leaves no
    // translation.
    setOrtho(m, 2.0f, 2.0f, -1.0f, 1.0f);
    expected(2, 2) = -1;
    expectMatrixNear(expected, m, 0.0f);
}

TEST(Matrix4Test, LookAtDownTheNegativeZAxis)
{
    Matrix4<float> m, expected = identity();
    // Looking from (0, 0, 5) toward the origin needs no rotation, only a −5 shift along z.
    lookAt(m, Vector3<float>(0, 0, 5), Vector3<float>(0, 0, 0), Vector3<float>(0, 1, 0));
    expected(2, 3) = -5;
    expectMatrixNear(expected, m);
}

TEST(Matrix4Test, LookAtMapsEyeToOriginAndCentreOntoNegativeZ)
{
    Vector3<float> eye(3, 4, -2), centre(-1, 1, 5);
    Matrix4<float> m;
    lookAt(m, eye, centre, Vector3<float>(0, 1, 0));
    expectVectorNear(Vector3<float>(0, 0, 0), transformPoint(m, eye));
    // The centre lands on −z at its distance from the eye, with a looser 1e-4 tolerance.
    expectVectorNear(Vector3<float>(0, 0, -distance(eye, centre)), transformPoint(m, centre), 1e-4f);
}

TEST(Matrix4Test, InverseOfTranslation)
{
    Matrix4<float> t, expected;
    setTranslation(t, Vector3<float>(1, 2, 3));
    setTranslation(expected, Vector3<float>(-1, -2, -3));
    expectMatrixNear(expected, inverse(t));
}

TEST(Matrix4Test, InverseMatchesHandWorkedValuesAndGivesIdentity)
{
    // A general (non-affine) matrix with determinant -32.
    Matrix4<float> m(1, 1, 1, -1, 1, 1, -1, 1, 1, -1, 1, 1, -1, 1, 1, 1);
    // m * m = 4I, since every row dotted with itself gives 4 and with any other row gives 0, so
    // the inverse is m / 4.
    Matrix4<float> expected(1, 1, 1, -1, 1, 1, -1, 1, 1, -1, 1, 1, -1, 1, 1, 1);
    for (float& e : expected.m)
        e *= 0.25f;
    expectMatrixNear(expected, inverse(m));

    Matrix4<float> a = sample();
    Matrix4<float> r;
    fromEulerAngles(r, Vector3<float>(0.2f, 1.3f, -0.4f));
    a = a * r;
    // A nonzero (3, 0) makes the bottom row differ from 0 0 0 1, so the non-affine case is
    // exercised.
    a(3, 0) = 0.5f;
    expectMatrixNear(identity(), inverse(a) * a);
    expectMatrixNear(identity(), a * inverse(a));
}

TEST(Matrix4Test, SingularInverseGivesIdentity)
{
    // Row 1 is twice row 0, so the determinant is 0 and inverse returns the exact identity.
    Matrix4<float> m(1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 1, 0, 0, 1);
    expectMatrixNear(identity(), inverse(m), 0.0f);
}

TEST(Matrix4Test, Matrix3InverseTransposeAndTransform)
{
    Matrix3<float> m;
    float values[9] = {2, 0, 1, 1, 3, 0, 0, 1, 4};
    for (int i = 0; i < 9; ++i)
        m.m[i] = values[i];
    // det = 2*12 - 0 + 1*1 = 25
    float expected[9] = {12, 1, -3, -4, 8, 1, 1, -2, 6};
    Matrix3<float> inv = inverse(m);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(expected[i] / 25.0f, inv.m[i], 1e-6f) << i;

    Matrix3<float> t = transpose(m);
    EXPECT_EQ(1.0f, t(0, 1));
    EXPECT_EQ(1.0f, t(2, 0));
    // Rows dotted with (1, 2, 3): 2 + 3 = 5, 1 + 6 = 7 and 2 + 12 = 14, with no translation.
    expectVectorNear(Vector3<float>(5, 7, 14), transformVector(m, Vector3<float>(1, 2, 3)));

    Matrix3<float> singular;
    for (int i = 0; i < 9; ++i)
        singular.m[i] = float(i);
    Matrix3<float> id = inverse(singular);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(i % 4 == 0 ? 1.0f : 0.0f, id.m[i]);
}
