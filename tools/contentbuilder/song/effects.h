#pragma once

#include <vector>

namespace song
{
// Ping-pong echo on a mono send, with a darkening filter in the feedback path.
class PingPongDelay
{
public:
    PingPongDelay(int delaySamples, float feedback);
    void process(float in, float& left, float& right);

private:
    std::vector<float> m_left, m_right;
    int m_index;
    float m_feedback;
    float m_damp;
};

// A plate-like reverb from parallel damped combs and serial all-passes, one set per side.
class Reverb
{
public:
    Reverb(float roomSize, float damping);
    void process(float in, float& left, float& right);

private:
    struct Comb
    {
        std::vector<float> buffer;
        int index = 0;
        float store = 0.0f;
    };
    struct AllPass
    {
        std::vector<float> buffer;
        int index = 0;
    };
    static float comb(Comb& c, float in, float feedback, float damping);
    static float allPass(AllPass& a, float in);

    Comb m_combs[2][8];
    AllPass m_allPasses[2][4];
    float m_feedback;
    float m_damping;
};
}
