/*
 * Measures the seconds between update() calls from nanosecond CLOCK_MONOTONIC readings; start()
 * sets the baseline and the frequency.
 */
#include "core/timer.h"

#include <time.h>

Timer::Timer() : m_lastCounter(0), m_frequency(0), m_elapsed(0.0) {}

int64_t Timer::readCounter()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

int64_t Timer::getFrequency()
{
    return 1000000000LL;
}

void Timer::start()
{
    m_lastCounter = readCounter();
    m_frequency = getFrequency();
    m_elapsed = 0.0;
}

void Timer::update()
{
    int64_t now = readCounter();
    // Without start() there is no frequency: report no time rather than inf.
    m_elapsed = m_frequency > 0 ? static_cast<double>(now - m_lastCounter) / static_cast<double>(m_frequency) : 0.0;
    m_lastCounter = now;
}
