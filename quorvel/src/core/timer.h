#pragma once

#include <cstdint>

// Real time between frames, from the monotonic clock.
class Timer
{
public:
    Timer();

    void start();
    void update();
    double getElapsed() const { return m_elapsed; }

    // Monotonic clock reading in ticks of getFrequency().
    static int64_t readCounter();
    static int64_t getFrequency();

private:
    int64_t m_lastCounter;
    int64_t m_frequency;
    double m_elapsed;
};
