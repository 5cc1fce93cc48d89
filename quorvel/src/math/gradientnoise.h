#pragma once

// Process-wide lattice-gradient noise tables (4096 gradients each), built once
// at start-up from the C library's rand() in its initial, unseeded state.
// Until initiate() runs the tables are zero and every sample is 0.
class GradientNoise
{
public:
    enum
    {
        TABLE_SIZE = 4096,
        TABLE_ENTRIES = TABLE_SIZE + TABLE_SIZE + 2
    };

    static void initiate();
    static void terminate();

    static float noise1D(float x);
    static float noise2D(float x, float y);
    static float noise3D(float x, float y, float z);
    // Sum of octaves of |noise3D| from the given frequency down to 1.
    static float turbulence(float x, float y, float z, float frequency);

    // Read access to the tables.
    static int getPermutation(int i) { return s_permutation[i]; }
    static float getGradient1D(int i) { return s_gradient1[i]; }
    static const float* getGradient2D(int i) { return s_gradient2[i]; }
    static const float* getGradient3D(int i) { return s_gradient3[i]; }

private:
    static int s_permutation[TABLE_ENTRIES];
    static float s_gradient1[TABLE_ENTRIES];
    static float s_gradient2[TABLE_ENTRIES][2];
    static float s_gradient3[TABLE_ENTRIES][3];
};
