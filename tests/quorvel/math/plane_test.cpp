/*
 * Checks Plane<float>: building the plane y = 2 from three points, signed distance to it and
 * projection onto it, and the raw a·x + b·y + c·z + d value that distance returns when the
 * coefficients are not normalised.
 */
#include "math/plane.h"

#include <gtest/gtest.h>

TEST(PlaneTest, FromPointsDistanceAndProjection)
{
    Plane<float> plane;
    plane.setFromPoints(Vector3<float>(0, 2, 0), Vector3<float>(1, 2, 0), Vector3<float>(0, 2, -1));
    EXPECT_NEAR(0.0f, plane.a, 1e-6f);
    EXPECT_NEAR(1.0f, plane.b, 1e-6f);
    EXPECT_NEAR(0.0f, plane.c, 1e-6f);
    EXPECT_NEAR(-2.0f, plane.d, 1e-6f);

    Vector3<float> p(3, 5, -4);
    float d = distance(plane, p);
    // (3, 5, -4) lies 3 above y = 2; (0, 1, 0) lies 1 below and gives -1, so the distance is
    // signed.
    EXPECT_NEAR(3.0f, d, 1e-6f);
    EXPECT_NEAR(-1.0f, distance(plane, Vector3<float>(0, 1, 0)), 1e-6f);
    Vector3<float> foot = projectPoint(plane, d, p);
    EXPECT_NEAR(3.0f, foot.x, 1e-6f);
    EXPECT_NEAR(2.0f, foot.y, 1e-6f);
    EXPECT_NEAR(-4.0f, foot.z, 1e-6f);
}

TEST(PlaneTest, CoefficientsInOrder)
{
    Plane<float> plane(1, 2, 3, 4);
    // 1·1 + 2·2 + 3·3 + 4 = 18, with no division by the normal's length.
    EXPECT_FLOAT_EQ(1 + 4 + 9 + 4, distance(plane, Vector3<float>(1, 2, 3)));
    plane.set(0, 0, 1, -1);
    EXPECT_FLOAT_EQ(2.0f, distance(plane, Vector3<float>(7, 7, 3)));
}
