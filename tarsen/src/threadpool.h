#pragma once

#include "core/object.h"
#include "core/reference.h"

// One unit of per-frame simulation work. Items form chains through their chain
// links; only a chain's first item is queued, and a chain's items run in order
// on one thread.
class WorkItem : public Object
{
public:
    WorkItem();
    ~WorkItem() override;

    // The work itself; runs on whichever thread takes the chain.
    virtual void run() = 0;

    void setTime(float time, float delta)
    {
        m_time = time;
        m_delta = delta;
    }
    float getTime() const { return m_time; }
    float getDelta() const { return m_delta; }

    // Queue link, used by the thread pool only.
    const Reference<WorkItem>& getNext() const { return m_next; }
    void setNext(const Reference<WorkItem>& next) { m_next = next; }

    const Reference<WorkItem>& getNextInChain() const { return m_nextInChain; }
    void setNextInChain(const Reference<WorkItem>& next) { m_nextInChain = next; }

    void setDone() { m_done = true; }
    void clearDone() { m_done = false; }
    bool isDone() const { return m_done; }

protected:
    float m_time;
    float m_delta;

private:
    bool m_done;
    Reference<WorkItem> m_next;
    Reference<WorkItem> m_nextInChain;
};

// A fixed set of worker threads that take queued chains of work items, newest
// chain first. Idle workers sleep until a chain is queued, so the pool takes no
// processor time from the renderer between frames; wait() lets the calling
// thread run chains too until nothing is queued or running.
class ThreadPool
{
public:
    static bool initiate(int threadCount);
    static void terminate();

    // Queues one chain by its first item. Reference counts are not atomic: from
    // here until wait() returns, the caller must not copy, release or change the
    // chain's items, and must keep its own reference to the head. Pass a held
    // Reference<WorkItem> or a raw pointer (m_chain.get()), never a temporary
    // Reference that is released after the call, when a worker may hold the chain.
    static void addWorkItem(const Reference<WorkItem>& workItem);
    static void addWorkItem(WorkItem* workItem);
    static void wait();
    static bool isEmpty();

    // Number of worker threads started.
    static int getThreadCount();

private:
    class WorkerThread;
    struct rep;

    static Reference<WorkItem> popWorkItem();
    static void runChain(Reference<WorkItem>& chain);
};
