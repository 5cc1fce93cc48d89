#pragma once

#include <chrono>
#include <string>
#include <vector>

// Wall-clock times of the steps of a task, for one summary line in the log:
// "Started up in 1.84 s (fade-in 0.84, content 0.41, ...)".
class StartupTimes
{
public:
    StartupTimes();

    // Starts counting from now; forgets earlier steps.
    void start();
    // Closes the step that ran since the previous mark (or the start).
    void mark(const std::string& step);
    // Seconds since start().
    double getSeconds() const;
    // The summary: the title, the total, then each step in the order marked.
    std::string describe(const std::string& title) const;

private:
    typedef std::chrono::steady_clock Clock;
    struct Step
    {
        std::string name;
        double seconds;
    };

    Clock::time_point m_start;
    Clock::time_point m_last;
    std::vector<Step> m_steps;
};
