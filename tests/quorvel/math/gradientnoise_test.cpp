/*
 * Tests the gradient noise tables and samplers against values built after the C library's
 * generator is reset with srand(1). The tables are process-wide state that initiate() fills from
 * rand(), so each test that needs them calls the helper first. The first test checks samples
 * before any build and skips if another test already built the tables. The others check the order
 * of the draws, golden table entries, that the permutation uses each index once, unit-length
 * gradients, the repeated upper half, that a rebuild gives the same tables, golden samples, zeros
 * at integer points, a 256 period, and far inputs.
 */
#include "math/gradientnoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
// The C library's generator in its initial state, as the engine uses it
// (the engine never seeds it; the test resets it to that state).
void initiateFromInitialRandState()
{
    std::srand(1);
    // Reading rand() right after srand(1) lets a test reproduce the exact draws that initiate()
    // consumes.
    GradientNoise::initiate();
}

// Maps one rand() draw into [-1, 1) in steps of 1/4096. r % 8192 keeps 0..8191 and the shift gives
// -4096..4095, so r = 12288 gives 0.0f and r = 8191 gives 4095/4096.
float component(int r)
{
    return float(r % 8192 - 4096) / 4096.0f;
}
}

TEST(GradientNoiseTest, SamplesAreZeroBeforeTheTablesAreBuilt)
{
    // A build from the srand(1) state puts 3734 at entry 1, so a zero there means nothing in this
    // process has built the tables yet.
    if (GradientNoise::getPermutation(1) != 0)
        GTEST_SKIP() << "tables already built in this process";
    EXPECT_EQ(0.0f, GradientNoise::noise1D(0.3f));
    EXPECT_EQ(0.0f, GradientNoise::noise2D(0.3f, 7.2f));
    EXPECT_EQ(0.0f, GradientNoise::noise3D(0.3f, 7.2f, -1.5f));
}

TEST(GradientNoiseTest, TablesDrawFromRandInTheFixedOrder)
{
    std::srand(1);
    std::vector<int> draws;
    for (int i = 0; i < 6; ++i)
        draws.push_back(std::rand());
    // The helper reseeds, so initiate() consumes the same six values just drawn.
    initiateFromInitialRandState();

    // For entry 0, draw 0 becomes the 1D gradient as is, draws 1 and 2 are normalized into the 2D
    // gradient, and draws 3 to 5 into the 3D gradient.
    EXPECT_EQ(component(draws[0]), GradientNoise::getGradient1D(0));
    float gx = component(draws[1]), gy = component(draws[2]);
    float len2 = std::sqrt(gx * gx + gy * gy);
    EXPECT_FLOAT_EQ(gx / len2, GradientNoise::getGradient2D(0)[0]);
    EXPECT_FLOAT_EQ(gy / len2, GradientNoise::getGradient2D(0)[1]);
    float g3[3] = {component(draws[3]), component(draws[4]), component(draws[5])};
    float len3 = std::sqrt(g3[0] * g3[0] + g3[1] * g3[1] + g3[2] * g3[2]);
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(g3[k] / len3, GradientNoise::getGradient3D(0)[k]);
}

TEST(GradientNoiseTest, TablesAreStableAndWellFormed)
{
    initiateFromInitialRandState();
    // Values of the tables built from the C library's initial rand() state.
    struct Golden
    {
        int index, permutation;
        float g1, g2x, g3z;
    } golden[] = {
        {0, 3766, -0.662353516f, -0.82390368f, 0.668795049f},
        {1, 3734, 0.268066406f, 0.507194817f, 0.443590552f},
        {100, 163, -0.734863281f, 0.973024428f, -0.536612034f},
        {4095, 2116, 0.566162109f, -0.99988234f, 0.581963301f},
    };
    for (const Golden& g : golden)
    {
        EXPECT_EQ(g.permutation, GradientNoise::getPermutation(g.index)) << g.index;
        EXPECT_FLOAT_EQ(g.g1, GradientNoise::getGradient1D(g.index)) << g.index;
        EXPECT_FLOAT_EQ(g.g2x, GradientNoise::getGradient2D(g.index)[0]) << g.index;
        EXPECT_FLOAT_EQ(g.g3z, GradientNoise::getGradient3D(g.index)[2]) << g.index;
    }

    // Counts how often each value occurs; every count must be 1, so the first TABLE_SIZE entries
    // form a permutation.
    std::vector<int> seen(GradientNoise::TABLE_SIZE, 0);
    for (int i = 0; i < GradientNoise::TABLE_SIZE; ++i)
    {
        int p = GradientNoise::getPermutation(i);
        ASSERT_GE(p, 0);
        ASSERT_LT(p, GradientNoise::TABLE_SIZE);
        ++seen[p];
        const float* g2 = GradientNoise::getGradient2D(i);
        const float* g3 = GradientNoise::getGradient3D(i);
        // The gradients are normalized, so squared lengths must be 1 up to float rounding.
        EXPECT_NEAR(1.0f, g2[0] * g2[0] + g2[1] * g2[1], 1e-5f);
        EXPECT_NEAR(1.0f, g3[0] * g3[0] + g3[1] * g3[1] + g3[2] * g3[2], 1e-5f);
        EXPECT_GE(GradientNoise::getGradient1D(i), -1.0f);
        EXPECT_LT(GradientNoise::getGradient1D(i), 1.0f);
    }
    for (int count : seen)
        ASSERT_EQ(1, count);

    // The upper half repeats entries 0 to 4097.
    for (int i = 0; i < GradientNoise::TABLE_SIZE + 2; ++i)
    {
        int j = GradientNoise::TABLE_SIZE + i;
        ASSERT_EQ(GradientNoise::getPermutation(i), GradientNoise::getPermutation(j));
        ASSERT_EQ(GradientNoise::getGradient1D(i), GradientNoise::getGradient1D(j));
        ASSERT_EQ(GradientNoise::getGradient2D(i)[1], GradientNoise::getGradient2D(j)[1]);
        ASSERT_EQ(GradientNoise::getGradient3D(i)[2], GradientNoise::getGradient3D(j)[2]);
    }

    // Building again from the same rand() state gives the same tables.
    std::vector<float> before;
    // Sums gradient x and permutation into one float per entry as a compact fingerprint of both
    // tables.
    for (int i = 0; i < GradientNoise::TABLE_ENTRIES; ++i)
        before.push_back(GradientNoise::getGradient3D(i)[0] + float(GradientNoise::getPermutation(i)));
    initiateFromInitialRandState();
    for (int i = 0; i < GradientNoise::TABLE_ENTRIES; ++i)
        ASSERT_EQ(before[i], GradientNoise::getGradient3D(i)[0] + float(GradientNoise::getPermutation(i)));
}

TEST(GradientNoiseTest, NoiseValuesAreStable)
{
    initiateFromInitialRandState();
    EXPECT_NEAR(0.0559082031f, GradientNoise::noise1D(0.5f), 1e-6f);
    EXPECT_NEAR(-0.10320282f, GradientNoise::noise1D(1.25f), 1e-6f);
    EXPECT_NEAR(-0.0852728561f, GradientNoise::noise1D(-3.7f), 1e-6f);
    EXPECT_NEAR(0.0901744962f, GradientNoise::noise2D(0.5f, 0.5f), 1e-6f);
    EXPECT_NEAR(-0.319542855f, GradientNoise::noise2D(12.3f, -4.56f), 1e-6f);
    EXPECT_NEAR(-0.156640887f, GradientNoise::noise3D(0.5f, 0.5f, 0.5f), 1e-6f);
    EXPECT_NEAR(-0.22561717f, GradientNoise::noise3D(12.3f, -4.56f, 7.89f), 1e-6f);
    // Golden turbulence sample with a last argument of 8.
    EXPECT_NEAR(0.253519833f, GradientNoise::turbulence(0.3f, 0.4f, 0.5f, 8.0f), 1e-6f);
}

TEST(GradientNoiseTest, ZeroOnTheLatticeAndPeriodic)
{
    initiateFromInitialRandState();
    for (int x = -300; x <= 300; x += 7)
    {
        EXPECT_EQ(0.0f, GradientNoise::noise1D(float(x))) << x;
        // -x / 2 is integer division, so y stays an integer, e.g. x = -293 gives y = 146.
        EXPECT_EQ(0.0f, GradientNoise::noise2D(float(x), float(-x / 2))) << x;
    }
    for (float x : {0.25f, 3.5f, -17.75f, 100.125f})
        EXPECT_NEAR(GradientNoise::noise1D(x), GradientNoise::noise1D(x + 256.0f), 1e-5f) << x;
}

TEST(GradientNoiseTest, FarCoordinatesStayInsideTheTables)
{
    initiateFromInitialRandState();
    // Below -4096 the cell follows truncation while the fraction follows floor.
    EXPECT_NEAR(0.0868835449f, GradientNoise::noise1D(-5000.25f), 1e-6f);
    // Inputs far past the table range, up to near the float maximum, must still give finite
    // results.
    for (float v : {-5000.25f, -1e9f, 1e9f, 3e38f, -3e38f})
    {
        float n = GradientNoise::noise3D(v, v, v);
        EXPECT_TRUE(std::isfinite(n)) << v;
        EXPECT_TRUE(std::isfinite(GradientNoise::noise2D(v, -v))) << v;
    }
    // An infinite last argument gives exactly 0.
    EXPECT_EQ(0.0f, GradientNoise::turbulence(1, 2, 3, INFINITY));
}
