#include "math/randomgenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace
{
// The integer step written out independently of the class.
int referenceNextInt(uint32_t& s)
{
    s = s * 1103515245u + 12345u;
    uint32_t r = (s >> 16) % 2048u;
    s = s * 1103515245u + 12345u;
    r = (r << 10) ^ ((s >> 16) % 1024u);
    s = s * 1103515245u + 12345u;
    r = (r << 10) ^ ((s >> 16) % 1024u);
    return int(r);
}
}

TEST(RandomGeneratorTest, DefaultSeedIsOneAndEqualSeedsGiveEqualSequences)
{
    RandomGenerator a, b(1), c(0x12345678), d(0x12345678);
    for (int i = 0; i < 100; ++i)
    {
        EXPECT_EQ(a.nextInt(), b.nextInt());
        EXPECT_EQ(a.nextFloat(), b.nextFloat());
        EXPECT_EQ(c.nextFloat(), d.nextFloat());
        EXPECT_EQ(c.nextInt(), d.nextInt());
    }
}

TEST(RandomGeneratorTest, IntegerSequenceFollowsTheThreeStepRecipe)
{
    RandomGenerator g(1);
    uint32_t s = 1;
    // First value from seed 1 worked by hand: 16838 % 2048 = 454, then 638 and 897.
    int first = g.nextInt();
    EXPECT_EQ((((454 << 10) ^ 638) << 10) ^ 897, first);
    EXPECT_EQ(first, referenceNextInt(s));
    for (int i = 0; i < 1000; ++i)
    {
        int v = g.nextInt();
        EXPECT_EQ(referenceNextInt(s), v);
        EXPECT_GE(v, 0);
    }
}

TEST(RandomGeneratorTest, FloatsLieInMinusOneToOne)
{
    RandomGenerator g(0x12345678);
    for (int i = 0; i < 100000; ++i)
    {
        float f = g.nextFloat();
        ASSERT_GE(f, -1.0f);
        ASSERT_LT(f, 1.0f);
    }
    // Seed 1: state 16807, mantissa 16807 >> 9 = 32 -> 2 + 32 * 2^-22 - 3.
    RandomGenerator one;
    EXPECT_EQ(-1.0f + 32.0f * std::ldexp(1.0f, -22), one.nextFloat());
}

TEST(RandomGeneratorTest, SeedZeroAlwaysGivesMinusOne)
{
    RandomGenerator g(0);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(-1.0f, g.nextFloat());
}

TEST(RandomGeneratorTest, IntAndFloatShareTheState)
{
    RandomGenerator a(7), b(7);
    a.nextInt();
    EXPECT_NE(a.nextFloat(), b.nextFloat());
}

TEST(RandomGeneratorTest, GaussianHasTheRequestedSpread)
{
    RandomGenerator g(0x12345678);
    const int n = 20000;
    double sum = 0, sumSquares = 0;
    for (int i = 0; i < n; ++i)
    {
        double v = g.nextGaussian(2.0f);
        sum += v;
        sumSquares += v * v;
    }
    double mean = sum / n;
    double deviation = std::sqrt(sumSquares / n - mean * mean);
    EXPECT_NEAR(0.0, mean, 0.1);
    EXPECT_NEAR(2.0, deviation, 0.1);
}

TEST(RandomGeneratorTest, GaussianFromADegenerateStateEnds)
{
    // These states never reach an accepted draw; the search must still end.
    for (unsigned int seed : {0u, 0x80000000u})
    {
        RandomGenerator g(seed);
        EXPECT_EQ(0.0f, g.nextGaussian(1.0f)) << seed;
    }
}
