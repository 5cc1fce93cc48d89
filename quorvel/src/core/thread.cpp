/*
 * Wraps a pthread around the virtual run(). start creates it with the saved process mask and then
 * blocks until the new thread has published its kernel thread id. threadRoutine then waits at a
 * gate that resume or join opens, so a suspended start holds the thread before run().
 */
#include "core/thread.h"

#include "core/processor.h"
#include "core/threadpinning.h"

#include <sys/syscall.h>
#include <unistd.h>

Thread::Thread() : m_handle(), m_started(false), m_threadId(0), m_gateOpen(true), m_idReady(false) {}

Thread::~Thread()
{
    if (m_started)
        join();
}

void* Thread::threadRoutine(void* object)
{
    Thread* thread = static_cast<Thread*>(object);
    // A creator raised to a higher priority must not hand it on.
    ThreadPinning::restoreProcessPriority();
    {
        // The id is written and announced under the gate mutex that start() waits on, so
        // getThreadId is valid as soon as start returns.
        std::unique_lock<std::mutex> lock(thread->m_gateMutex);
        thread->m_threadId = static_cast<uint32_t>(syscall(SYS_gettid));
        thread->m_idReady = true;
        thread->m_gate.notify_all();
        thread->m_gate.wait(lock, [thread] { return thread->m_gateOpen; });
    }
    thread->run();
    return nullptr;
}

bool Thread::start(bool suspended)
{
    if (m_started)
        return false;
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return false;
    pthread_attr_setaffinity_np(&attr, sizeof(cpu_set_t), &Processor::getProcessAffinity());
    {
        std::lock_guard<std::mutex> lock(m_gateMutex);
        m_gateOpen = !suspended;
        m_idReady = false;
    }
    int result = pthread_create(&m_handle, &attr, &Thread::threadRoutine, this);
    pthread_attr_destroy(&attr);
    if (result != 0)
        return false;
    m_started = true;
    std::unique_lock<std::mutex> lock(m_gateMutex);
    m_gate.wait(lock, [this] { return m_idReady; });
    return true;
}

bool Thread::join()
{
    if (!m_started)
        return false;
    // A thread still held at the gate would never reach run() or finish, so the gate is opened
    // before the join waits on it.
    resume();
    pthread_join(m_handle, nullptr);
    m_started = false;
    m_threadId = 0;
    return true;
}

bool Thread::suspend()
{
    // Changes nothing; it only reports whether a thread was started.
    return m_started;
}

bool Thread::resume()
{
    if (!m_started)
        return false;
    std::lock_guard<std::mutex> lock(m_gateMutex);
    m_gateOpen = true;
    m_gate.notify_all();
    return true;
}
