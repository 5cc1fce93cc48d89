/*
 * Per-sample synthesis primitives shared by the song voices. Each oscillator keeps a phase in
 * cycles (0..1) and advances it by hz / SAMPLE_RATE on every call, so one call means one sample.
 * Noise and Decay are likewise stepped once per sample, and Filter must be configured with set()
 * before process() gives useful output. The free functions hold no state and shape values or
 * envelopes.
 */
#pragma once

#include <cmath>
#include <cstdint>

// Small building blocks of the song synthesizer: noise, band-limited
// oscillators, a state-variable filter and envelope shapes.
namespace song
{
const int SAMPLE_RATE = 44100;
const float PI = 3.14159265358979f;
const float TWO_PI = 6.28318530717959f;

inline float midiToHz(float note)
{
    // Note 69 maps to 440 Hz and every 12 steps doubles the frequency, so 81 gives 880 Hz and 57
    // gives 220 Hz.
    return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f);
}

// Deterministic white noise, -1..1.
class Noise
{
public:
    // The odd multiplier spreads nearby seeds apart. The +1 keeps seed 0 from starting at zero, a
    // state that xorshift would never leave.
    explicit Noise(uint32_t seed) : m_state(seed * 2654435761u + 1u) {}
    float next()
    {
        // One xorshift32 step, using shifts of 13, 17 and 5.
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        // Maps the full 0..2^32-1 state range onto -1 up to just below 1.
        return static_cast<float>(m_state) * (2.0f / 4294967296.0f) - 1.0f;
    }
    // 0..1
    float nextUnit() { return next() * 0.5f + 0.5f; }

private:
    uint32_t m_state;
};

// Correction of a naive sawtooth around its discontinuity.
inline float polyBlep(float t, float dt)
{
    // Within one sample after the wrap, t/dt runs 0..1 and the result rises from -1 to 0.
    if (t < dt)
    {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    // Within one sample before the wrap, the result is (t+1)^2 on the scaled t in -1..0, rising
    // from 0 to 1, so subtracting it pulls the ramp's peak toward zero at the jump.
    if (t > 1.0f - dt)
    {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

class Saw
{
public:
    explicit Saw(float phase = 0.0f) : m_phase(phase) {}
    float next(float hz)
    {
        float dt = hz / SAMPLE_RATE;
        float value = 2.0f * m_phase - 1.0f - polyBlep(m_phase, dt);
        m_phase += dt;
        // A single subtraction is enough only while dt stays below 1, that is while hz stays below
        // SAMPLE_RATE.
        if (m_phase >= 1.0f)
            m_phase -= 1.0f;
        return value;
    }

private:
    float m_phase;
};

class Square
{
public:
    explicit Square(float phase = 0.0f) : m_phase(phase) {}
    float next(float hz, float width = 0.5f)
    {
        float dt = hz / SAMPLE_RATE;
        // The naive pulse has two edges: a rising one at phase 0 and a falling one at phase ==
        // width. Each edge gets its own correction.
        float value = m_phase < width ? 1.0f : -1.0f;
        value += polyBlep(m_phase, dt);
        // Shifting by 1 - width moves the falling edge to phase 0, so the same polyBlep applies.
        // For example, with width 0.3, phase 0.3 becomes 1.0 and wraps to 0.
        float shifted = m_phase + (1.0f - width);
        if (shifted >= 1.0f)
            shifted -= 1.0f;
        value -= polyBlep(shifted, dt);
        m_phase += dt;
        if (m_phase >= 1.0f)
            m_phase -= 1.0f;
        return value;
    }

private:
    float m_phase;
};

// sin(2 pi phase) for any phase, to about 0.1 percent.
inline float fastSin(float phase)
{
    // t lies in -0.5..0.5, and the parabola -8t + 16t|t| matches sin(2*pi*phase) at its peaks. For
    // example, phase 0.75 gives t = 0.25 and y = -1.
    float t = phase - std::floor(phase) - 0.5f;
    float y = -8.0f * t + 16.0f * t * std::fabs(t);
    return 0.225f * (y * std::fabs(y) - y) + y;
}

inline float fastTanh(float x)
{
    // At x = 3 the rational form gives 3*36 / (27+81) = 1 exactly, so the clamp joins it without a
    // step.
    if (x > 3.0f)
        return 1.0f;
    if (x < -3.0f)
        return -1.0f;
    float x2 = x * x;
    return x * (27.0f + x2) / (27.0f + 9.0f * x2);
}

// exp(-t / seconds) sampled step by step.
class Decay
{
public:
    // The factor makes the value fall to start/e after seconds*SAMPLE_RATE samples. For example,
    // 0.03 s gives 1323 samples.
    explicit Decay(float seconds, float start = 1.0f)
        : m_value(start), m_factor(std::exp(-1.0f / (seconds * SAMPLE_RATE)))
    {
    }
    float next()
    {
        // The value is returned before it is scaled, so the first sample equals start.
        float value = m_value;
        m_value *= m_factor;
        return value;
    }

private:
    float m_value;
    float m_factor;
};

class Sine
{
public:
    explicit Sine(float phase = 0.0f) : m_phase(phase) {}
    float next(float hz)
    {
        float value = fastSin(m_phase);
        m_phase += hz / SAMPLE_RATE;
        if (m_phase >= 1.0f)
            m_phase -= 1.0f;
        return value;
    }

private:
    float m_phase;
};

// Zero-delay-feedback state-variable filter (low, band and high pass at once).
class Filter
{
public:
    // With g = 0 the coefficients pass nothing through, so the output stays 0 until set() is
    // called.
    Filter() : m_g(0.0f), m_k(1.0f), m_a1(0.0f), m_a2(0.0f), m_a3(0.0f), m_ic1(0.0f), m_ic2(0.0f) {}

    void set(float hz, float resonance)
    {
        // tan(pi*hz/SAMPLE_RATE) grows without bound near half the sample rate, so hz is held
        // below 19845 Hz.
        if (hz > SAMPLE_RATE * 0.45f)
            hz = SAMPLE_RATE * 0.45f;
        if (hz < 10.0f)
            hz = 10.0f;
        m_g = std::tan(PI * hz / SAMPLE_RATE);
        // Resonance 0 gives damping k = 2, and resonance 1 removes damping entirely.
        m_k = 2.0f - 2.0f * resonance;
        m_a1 = 1.0f / (1.0f + m_g * (m_g + m_k));
        m_a2 = m_g * m_a1;
        m_a3 = m_g * m_a2;
    }

    void process(float in)
    {
        float v3 = in - m_ic2;
        float v1 = m_a1 * m_ic1 + m_a2 * v3;
        float v2 = m_ic2 + m_a2 * m_ic1 + m_a3 * v3;
        // Trapezoidal integrator update: each stored state becomes 2*v - state.
        m_ic1 = 2.0f * v1 - m_ic1;
        m_ic2 = 2.0f * v2 - m_ic2;
        m_low = v2;
        m_band = v1;
        m_high = in - m_k * v1 - v2;
    }

    // Each accessor advances the filter by one sample. A Filter must get exactly one call per
    // sample, whichever output is wanted.
    float low(float in) { process(in); return m_low; }
    float band(float in) { process(in); return m_band; }
    float high(float in) { process(in); return m_high; }

private:
    float m_g, m_k, m_a1, m_a2, m_a3, m_ic1, m_ic2;
    float m_low = 0.0f, m_band = 0.0f, m_high = 0.0f;
};

// Attack-decay-sustain-release level at time t (seconds) of a note held for `hold` seconds.
inline float adsr(float t, float hold, float attack, float decay, float sustain, float release)
{
    float level;
    // Time is frozen at hold, so the release starts from whatever level the attack or decay had
    // reached, even if they had not finished.
    float tt = t < hold ? t : hold;
    if (tt < attack)
        level = tt / attack;
    else if (tt < attack + decay)
        level = 1.0f - (1.0f - sustain) * (tt - attack) / decay;
    else
        level = sustain;
    if (t > hold)
    {
        float r = (t - hold) / release;
        // Quadratic fade from the held level to 0 over release seconds. For example, with sustain
        // 0.75, halfway through the release gives 0.75 * 0.25 = 0.1875.
        level *= r < 1.0f ? (1.0f - r) * (1.0f - r) : 0.0f;
    }
    return level;
}

inline float softClip(float x)
{
    return fastTanh(x);
}

inline float clamp01(float x)
{
    return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
}

inline float smoothstep(float a, float b, float x)
{
    float t = clamp01((x - a) / (b - a));
    return t * t * (3.0f - 2.0f * t);
}
}
