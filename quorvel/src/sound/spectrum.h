#pragma once

// Number of magnitudes computeSpectrum writes; it reads twice as many frames.
const int SPECTRUM_BINS = 128;

// Magnitudes of a Hann-windowed 256-point real FFT of `frames` (mono, -1..1),
// bins 0 to 127, scaled so that a full-scale sine centred on a bin reads about 1.
// False when the transform cannot be set up.
bool computeSpectrum(const float* frames, float* magnitudes);
