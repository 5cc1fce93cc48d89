/*
 * Saves the process's CPU mask once, at static initialisation, and hands it back later:
 * restoreProcessAffinity applies it to the calling thread and can save that thread's current mask
 * first, and setThreadAffinity is where each thread mask gets written.
 */
#include "core/processor.h"

#include <pthread.h>
#include <sys/sysinfo.h>

namespace
{
cpu_set_t readProcessAffinity()
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    // If the mask cannot be read, every CPU slot is set, so the saved mask never leaves a thread
    // without a processor.
    if (sched_getaffinity(0, sizeof(mask), &mask) != 0)
    {
        for (int i = 0; i < CPU_SETSIZE; ++i)
            CPU_SET(i, &mask);
    }
    return mask;
}

// Read during static initialisation, before main() can pin anything.
const cpu_set_t s_processAffinity = readProcessAffinity();
}

namespace Processor
{
int getCount()
{
    int count = get_nprocs();
    // get_nprocs can report zero or less; one is the floor.
    return count > 0 ? count : 1;
}

const cpu_set_t& getProcessAffinity()
{
    return s_processAffinity;
}

bool restoreProcessAffinity(cpu_set_t* previous)
{
    if (previous)
    {
        CPU_ZERO(previous);
        pthread_getaffinity_np(pthread_self(), sizeof(*previous), previous);
    }
    return setThreadAffinity(s_processAffinity);
}

bool setThreadAffinity(const cpu_set_t& mask)
{
    return pthread_setaffinity_np(pthread_self(), sizeof(mask), &mask) == 0;
}
}
