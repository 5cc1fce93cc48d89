/*
 * Stereo effects, each fed one mono sample per call. PingPongDelay keeps two equal-length lines:
 * the input plus a filtered copy of the right line's output enters the left line, and the left
 * line's output moves into the right line, so echoes alternate sides. Reverb sends the scaled
 * input through eight parallel damped combs and then four serial all-passes on each side. The
 * right side's lines are 23 samples longer than the left's.
 */
#include "effects.h"

namespace song
{
// delaySamples must be at least 1, since process() indexes both lines at m_index.
PingPongDelay::PingPongDelay(int delaySamples, float feedback)
    : m_left(delaySamples, 0.0f), m_right(delaySamples, 0.0f), m_index(0), m_feedback(feedback), m_damp(0.0f)
{
}

void PingPongDelay::process(float in, float& left, float& right)
{
    // Both reads happen before the writes at the same index, so each line delays by exactly
    // delaySamples. Input appears on the left after D samples, on the right after 2D, and after
    // feedback on the left again at 3D.
    float l = m_left[m_index];
    float r = m_right[m_index];
    // One-pole lowpass with coefficient 0.35 on the feedback signal, so each repeat is darker than
    // the last.
    m_damp += 0.35f * (r - m_damp);
    m_left[m_index] = in + m_feedback * m_damp;
    m_right[m_index] = l;
    if (++m_index == static_cast<int>(m_left.size()))
        m_index = 0;
    left = l;
    right = r;
}

namespace
{
// Line lengths in samples. Each all-pass length is added to STEREO_SPREAD on the right side.
const int COMB_TUNING[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
const int ALLPASS_TUNING[4] = {556, 441, 341, 225};
const int STEREO_SPREAD = 23;
}

Reverb::Reverb(float roomSize, float damping) : m_feedback(roomSize), m_damping(damping)
{
    for (int side = 0; side < 2; ++side)
    {
        for (int i = 0; i < 8; ++i)
            m_combs[side][i].buffer.assign(COMB_TUNING[i] + side * STEREO_SPREAD, 0.0f);
        for (int i = 0; i < 4; ++i)
            m_allPasses[side][i].buffer.assign(ALLPASS_TUNING[i] + side * STEREO_SPREAD, 0.0f);
    }
}

float Reverb::comb(Comb& c, float in, float feedback, float damping)
{
    float out = c.buffer[c.index];
    // One-pole lowpass inside the comb's feedback. Damping 0 keeps every high frequency, and
    // values near 1 smooth heavily.
    c.store = out * (1.0f - damping) + c.store * damping;
    c.buffer[c.index] = in + c.store * feedback;
    if (++c.index == static_cast<int>(c.buffer.size()))
        c.index = 0;
    return out;
}

float Reverb::allPass(AllPass& a, float in)
{
    float buffered = a.buffer[a.index];
    // All-pass with a fixed gain of 0.5. The output subtracts the input from the delayed sample.
    float out = buffered - in;
    a.buffer[a.index] = in + buffered * 0.5f;
    if (++a.index == static_cast<int>(a.buffer.size()))
        a.index = 0;
    return out;
}

void Reverb::process(float in, float& left, float& right)
{
    // The input is scaled to 0.03 before it enters all eight combs, whose outputs are summed.
    float input = in * 0.03f;
    float out[2];
    for (int side = 0; side < 2; ++side)
    {
        float sum = 0.0f;
        for (int i = 0; i < 8; ++i)
            sum += comb(m_combs[side][i], input, m_feedback, m_damping);
        for (int i = 0; i < 4; ++i)
            sum = allPass(m_allPasses[side][i], sum);
        out[side] = sum;
    }
    left = out[0];
    right = out[1];
}
}
