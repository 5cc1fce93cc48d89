/*
 * Checks RandomGenerator against fixed expectations: a default seed of 1, equal sequences for
 * equal seeds, and exact integer values. It also checks floats in [-1, 1), a single state advanced
 * by both nextInt and nextFloat, the spread of nextGaussian, and that nextGaussian returns on
 * states that never yield an accepted draw.
 */
#include "math/randomgenerator.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(RandomGeneratorTest, DefaultSeedIsOneAndEqualSeedsGiveEqualSequences)
{
    // a is default-constructed; its matching b(1) step for step shows the default seed is 1.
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
    // Values of the three-step recipe worked out apart from the class; the
    // first from seed 1 by hand: 16838 % 2048 = 454, then 638 and 897.
    struct Case
    {
        unsigned int seed;
        int first[4];
        // Checked after 1000 earlier calls: the 4 listed values, then 996 that only need to be
        // non-negative.
        int thousandAndFirst;
    } cases[] = {
        {1, {(((454 << 10) ^ 638) << 10) ^ 897, 1186278907, 505671508, 2137716191}, 1123378207},
        {0x12345678, {924655133, 424129417, 154869316, 1003447247}, 935994610},
    };
    for (const Case& c : cases)
    {
        RandomGenerator g(c.seed);
        for (int expected : c.first)
            EXPECT_EQ(expected, g.nextInt()) << c.seed;
        for (int i = 4; i < 1000; ++i)
            ASSERT_GE(g.nextInt(), 0) << c.seed << " #" << i;
        EXPECT_EQ(c.thousandAndFirst, g.nextInt()) << c.seed;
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
    // The float is built from the state's top bits as a number in [2, 4), then shifted down by 3.
    // That puts every float in [-1, 1).
    EXPECT_EQ(-1.0f + 32.0f * std::ldexp(1.0f, -22), one.nextFloat());
}

TEST(RandomGeneratorTest, SeedZeroAlwaysGivesMinusOne)
{
    RandomGenerator g(0);
    // Every float from seed 0 is -1, call after call.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(-1.0f, g.nextFloat());
}

TEST(RandomGeneratorTest, IntAndFloatShareTheState)
{
    RandomGenerator a(7), b(7);
    a.nextInt();
    // The extra nextInt advances a's state, so a's next float differs from b's first.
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
    // Population spread: the square root of the mean square minus the squared mean, expected near
    // the requested 2.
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
        // Both degenerate states give 0 instead of looping forever.
        EXPECT_EQ(0.0f, g.nextGaussian(1.0f)) << seed;
    }
}
