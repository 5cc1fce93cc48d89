/*
 * Checks that startWorkerThreads starts one thread per processor but never fewer than two, and
 * logs the count inside a threads section. Each case reopens the logger on a fresh file, so the
 * log holds only that start, then terminates the pool to see it empty.
 */
#include "workerthreads.h"

#include "threadpool.h"

#include "core/logger.h"
#include "testsupport.h"

#include <gtest/gtest.h>

TEST(WorkerThreads, StartsOnePerProcessorAndAtLeastTwoInsideTheThreadsSection)
{
    struct Case
    {
        int processors;
        int threads;
    };
    // Zero or one processor still yields two threads; two and eight are taken as given.
    const Case cases[] = {{1, 2}, {0, 2}, {2, 2}, {8, 8}};
    for (const Case& c : cases)
    {
        std::string path = testsupport::makeTempDir("workerthreads") + "/log.txt";
        Logger::destroyInstance();
        Logger::getInstance()->open(path);

        ASSERT_TRUE(startWorkerThreads(c.processors));
        EXPECT_EQ(c.threads, ThreadPool::getThreadCount());
        EXPECT_TRUE(ThreadPool::isEmpty());
        ThreadPool::terminate();
        EXPECT_EQ(0, ThreadPool::getThreadCount());

        std::vector<std::string> expected = {"[threads]", "\tstarting " + std::to_string(c.threads) + " threads",
                                             "[threads]"};
        EXPECT_EQ(expected, testsupport::splitLines(testsupport::readFile(path)));
        Logger::destroyInstance();
    }
}
