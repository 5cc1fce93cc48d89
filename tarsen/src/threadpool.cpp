#include "threadpool.h"

#include "core/assert.h"
#include "core/criticalsection.h"
#include "core/thread.h"

#include <atomic>
#include <cstdint>
#include <vector>

WorkItem::WorkItem() : m_time(0.0f), m_delta(0.0f), m_done(false) {}

WorkItem::~WorkItem()
{
    m_next = nullptr;
    m_nextInChain = nullptr;
}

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
        m_criticalSection->leave();
    }

protected:
    void run() override
    {
        for (;;)
        {
            m_criticalSection->enter();
            if (!m_running)
            {
                m_criticalSection->leave();
                return;
            }
            Reference<WorkItem> chain = popWorkItem();
            m_criticalSection->leave();
            if (chain != nullptr)
                runChain(chain);
        }
    }

private:
    Reference<CriticalSection> m_criticalSection;
    bool m_running;
};

// The pool's process-wide state.
struct ThreadPool::rep
{
    static std::vector<Reference<WorkerThread>> threads;
    static Reference<CriticalSection> criticalSection;
    static Reference<WorkItem> head;
    static std::atomic<int32_t> numJobsLeft;
    static std::atomic<int32_t> numThreadsWorking;
};

std::vector<Reference<ThreadPool::WorkerThread>> ThreadPool::rep::threads;
Reference<CriticalSection> ThreadPool::rep::criticalSection;
Reference<WorkItem> ThreadPool::rep::head;
std::atomic<int32_t> ThreadPool::rep::numJobsLeft(0);
std::atomic<int32_t> ThreadPool::rep::numThreadsWorking(0);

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
    while (chain != nullptr)
    {
        chain->run();
        chain->setDone();
        chain = chain->getNextInChain();
    }
    // Nothing of the chain is held any more when the owner may see it finished.
    --rep::numThreadsWorking;
}

void ThreadPool::wait()
{
    if (rep::criticalSection == nullptr)
        return;
    for (;;)
    {
        rep::criticalSection->enter();
        if (rep::numJobsLeft.load() == 0 && rep::numThreadsWorking.load() == 0)
        {
            rep::criticalSection->leave();
            break;
        }
        Reference<WorkItem> chain = popWorkItem();
        rep::criticalSection->leave();
        if (chain != nullptr)
            runChain(chain);
    }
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
