#include "sound/spectrum.h"

#include <cmath>
#include <kiss_fftr.h>

namespace
{
const int FFT_SIZE = 2 * SPECTRUM_BINS;

// The plan is built once and only read afterwards.
kiss_fftr_cfg getPlan()
{
    static kiss_fftr_cfg plan = kiss_fftr_alloc(FFT_SIZE, 0, nullptr, nullptr);
    return plan;
}
}

bool computeSpectrum(const float* frames, float* magnitudes)
{
    kiss_fftr_cfg plan = getPlan();
    if (!plan)
        return false;
    const float pi = 3.14159265358979f;
    float windowed[FFT_SIZE];
    for (int i = 0; i < FFT_SIZE; ++i)
        windowed[i] = frames[i] * (0.5f - 0.5f * std::cos(2.0f * pi * i / FFT_SIZE));
    kiss_fft_cpx bins[FFT_SIZE / 2 + 1];
    kiss_fftr(plan, windowed, bins);
    // A Hann window halves a sine's amplitude; a real sine splits over two bins.
    const float scale = 4.0f / FFT_SIZE;
    for (int i = 0; i < SPECTRUM_BINS; ++i)
        magnitudes[i] = std::sqrt(bins[i].r * bins[i].r + bins[i].i * bins[i].i) * scale;
    return true;
}
