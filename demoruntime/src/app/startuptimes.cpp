/*
 * Records named step durations between marks and formats them with the total into one log line.
 */
#include "startuptimes.h"

#include <cstdio>

StartupTimes::StartupTimes()
{
    start();
}

void StartupTimes::start()
{
    m_start = Clock::now();
    m_last = m_start;
    m_steps.clear();
}

void StartupTimes::mark(const std::string& step)
{
    Clock::time_point now = Clock::now();
    // Each step runs from the previous mark, so the steps add up to the total that describe
    // prints.
    m_steps.push_back(Step{step, std::chrono::duration<double>(now - m_last).count()});
    m_last = now;
}

double StartupTimes::getSeconds() const
{
    return std::chrono::duration<double>(Clock::now() - m_start).count();
}

std::string StartupTimes::describe(const std::string& title) const
{
    char number[32];
    // The total ends at the last mark, not now; getSeconds reads the clock instead.
    std::snprintf(number, sizeof(number), "%.2f", std::chrono::duration<double>(m_last - m_start).count());
    std::string text = title + " " + number + " s";
    for (size_t i = 0; i < m_steps.size(); ++i)
    {
        std::snprintf(number, sizeof(number), "%.2f", m_steps[i].seconds);
        text += (i == 0 ? " (" : ", ") + m_steps[i].name + " " + number;
    }
    if (!m_steps.empty())
        text += ")";
    return text;
}
