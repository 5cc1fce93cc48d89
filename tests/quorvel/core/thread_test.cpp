/*
 * Exercises Thread, CriticalSection, Processor affinity and Timer on a POSIX system.
 * CountingThread adds to a shared counter under the lock, then records how many CPUs its own
 * affinity mask allows, so one thread class serves the exclusion, suspended-start and affinity
 * tests. The test sets a thread's fields before start and reads them only after join, which keeps
 * those accesses in order.
 */
#include "core/criticalsection.h"
#include "core/processor.h"
#include "core/reference.h"
#include "core/thread.h"
#include "core/timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <pthread.h>
#include <unistd.h>

namespace
{
struct CountingThread : Thread
{
    void run() override
    {
        for (int i = 0; i < 100000; ++i)
        {
            m_lock->enter();
            // Reading and writing in two separate steps makes a lost update likely if the lock
            // failed to exclude; two threads of 100000 steps must give exactly 200000.
            int v = *m_counter;
            *m_counter = v + 1;
            m_lock->leave();
        }
        // -1 stays if pthread_getaffinity_np fails, and it never equals a real CPU count.
        m_cpuCount = -1;
        cpu_set_t mask;
        if (pthread_getaffinity_np(pthread_self(), sizeof(mask), &mask) == 0)
            m_cpuCount = CPU_COUNT(&mask);
        m_ran = true;
    }
    CriticalSection* m_lock = nullptr;
    int* m_counter = nullptr;
    std::atomic<bool> m_ran{false};
    int m_cpuCount = 0;
};
}

TEST(Thread, RunsJoinsAndCriticalSectionExcludes)
{
    CriticalSection lock;
    ASSERT_TRUE(lock.create());
    int counter = 0;
    Reference<CountingThread> a(new CountingThread), b(new CountingThread);
    for (CountingThread* t : {a.get(), b.get()})
    {
        t->m_lock = &lock;
        t->m_counter = &counter;
        ASSERT_TRUE(t->start(false));
        EXPECT_NE(0u, t->getThreadId());
    }
    EXPECT_NE(a->getThreadId(), b->getThreadId());
    EXPECT_TRUE(a->join());
    EXPECT_TRUE(b->join());
    // A second join fails, and after a join the thread id is reset to zero.
    EXPECT_FALSE(a->join());
    EXPECT_EQ(0u, a->getThreadId());
    EXPECT_EQ(200000, counter);
}

TEST(Thread, JoinWithoutStartFailsAndSuspendedStartWaitsForResume)
{
    Reference<CountingThread> t(new CountingThread);
    EXPECT_FALSE(t->join());
    EXPECT_FALSE(t->resume());
    CriticalSection lock;
    lock.create();
    int counter = 0;
    t->m_lock = &lock;
    t->m_counter = &counter;
    ASSERT_TRUE(t->start(true));
    // A 20 ms pause gives a running thread time to start; m_ran still being false shows that
    // start(true) did not let run() begin.
    usleep(20000);
    EXPECT_FALSE(t->m_ran.load());
    EXPECT_TRUE(t->resume());
    EXPECT_TRUE(t->join());
    EXPECT_TRUE(t->m_ran.load());
}

TEST(Thread, StartsWithTheProcessMaskEvenFromAPinnedThread)
{
    cpu_set_t pinned;
    CPU_ZERO(&pinned);
    CPU_SET(0, &pinned);
    cpu_set_t previous;
    pthread_getaffinity_np(pthread_self(), sizeof(previous), &previous);
    // The calling thread is pinned to CPU 0, so a new thread that inherited its creator's mask
    // would report one CPU.
    ASSERT_TRUE(Processor::setThreadAffinity(pinned));

    CriticalSection lock;
    lock.create();
    int counter = 0;
    Reference<CountingThread> t(new CountingThread);
    t->m_lock = &lock;
    t->m_counter = &counter;
    ASSERT_TRUE(t->start(false));
    t->join();
    // The test thread's mask is restored before the checks, so a failing expectation does not
    // leave it pinned.
    Processor::setThreadAffinity(previous);

    EXPECT_EQ(CPU_COUNT(&Processor::getProcessAffinity()), t->m_cpuCount);
    EXPECT_GE(Processor::getCount(), 1);
}

TEST(CriticalSection, CreateDestroyCycle)
{
    CriticalSection lock;
    // destroy fails when nothing has been created yet.
    EXPECT_FALSE(lock.destroy());
    EXPECT_TRUE(lock.create());
    EXPECT_TRUE(lock.tryEnter());
    lock.leave();
    EXPECT_TRUE(lock.destroy());
    EXPECT_TRUE(lock.create());
}

TEST(Timer, DeltasArePositiveAndMeasureFromStart)
{
    Timer timer;
    timer.start();
    EXPECT_EQ(0.0, timer.getElapsed());
    usleep(10000);
    int64_t before = Timer::readCounter();
    timer.update();
    EXPECT_GE(timer.getElapsed(), 0.009);
    EXPECT_LT(timer.getElapsed(), 1.0);
    // The next delta counts from the last update only: it fits in the window
    // around the two updates, which the sleep lies outside of (a fixed bound
    // would fail whenever a busy machine preempts the test in between).
    timer.update();
    int64_t after = Timer::readCounter();
    EXPECT_GE(timer.getElapsed(), 0.0);
    EXPECT_LE(timer.getElapsed(), static_cast<double>(after - before) / static_cast<double>(Timer::getFrequency()));
}
