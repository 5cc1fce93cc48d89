/*
 * Keeps the nice value the process started with and gives it back to threads. Pinning picks one
 * CPU from the saved process mask. ScopedProcessAffinity switches the caller to the process mask
 * and nice value for a scope, then switches it back.
 */
#include "core/threadpinning.h"

#include "core/processor.h"

#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
pid_t currentThreadId()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

int readNice(pid_t who)
{
    // getpriority may return -1 as a valid value, so errno is cleared first and only errno shows a
    // failure; an error reads as 0.
    errno = 0;
    int value = getpriority(PRIO_PROCESS, static_cast<id_t>(who));
    return errno == 0 ? value : 0;
}

bool writeNice(int value)
{
    // Linux keeps the nice value per thread: this changes the caller only.
    return setpriority(PRIO_PROCESS, static_cast<id_t>(currentThreadId()), value) == 0;
}

// Read during static initialisation, before main() can change anything.
const int s_processNice = readNice(0);
}

namespace ThreadPinning
{
int getProcessNice()
{
    return s_processNice;
}

bool pinToFirstProcessor()
{
    const cpu_set_t& process = Processor::getProcessAffinity();
    // The lowest CPU in the saved mask wins: a mask of CPUs 2 and 3 pins to 2. An empty mask
    // returns false.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    {
        if (CPU_ISSET(cpu, &process))
        {
            cpu_set_t mask;
            CPU_ZERO(&mask);
            CPU_SET(cpu, &mask);
            return Processor::setThreadAffinity(mask);
        }
    }
    return false;
}

bool raisePriority()
{
    return writeNice(-20);
}

bool restoreProcessPriority()
{
    return writeNice(s_processNice);
}

int getThreadNice()
{
    return readNice(currentThreadId());
}
}

// The thread's nice value is read before restoreProcessPriority changes it, so the destructor
// knows what to put back.
ScopedProcessAffinity::ScopedProcessAffinity() : m_previousMask(), m_previousNice(ThreadPinning::getThreadNice())
{
    m_restoreMask = Processor::restoreProcessAffinity(&m_previousMask);
    ThreadPinning::restoreProcessPriority();
}

ScopedProcessAffinity::~ScopedProcessAffinity()
{
    // The old mask goes back only if the process mask was applied; the nice value is rewritten
    // only when it differs.
    if (m_restoreMask)
        Processor::setThreadAffinity(m_previousMask);
    if (m_previousNice != ThreadPinning::getThreadNice())
        writeNice(m_previousNice);
}
