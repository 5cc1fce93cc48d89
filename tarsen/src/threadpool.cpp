#include "threadpool.h"

#include "core/assert.h"
#include "core/criticalsection.h"
#include "core/thread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <vector>

WorkItem::WorkItem() : m_time(0.0f), m_delta(0.0f), m_done(false) {}

namespace
{
// Lets a condition variable release and retake the pool's lock while it waits.
class SectionLock
{
public:
    explicit SectionLock(CriticalSection* section) : m_section(section) {}
    void lock() { m_section->enter(); }
    void unlock() { m_section->leave(); }

private:
    CriticalSection* m_section;
};
}

WorkItem::~WorkItem()
{
    m_next = nullptr;
    m_nextInChain = nullptr;
}

// The pool's process-wide state.
struct ThreadPool::rep
{
    static std::vector<Reference<WorkerThread>> threads;
    static Reference<CriticalSection> criticalSection;
    static Reference<WorkItem> head;
    static std::atomic<int32_t> numJobsLeft;
    static std::atomic<int32_t> numThreadsWorking;
    // Both are used with criticalSection held: a chain was queued (or a worker
    // is stopped); a chain has finished.
    static std::condition_variable_any chainQueued;
    static std::condition_variable_any chainFinished;
};

class ThreadPool::WorkerThread : public Thread
{
public:
    explicit WorkerThread(const Reference<CriticalSection>& criticalSection)
        : m_criticalSection(criticalSection), m_running(true)
    {
    }

    ~WorkerThread() override
    {
        // A worker is always joined before its last reference goes.
        m_criticalSection = nullptr;
    }

    void stop()
    {
        m_criticalSection->enter();
        m_running = false;
        // Every sleeping worker looks; those still running go back to sleep.
        rep::chainQueued.notify_all();
        m_criticalSection->leave();
    }

protected:
    // Idle workers sleep on the pool's condition until a chain is queued or
    // they are stopped; a stopped worker ends even when chains are queued.
    void run() override
    {
        SectionLock lock(m_criticalSection.get());
        m_criticalSection->enter();
        for (;;)
        {
            if (!m_running)
            {
                // Whatever wake-up this worker took is handed on to another.
                rep::chainQueued.notify_one();
                m_criticalSection->leave();
                return;
            }
            Reference<WorkItem> chain = popWorkItem();
            if (chain == nullptr)
            {
                rep::chainQueued.wait(lock);
                continue;
            }
            m_criticalSection->leave();
            runChain(chain);
            m_criticalSection->enter();
        }
    }

private:
    Reference<CriticalSection> m_criticalSection;
    bool m_running;
};

std::vector<Reference<ThreadPool::WorkerThread>> ThreadPool::rep::threads;
Reference<CriticalSection> ThreadPool::rep::criticalSection;
Reference<WorkItem> ThreadPool::rep::head;
std::atomic<int32_t> ThreadPool::rep::numJobsLeft(0);
std::atomic<int32_t> ThreadPool::rep::numThreadsWorking(0);
std::condition_variable_any ThreadPool::rep::chainQueued;
std::condition_variable_any ThreadPool::rep::chainFinished;

bool ThreadPool::initiate(int threadCount)
{
    QV_ASSERT(threadCount > 0);
    // A pool without workers would report success and then refuse all work.
    if (threadCount <= 0)
        return false;
    rep::numThreadsWorking = 0;
    rep::numJobsLeft = 0;
    rep::head = nullptr;

    rep::criticalSection = new CriticalSection();
    if (!rep::criticalSection->create())
        return false;

    for (int i = 0; i < threadCount; ++i)
    {
        Reference<WorkerThread> worker(new WorkerThread(rep::criticalSection));
        if (!worker->start(false))
            return false;
        rep::threads.push_back(worker);
    }
    return true;
}

void ThreadPool::terminate()
{
    for (Reference<WorkerThread>& worker : rep::threads)
    {
        worker->stop();
        worker->join();
        worker = nullptr;
    }
    rep::threads.clear();
    rep::criticalSection = nullptr;

    // Unlink the queue one chain at a time; the chains go without being run.
    while (rep::head != nullptr)
    {
        Reference<WorkItem> next = rep::head->getNext();
        rep::head->setNext(nullptr);
        rep::head = next;
    }
    rep::head = nullptr;
}

void ThreadPool::addWorkItem(const Reference<WorkItem>& workItem)
{
    addWorkItem(workItem.get());
}

// Only the queue takes a reference to the item, inside the lock.
void ThreadPool::addWorkItem(WorkItem* workItem)
{
    QV_ASSERT(!rep::threads.empty());
    QV_ASSERT(rep::criticalSection != 0);
    QV_ASSERT(workItem != 0);
    if (workItem != 0)
        QV_ASSERT(workItem->getNext() == 0);
    // Queueing without a pool, a null item, or an item that is still queued
    // would lose work or corrupt the queue: refuse it.
    if (rep::threads.empty() || rep::criticalSection == nullptr || workItem == nullptr ||
        workItem->getNext() != nullptr)
        return;

    rep::criticalSection->enter();
    workItem->clearDone();
    workItem->setNext(rep::head);
    rep::head = workItem;
    ++rep::numJobsLeft;
    rep::chainQueued.notify_one();
    rep::criticalSection->leave();
}

Reference<WorkItem> ThreadPool::popWorkItem()
{
    if (rep::head == nullptr)
        return Reference<WorkItem>();
    --rep::numJobsLeft;
    Reference<WorkItem> item = rep::head;
    rep::head = item->getNext();
    item->setNext(nullptr);
    ++rep::numThreadsWorking;
    return item;
}

void ThreadPool::runChain(Reference<WorkItem>& chain)
{
    // The items are walked by plain pointer: the only reference the pool takes
    // to a chain is its head's, taken and dropped under the lock, so no
    // reference count changes on a worker while it runs the work.
    for (WorkItem* item = chain.get(); item != nullptr; item = item->getNextInChain().get())
    {
        item->run();
        item->setDone();
    }
    // The count drops under the lock, so a waiting thread cannot miss the
    // signal; nothing of the chain is held any more when the owner sees it done.
    rep::criticalSection->enter();
    chain = nullptr;
    --rep::numThreadsWorking;
    rep::chainFinished.notify_all();
    rep::criticalSection->leave();
}

// The calling thread runs queued chains itself and sleeps while the last
// chains finish on the workers.
void ThreadPool::wait()
{
    if (rep::criticalSection == nullptr)
        return;
    SectionLock lock(rep::criticalSection.get());
    rep::criticalSection->enter();
    while (rep::numJobsLeft.load() != 0 || rep::numThreadsWorking.load() != 0)
    {
        Reference<WorkItem> chain = popWorkItem();
        if (chain == nullptr)
        {
            rep::chainFinished.wait(lock);
            continue;
        }
        rep::criticalSection->leave();
        runChain(chain);
        rep::criticalSection->enter();
    }
    rep::criticalSection->leave();
    QV_ASSERT(0 == rep::numThreadsWorking);
    QV_ASSERT(0 == rep::numJobsLeft);
}

bool ThreadPool::isEmpty()
{
    return rep::numJobsLeft.load() == 0 && rep::numThreadsWorking.load() == 0;
}

int ThreadPool::getThreadCount()
{
    return static_cast<int>(rep::threads.size());
}
