/*
 * Checks that pinning the main thread to one processor, as RecordingApplication(true) leaves it,
 * applies to the main thread alone. Threads started afterwards are read back through pthread or
 * /proc/self/task, and each must have the whole process affinity. These are the ProbeThread
 * instances, the GL driver's rendering threads and the sound output's new threads; probes must
 * also have the process nice value. ScopedProcessAffinity must lift the pin only while it is
 * alive. The shell tests tear the application down in the order terminate, destroyGLContext,
 * destroyWindow.
 */
#include "recordingapplication.h"

#include "core/processor.h"
#include "core/reference.h"
#include "core/thread.h"
#include "core/threadpinning.h"
#include "sound/sounddevice.h"

#include <dirent.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

using namespace apptest;

namespace
{
// Records the processors it may run on and its nice value.
struct ProbeThread : Thread
{
    void run() override
    {
        // Cleared first so that, if the query fails, the mask holds no processors rather than
        // uninitialised bits.
        CPU_ZERO(&mask);
        pthread_getaffinity_np(pthread_self(), sizeof(mask), &mask);
        nice = ThreadPinning::getThreadNice();
    }
    cpu_set_t mask;
    // 99 lies outside the Linux nice range of -20 to 19, so a probe that never stored a value
    // cannot match the process nice.
    int nice = 99;
};

cpu_set_t currentMask()
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    pthread_getaffinity_np(pthread_self(), sizeof(mask), &mask);
    return mask;
}

int firstProcessor(const cpu_set_t& mask)
{
    // Returns the lowest-numbered processor in the mask, or -1 when the mask is empty; a mask of
    // {2, 5} gives 2.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    {
        if (CPU_ISSET(cpu, &mask))
            return cpu;
    }
    return -1;
}

// The threads of this process whose name starts with the prefix.
std::vector<pid_t> threadsNamed(const std::string& prefix)
{
    std::vector<pid_t> found;
    DIR* dir = opendir("/proc/self/task");
    if (!dir)
        return found;
    while (dirent* entry = readdir(dir))
    {
        // Skips the "." and ".." entries; every other entry is named by a thread id.
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        // rfind from position 0 tests for a prefix, so an empty prefix matches every thread,
        // including one whose comm could not be read.
        if (name.rfind(prefix, 0) == 0)
            found.push_back(static_cast<pid_t>(std::stoi(entry->d_name)));
    }
    closedir(dir);
    return found;
}

void expectPinned()
{
    cpu_set_t mask = currentMask();
    // Pinned means exactly one processor, and that processor is the first one the process as a
    // whole may use.
    EXPECT_EQ(1, CPU_COUNT(&mask));
    EXPECT_EQ(firstProcessor(Processor::getProcessAffinity()), firstProcessor(mask));
    // Raising the priority needs the privilege to do so.
    if (geteuid() == 0)
    {
        EXPECT_EQ(-20, ThreadPinning::getThreadNice());
    }
}
}

TEST_F(ShellTest, PinsTheMainThreadButNotTheThreadsStartedAfterIt)
{
    const cpu_set_t& process = Processor::getProcessAffinity();
    const int processors = CPU_COUNT(&process);
    RecordingApplication app(true);
    expectPinned();

    std::vector<Reference<ProbeThread>> probes;
    // At least two probes even with a single processor, otherwise one per processor.
    for (int i = 0; i < std::max(2, processors); ++i)
    {
        probes.push_back(Reference<ProbeThread>(new ProbeThread));
        ASSERT_TRUE(probes.back()->start());
    }
    // Every processor of the process stays open to them, at the ordinary priority.
    for (Reference<ProbeThread>& probe : probes)
    {
        ASSERT_TRUE(probe->join());
        EXPECT_TRUE(CPU_EQUAL(&process, &probe->mask));
        EXPECT_EQ(ThreadPinning::getProcessNice(), probe->nice);
    }

    // The GL driver's rendering threads are made while the window and context
    // are created: they must not inherit the pin either.
    ASSERT_TRUE(app.initiate());
    expectPinned();
    std::vector<pid_t> renderThreads = threadsNamed("llvmpipe");
    // With one processor the driver need not start such threads; an empty list then passes the
    // loop below untouched.
    if (processors > 1)
    {
        EXPECT_FALSE(renderThreads.empty());
    }
    for (pid_t tid : renderThreads)
    {
        cpu_set_t mask;
        CPU_ZERO(&mask);
        ASSERT_EQ(0, sched_getaffinity(tid, sizeof(mask), &mask));
        EXPECT_TRUE(CPU_EQUAL(&process, &mask)) << "thread " << tid;
    }
    app.terminate();
    app.destroyGLContext();
    app.destroyWindow();
    expectPinned();
}

TEST(ScopedProcessAffinity, LiftsThePinWhileAliveAndPutsItBack)
{
    const cpu_set_t& process = Processor::getProcessAffinity();
    // Pins this thread so the scope below has a pin to lift; this plain TEST has no
    // RecordingApplication to pin it.
    ASSERT_TRUE(ThreadPinning::pinToFirstProcessor());
    cpu_set_t pinned = currentMask();
    ASSERT_EQ(1, CPU_COUNT(&pinned));
    {
        ScopedProcessAffinity unpinned;
        cpu_set_t inside = currentMask();
        EXPECT_TRUE(CPU_EQUAL(&process, &inside));
        EXPECT_EQ(ThreadPinning::getProcessNice(), ThreadPinning::getThreadNice());
    }
    cpu_set_t after = currentMask();
    EXPECT_TRUE(CPU_EQUAL(&pinned, &after));
    // Lifts the pin again so later tests in this process may run on every processor.
    Processor::restoreProcessAffinity();
}

TEST_F(ShellTest, TheMixingThreadOfTheSoundOutputIsNotPinned)
{
    const cpu_set_t& process = Processor::getProcessAffinity();
    RecordingApplication app(true);
    ASSERT_TRUE(app.initiate());
    {
        // Every thread the output starts (a new thread may not have its name yet).
        std::vector<pid_t> before = threadsNamed("");
        Reference<SoundDevice> device(new SoundDevice);
        ASSERT_TRUE(device->initiate(app.getWindowHandle()));
        expectPinned();
        std::vector<pid_t> mixers;
        // Ids absent from the snapshot taken before initiate are the threads the sound output
        // started.
        for (pid_t tid : threadsNamed(""))
        {
            if (std::find(before.begin(), before.end(), tid) == before.end())
                mixers.push_back(tid);
        }
        EXPECT_FALSE(mixers.empty());
        for (pid_t tid : mixers)
        {
            cpu_set_t mask;
            CPU_ZERO(&mask);
            ASSERT_EQ(0, sched_getaffinity(tid, sizeof(mask), &mask));
            EXPECT_TRUE(CPU_EQUAL(&process, &mask)) << "thread " << tid;
        }
        device->shutdown();
    }
    app.terminate();
    app.destroyGLContext();
    app.destroyWindow();
}
