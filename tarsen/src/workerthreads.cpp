/*
 * Starts the shared thread pool with at least two workers, logging the count inside a "threads"
 * log section.
 */
#include "workerthreads.h"

#include "threadpool.h"

#include "core/logger.h"

#include <algorithm>

bool startWorkerThreads(int processorCount)
{
    Logger* logger = Logger::getInstance();
    logger->beginSection("threads");
    int count = std::max(processorCount, 2);
    logger->logf("starting %d threads", count);
    bool started = ThreadPool::initiate(count);
    logger->endSection("threads");
    return started;
}
