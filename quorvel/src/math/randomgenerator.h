#pragma once

// A small seeded generator: every run draws the same numbers for the same seed.
// nextInt and nextFloat advance the same state.
class RandomGenerator
{
public:
    RandomGenerator();
    explicit RandomGenerator(unsigned int seed);

    void setSeed(unsigned int seed) { m_seed = seed; }

    // Integer in [0, 2^31 - 1].
    int nextInt();
    // Float in [-1, 1).
    float nextFloat();
    // Normally distributed value with standard deviation scale (polar method).
    float nextGaussian(float scale);

private:
    unsigned int m_seed;
};
