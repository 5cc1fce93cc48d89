#pragma once

#include "core/object.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <pthread.h>

// Runs the virtual run() on its own operating-system thread. Threads start
// with the process's CPU mask and nice value, never the (possibly pinned and
// raised) creator's.
class Thread : public Object
{
public:
    Thread();
    ~Thread() override;

    // A suspended start holds the new thread at a gate until resume().
    bool start(bool suspended = false);
    bool join();
    // A running thread cannot be suspended here; only a suspended start can.
    bool suspend();
    bool resume();

    uint32_t getThreadId() const { return m_threadId; }
    bool isRunning() const { return m_started; }

protected:
    virtual void run() {}

private:
    static void* threadRoutine(void* object);

    pthread_t m_handle;
    bool m_started;
    uint32_t m_threadId;

    std::mutex m_gateMutex;
    std::condition_variable m_gate;
    bool m_gateOpen;
    bool m_idReady;
};
