#pragma once

#include <sched.h>

// Pinning of the main thread. On Linux a thread's CPU mask and nice value are
// inherited by every thread it creates later (the GL driver's rendering
// threads, the audio thread, workers), so the pin must be lifted while such
// threads are being created; see ScopedProcessAffinity.
namespace ThreadPinning
{
// The nice value the process started with, saved before any thread changed it.
int getProcessNice();

// Pins the calling thread to the first processor of the saved process mask.
bool pinToFirstProcessor();

// Raises the calling thread to the highest priority that needs no real-time
// scheduling (nice -20); failure (no privilege) is harmless and returns false.
bool raisePriority();

// Gives the calling thread the process's saved nice value again.
bool restoreProcessPriority();

// The calling thread's nice value.
int getThreadNice();
}

// While alive, the calling thread runs with the saved process mask and nice
// value; the destructor puts back the thread's own mask and nice value.
class ScopedProcessAffinity
{
public:
    ScopedProcessAffinity();
    ~ScopedProcessAffinity();

    ScopedProcessAffinity(const ScopedProcessAffinity&) = delete;
    ScopedProcessAffinity& operator=(const ScopedProcessAffinity&) = delete;

private:
    cpu_set_t m_previousMask;
    int m_previousNice;
    bool m_restoreMask;
};
