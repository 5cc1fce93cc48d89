/*
 * Generates lattice gradient noise in one, two and three dimensions from process-wide tables,
 * which initiate must fill before sampling. initiate draws random gradient components for the
 * first TABLE_SIZE entries, normalizes the 2D and 3D gradients and shuffles the permutation. It
 * then repeats the first TABLE_SIZE + 2 entries after them, so summed indices need no wrapping.
 * Each sample splits its coordinates into cells and fractional offsets with setup, hashes the
 * corners through the permutation, dots corner gradients with the offsets and blends with a smooth
 * curve.
 */
#include "math/gradientnoise.h"

#include <cmath>
#include <cstdlib>

int GradientNoise::s_permutation[TABLE_ENTRIES];
float GradientNoise::s_gradient1[TABLE_ENTRIES];
float GradientNoise::s_gradient2[TABLE_ENTRIES][2];
float GradientNoise::s_gradient3[TABLE_ENTRIES][3];

namespace
{
const int LATTICE_MASK = 0xFF;

float randomComponent()
{
    // rand() % 8192 lies in [0, 8191]; subtracting 4096 and dividing by 4096 gives [-1, 1) in
    // steps of 1/4096, so 0 maps to -1 and 8191 to 4095/4096.
    return float((std::rand() % (GradientNoise::TABLE_SIZE + GradientNoise::TABLE_SIZE)) -
                 GradientNoise::TABLE_SIZE) /
           float(GradientNoise::TABLE_SIZE);
}

void normalize2(float v[2])
{
    float s = v[0] * v[0] + v[1] * v[1];
    // A zero vector is left as it is instead of being divided by zero.
    if (s == 0.0f)
        return;
    s = std::sqrt(s);
    v[0] /= s;
    v[1] /= s;
}

void normalize3(float v[3])
{
    float s = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    if (s == 0.0f)
        return;
    s = std::sqrt(s);
    v[0] /= s;
    v[1] /= s;
    v[2] /= s;
}

// Lattice cell index of an integral value, wrapped into [0, 255] as the low
// byte of its two's complement form. Works for any magnitude; NaN and
// infinities map to cell 0.
int latticeIndex(double integral)
{
    if (!std::isfinite(integral))
        return 0;
    double r = std::fmod(integral, 256.0);
    if (r < 0.0)
        r += 256.0;
    return static_cast<int>(r) & LATTICE_MASK;
}

struct Lattice
{
    int b0, b1;
    float r0, r1;
};

Lattice setup(float v)
{
    Lattice l;
    // For v = 1.25, t = 4097.25, so b0 = 4097 mod 256 = 1, b1 = 2, r0 = 0.25 and r1 = -0.75, the
    // offsets from the cell's two corners.
    float t = v + float(GradientNoise::TABLE_SIZE);
    double whole = std::trunc(double(t));
    l.b0 = latticeIndex(whole);
    l.b1 = latticeIndex(whole + 1.0);
    l.r0 = t - std::floor(t);
    l.r1 = l.r0 - 1.0f;
    return l;
}

inline float sCurve(float r)
{
    // 3r² - 2r³ rises from 0 at r = 0 to 1 at r = 1 with zero slope at both ends, so neighbouring
    // cells join smoothly; r = 0.5 gives 0.5.
    return r * r * (3.0f - 2.0f * r);
}

inline float blend(float w, float a, float b)
{
    return a + w * (b - a);
}

inline float at2(const float* g, float p, float q)
{
    return g[0] * p + g[1] * q;
}

inline float at3(const float* g, float p, float q, float r)
{
    return g[0] * p + g[1] * q + g[2] * r;
}

// Permutation entries of the four lattice corners around (x, y), shared by the
// 2D and 3D noise.
struct Corners
{
    int c00, c10, c01, c11;
};

Corners corners(const int* permutation, const Lattice& lx, const Lattice& ly)
{
    // Permutation entries are below TABLE_SIZE and lattice indices below 256, so each sum lands
    // inside the duplicated second half.
    int i = permutation[lx.b0];
    int j = permutation[lx.b1];
    return {permutation[i + ly.b0], permutation[j + ly.b0], permutation[i + ly.b1], permutation[j + ly.b1]};
}
}

void GradientNoise::initiate()
{
    for (int i = 0; i < TABLE_SIZE; ++i)
    {
        s_permutation[i] = i;
        s_gradient1[i] = randomComponent();
        for (int k = 0; k < 2; ++k)
            s_gradient2[i][k] = randomComponent();
        normalize2(s_gradient2[i]);
        for (int k = 0; k < 3; ++k)
            s_gradient3[i][k] = randomComponent();
        normalize3(s_gradient3[i]);
    }
    // Each entry above 0 is swapped with one drawn from the whole first half, so the first
    // TABLE_SIZE entries stay a permutation of 0 to TABLE_SIZE - 1.
    for (int i = TABLE_SIZE - 1; i > 0; --i)
    {
        int j = std::rand() % TABLE_SIZE;
        int k = s_permutation[i];
        s_permutation[i] = s_permutation[j];
        s_permutation[j] = k;
    }
    for (int i = 0; i < TABLE_SIZE + 2; ++i)
    {
        s_permutation[TABLE_SIZE + i] = s_permutation[i];
        s_gradient1[TABLE_SIZE + i] = s_gradient1[i];
        for (int k = 0; k < 2; ++k)
            s_gradient2[TABLE_SIZE + i][k] = s_gradient2[i][k];
        for (int k = 0; k < 3; ++k)
            s_gradient3[TABLE_SIZE + i][k] = s_gradient3[i][k];
    }
}

void GradientNoise::terminate()
{
}

float GradientNoise::noise1D(float x)
{
    Lattice l = setup(x);
    // At a lattice point r0 is 0, so u, the blend weight and the sample are all 0.
    float u = l.r0 * s_gradient1[s_permutation[l.b0]];
    float v = l.r1 * s_gradient1[s_permutation[l.b1]];
    return blend(sCurve(l.r0), u, v);
}

float GradientNoise::noise2D(float x, float y)
{
    Lattice lx = setup(x);
    Lattice ly = setup(y);
    Corners c = corners(s_permutation, lx, ly);
    float sx = sCurve(lx.r0);
    float sy = sCurve(ly.r0);
    float a = blend(sx, at2(s_gradient2[c.c00], lx.r0, ly.r0), at2(s_gradient2[c.c10], lx.r1, ly.r0));
    float b = blend(sx, at2(s_gradient2[c.c01], lx.r0, ly.r1), at2(s_gradient2[c.c11], lx.r1, ly.r1));
    return blend(sy, a, b);
}

float GradientNoise::noise3D(float x, float y, float z)
{
    Lattice lx = setup(x);
    Lattice ly = setup(y);
    Lattice lz = setup(z);
    Corners c = corners(s_permutation, lx, ly);
    float sx = sCurve(lx.r0);
    float sy = sCurve(ly.r0);
    float sz = sCurve(lz.r0);

    // The four corners of one z plane, blended along x and then along y.
    auto plane = [&](int bz, float rz) {
        float a = blend(sx, at3(s_gradient3[c.c00 + bz], lx.r0, ly.r0, rz),
                        at3(s_gradient3[c.c10 + bz], lx.r1, ly.r0, rz));
        float b = blend(sx, at3(s_gradient3[c.c01 + bz], lx.r0, ly.r1, rz),
                        at3(s_gradient3[c.c11 + bz], lx.r1, ly.r1, rz));
        return blend(sy, a, b);
    };
    // The z lattice index is added to each corner entry rather than hashed again; the largest sum,
    // 4095 + 255, is still inside the table.
    return blend(sz, plane(lz.b0, lz.r0), plane(lz.b1, lz.r1));
}

float GradientNoise::turbulence(float x, float y, float z, float frequency)
{
    // An infinite frequency would never halve below 1.
    if (!std::isfinite(frequency))
        return 0.0f;
    float sum = 0.0f;
    // Frequency 4 sums |noise| at 4, 2 and 1 with weights 1/4, 1/2 and 1. A frequency below 1
    // gives 0.
    while (frequency >= 1.0f)
    {
        sum += std::fabs(noise3D(frequency * x, frequency * y, frequency * z)) / frequency;
        frequency /= 2.0f;
    }
    return sum;
}
