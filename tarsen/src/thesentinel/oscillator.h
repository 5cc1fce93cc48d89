#pragma once

// A sine wave: amplitude * sin(frequency * t + phase), in single precision.
// A plain record of three floats, stored raw in parameter files.
struct Oscillator
{
    Oscillator() : amplitude(1.0f), frequency(1.0f), phase(0.0f) {}
    Oscillator(float amplitude_, float frequency_, float phase_)
        : amplitude(amplitude_), frequency(frequency_), phase(phase_)
    {
    }

    float evaluate(float t) const;

    float amplitude;
    float frequency;
    float phase;
};

static_assert(sizeof(Oscillator) == 12, "an oscillator is stored as three raw floats");
