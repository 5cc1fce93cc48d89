#pragma once

// Starts the thread pool with one worker per processor, at least two, inside
// the log section "threads". False when the pool could not start.
bool startWorkerThreads(int processorCount);
