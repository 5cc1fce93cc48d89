#include "math/randomgenerator.h"

#include <cmath>
#include <cstdint>
#include <cstring>

RandomGenerator::RandomGenerator() : m_seed(1)
{
}

RandomGenerator::RandomGenerator(unsigned int seed) : m_seed(seed)
{
}

int RandomGenerator::nextInt()
{
    uint32_t s = m_seed;
    s = s * 1103515245u + 12345u;
    uint32_t r = (s >> 16) % 2048u;
    s = s * 1103515245u + 12345u;
    r = (r << 10) ^ ((s >> 16) % 1024u);
    s = s * 1103515245u + 12345u;
    r = (r << 10) ^ ((s >> 16) % 1024u);
    m_seed = s;
    return static_cast<int>(r);
}

float RandomGenerator::nextFloat()
{
    m_seed = static_cast<uint32_t>(m_seed) * 16807u;
    // The state's top 23 bits as the mantissa of a float in [2, 4).
    uint32_t bits = (static_cast<uint32_t>(m_seed) >> 9) | 0x40000000u;
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f - 3.0f;
}

float RandomGenerator::nextGaussian(float scale)
{
    // Some states never leave the rejected region (a zero state draws -1 for
    // ever, a state of 2^31 draws 0 for ever), so the search is bounded.
    const int MAX_ATTEMPTS = 64;
    for (int attempt = 0; attempt < MAX_ATTEMPTS; ++attempt)
    {
        float a = nextFloat();
        float b = nextFloat();
        float r = a * a + b * b;
        if (r > 0.0f && r <= 1.0f)
            return a * std::sqrt(-2.0f * std::log(r) / r) * scale;
    }
    return 0.0f;
}
