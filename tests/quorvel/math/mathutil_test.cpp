/*
 * Checks the scalar helpers on boundary values. sign treats zero as positive, clamp and clamp01
 * pin values at either end, and max works at the top of the unsigned range. smoothstep follows 3t²
 * − 2t³ inside its edges and clamps outside them.
 */
#include "math/mathutil.h"

#include <gtest/gtest.h>

TEST(MathUtilTest, ScalarHelpers)
{
    EXPECT_EQ(1.0f, sign(0.0f));
    EXPECT_EQ(-1.0f, sign(-0.5f));
    EXPECT_EQ(3, clamp<int>(5, 0, 3));
    EXPECT_EQ(0, clamp<int>(-5, 0, 3));
    EXPECT_EQ(2.5f, clamp<float>(2.5f, 0.0f, 3.0f));
    EXPECT_EQ(0xFFFFFFFFu, max<unsigned int>(0xFFFFFFFFu, 1u));
    EXPECT_EQ(1, max<int>(-1, 1));
    EXPECT_EQ(-2.0f, min<float>(-2.0f, 1.0f));
    EXPECT_EQ(0.0f, clamp01(-3.0f));
    EXPECT_EQ(1.0f, clamp01(3.0f));
    EXPECT_EQ(0.25f, clamp01(0.25f));
    EXPECT_EQ(2.5f, lerp<float>(2.0f, 4.0f, 0.25f));
    EXPECT_NEAR(3.14159265f, degToRad(180.0f), 1e-6f);
    EXPECT_NEAR(180.0f, radToDeg(3.14159265f), 1e-4f);
}

TEST(MathUtilTest, Smoothstep)
{
    struct Case
    {
        float x, expected;
    } cases[] = {{-1.0f, 0.0f}, {0.0f, 0.0f}, {0.5f, 0.5f}, {0.25f, 0.15625f}, {1.0f, 1.0f}, {2.0f, 1.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.expected, smoothstep(0.0f, 1.0f, c.x)) << c.x;
    // The edges are rescaled first: x = 3 between 2 and 4 gives t = 0.5 and so 0.5.
    EXPECT_FLOAT_EQ(0.5f, smoothstep(2.0f, 4.0f, 3.0f));
}
