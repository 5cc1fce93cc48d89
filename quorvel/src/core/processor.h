#pragma once

#include <sched.h>

// Processor facts that do not depend on the calling thread's affinity.
namespace Processor
{
// Number of processors online, whatever mask the caller is pinned to.
int getCount();

// The CPU mask the process started with, saved before any thread was pinned.
const cpu_set_t& getProcessAffinity();

// Applies the saved process mask to the calling thread; returns the thread's
// previous mask in `previous` when given.
bool restoreProcessAffinity(cpu_set_t* previous = nullptr);

// Sets the calling thread's mask.
bool setThreadAffinity(const cpu_set_t& mask);
}
