#include "threadpool.h"

#include "core/logger.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// Records where and in which order the items of one chain ran.
struct ChainRecord
{
    std::vector<int> order;
    std::vector<std::thread::id> threads;
};

class RecordingItem : public WorkItem
{
public:
    RecordingItem(ChainRecord* record, int index, std::atomic<int>* total)
        : m_record(record), m_index(index), m_total(total)
    {
    }
    void run() override
    {
        // A little work of varying length, so chains overlap and finish out of order.
        volatile int sink = 0;
        for (int i = 0; i < (m_index + 1) * 2000; ++i)
            sink = sink + i;
        m_record->order.push_back(m_index);
        m_record->threads.push_back(std::this_thread::get_id());
        ++m_runs;
        ++*m_total;
    }
    int m_runs = 0;

private:
    ChainRecord* m_record;
    int m_index;
    std::atomic<int>* m_total;
};

// Occupies a worker until released.
class BlockingItem : public WorkItem
{
public:
    BlockingItem(std::atomic<int>* started, std::atomic<bool>* release) : m_started(started), m_release(release) {}
    void run() override
    {
        ++*m_started;
        while (!m_release->load())
            std::this_thread::yield();
    }

private:
    std::atomic<int>* m_started;
    std::atomic<bool>* m_release;
};

// Logs its name and thread when it runs; optionally releases the blockers.
class TracingItem : public WorkItem
{
public:
    TracingItem(char name, std::vector<char>* trace, std::mutex* mutex, std::atomic<bool>* releaseWhenRun)
        : m_name(name), m_trace(trace), m_mutex(mutex), m_release(releaseWhenRun)
    {
    }
    ~TracingItem() override { ++s_destroyed; }
    void run() override
    {
        {
            std::lock_guard<std::mutex> lock(*m_mutex);
            m_trace->push_back(m_name);
        }
        m_thread = std::this_thread::get_id();
        if (m_release)
            *m_release = true;
    }
    std::thread::id m_thread;
    static std::atomic<int> s_destroyed;

private:
    char m_name;
    std::vector<char>* m_trace;
    std::mutex* m_mutex;
    std::atomic<bool>* m_release;
};
std::atomic<int> TracingItem::s_destroyed(0);

class ThreadPoolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_logPath = testsupport::makeTempDir("threadpool") + "/log.txt";
        Logger::destroyInstance();
        Logger::getInstance()->open(m_logPath);
    }
    void TearDown() override
    {
        ThreadPool::terminate();
        Logger::destroyInstance();
    }
    std::string log() { return testsupport::readFile(m_logPath); }

    // Puts one blocking chain on every worker and returns once all of them run.
    void occupyWorkers(int count)
    {
        // All made before the first is queued: growing the vector later would
        // copy references that a worker may be changing.
        for (int i = 0; i < count; ++i)
            m_blockers.push_back(Reference<WorkItem>(new BlockingItem(&m_started, &m_release)));
        for (const Reference<WorkItem>& blocker : m_blockers)
            ThreadPool::addWorkItem(blocker);
        while (m_started.load() < count)
            std::this_thread::yield();
    }

    // A traced item; one made with releasesWorkers lets the blocked workers go
    // when it runs.
    Reference<TracingItem> traced(char name, bool releasesWorkers)
    {
        return Reference<TracingItem>(
            new TracingItem(name, &m_trace, &m_traceMutex, releasesWorkers ? &m_release : nullptr));
    }

    std::string m_logPath;
    std::vector<char> m_trace;
    std::mutex m_traceMutex;
    std::atomic<int> m_started{0};
    std::atomic<bool> m_release{false};
    // Held until the pool is done with them: reference counts are not atomic.
    std::vector<Reference<WorkItem>> m_blockers;
};

class ThreadPoolSizes : public ThreadPoolTest, public ::testing::WithParamInterface<int>
{
};
}

TEST_P(ThreadPoolSizes, EveryItemRunsOnceInChainOrderAndWaitReturnsWhenAllAreDone)
{
    const int workers = GetParam();
    ASSERT_TRUE(ThreadPool::initiate(workers));
    EXPECT_EQ(workers, ThreadPool::getThreadCount());
    EXPECT_TRUE(ThreadPool::isEmpty());

    const int chains = 48;
    const int itemsPerChain = 5;
    std::vector<ChainRecord> records(chains);
    std::vector<Reference<WorkItem>> heads;
    std::vector<RecordingItem*> items;
    std::atomic<int> total(0);
    for (int c = 0; c < chains; ++c)
    {
        Reference<WorkItem> head;
        for (int i = itemsPerChain - 1; i >= 0; --i)
        {
            RecordingItem* item = new RecordingItem(&records[c], i, &total);
            item->setNextInChain(head);
            head = item;
            items.push_back(item);
        }
        heads.push_back(head);
    }

    // Several frames with the same chains, as the parts queue them.
    const int frames = 6;
    for (int frame = 0; frame < frames; ++frame)
    {
        for (ChainRecord& record : records)
            record = ChainRecord();
        for (const Reference<WorkItem>& head : heads)
        {
            for (WorkItem* item = head.get(); item; item = item->getNextInChain().get())
                item->setTime(float(frame), 0.02f);
            ThreadPool::addWorkItem(head);
        }
        ThreadPool::wait();

        EXPECT_TRUE(ThreadPool::isEmpty());
        ASSERT_EQ((frame + 1) * chains * itemsPerChain, total.load());
        for (const ChainRecord& record : records)
        {
            EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4}), record.order);
            ASSERT_EQ(size_t(itemsPerChain), record.threads.size());
            for (const std::thread::id& id : record.threads)
                EXPECT_EQ(record.threads[0], id) << "a chain runs on one thread";
        }
        for (RecordingItem* item : items)
        {
            EXPECT_EQ(frame + 1, item->m_runs);
            EXPECT_TRUE(item->isDone());
            EXPECT_FLOAT_EQ(float(frame), item->getTime());
        }
        for (const Reference<WorkItem>& head : heads)
            EXPECT_TRUE(head->getNext() == nullptr);
    }
    EXPECT_EQ(std::string::npos, log().find("rep::")) << log();
}

TEST_P(ThreadPoolSizes, NewestChainIsTakenFirstAndTheWaitingThreadHelps)
{
    const int workers = GetParam();
    ASSERT_TRUE(ThreadPool::initiate(workers));
    occupyWorkers(workers);

    // A runs last and lets the workers go.
    Reference<TracingItem> a = traced('A', true);
    Reference<TracingItem> b = traced('B', false);
    ThreadPool::addWorkItem(a.get());
    ThreadPool::addWorkItem(b.get());
    EXPECT_FALSE(ThreadPool::isEmpty());

    ThreadPool::wait();
    EXPECT_TRUE(ThreadPool::isEmpty());
    EXPECT_EQ((std::vector<char>{'B', 'A'}), m_trace);
    EXPECT_EQ(std::this_thread::get_id(), a->m_thread);
    EXPECT_EQ(std::this_thread::get_id(), b->m_thread);
    EXPECT_TRUE(a->isDone());
    EXPECT_TRUE(b->isDone());
}

INSTANTIATE_TEST_SUITE_P(Workers, ThreadPoolSizes, ::testing::Values(2, 8));

TEST_F(ThreadPoolTest, WaitOnAnEmptyPoolReturnsAtOnce)
{
    ThreadPool::wait(); // not started: nothing to wait for
    ASSERT_TRUE(ThreadPool::initiate(2));
    EXPECT_TRUE(ThreadPool::isEmpty());
    ThreadPool::wait();
    EXPECT_TRUE(ThreadPool::isEmpty());
    EXPECT_EQ("", log());
}

TEST_F(ThreadPoolTest, QueueingAnItemThatIsStillQueuedIsRefused)
{
    ASSERT_TRUE(ThreadPool::initiate(2));
    occupyWorkers(2);
    Reference<TracingItem> a = traced('A', true);
    Reference<TracingItem> b = traced('B', false);
    ThreadPool::addWorkItem(a.get());
    ThreadPool::addWorkItem(b.get());
    ThreadPool::addWorkItem(b.get()); // b links to a: still queued
    ThreadPool::addWorkItem(Reference<WorkItem>());
    ThreadPool::wait();
    EXPECT_EQ((std::vector<char>{'B', 'A'}), m_trace);

    std::string text = log();
    EXPECT_NE(std::string::npos, text.find("ThreadPool::addWorkItem +")) << text;
    EXPECT_NE(std::string::npos, text.find("\tworkItem->getNext() == 0\n")) << text;
    EXPECT_NE(std::string::npos, text.find("\tworkItem != 0\n")) << text;
}

TEST_F(ThreadPoolTest, QueueingWithoutAPoolIsReportedAndRefused)
{
    ASSERT_TRUE(ThreadPool::initiate(2));
    ThreadPool::terminate();
    Reference<TracingItem> a = traced('A', false);
    ThreadPool::addWorkItem(a.get());
    ThreadPool::wait();
    EXPECT_TRUE(m_trace.empty());
    EXPECT_TRUE(a->getNext() == nullptr);
    std::string text = log();
    EXPECT_NE(std::string::npos, text.find("\t!rep::threads.empty()\n")) << text;
    EXPECT_NE(std::string::npos, text.find("\trep::criticalSection != 0\n")) << text;
}

TEST_F(ThreadPoolTest, ANonPositiveThreadCountFails)
{
    EXPECT_FALSE(ThreadPool::initiate(0));
    EXPECT_EQ(0, ThreadPool::getThreadCount());
    std::string text = log();
    EXPECT_NE(std::string::npos, text.find("ThreadPool::initiate +")) << text;
    EXPECT_NE(std::string::npos, text.find("\tthreadCount > 0\n")) << text;
}

TEST_F(ThreadPoolTest, TerminateJoinsWorkersAndDropsQueuedChainsUnrun)
{
    ASSERT_TRUE(ThreadPool::initiate(1));
    occupyWorkers(1);
    int destroyedBefore = TracingItem::s_destroyed.load();
    // Only the queue holds C.
    ThreadPool::addWorkItem(new TracingItem('C', &m_trace, &m_traceMutex, nullptr));

    // The only worker is stopped before it is let go, so it never takes C.
    std::thread releaser([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        m_release = true;
    });
    ThreadPool::terminate();
    releaser.join();

    EXPECT_EQ(0, ThreadPool::getThreadCount());
    EXPECT_TRUE(m_trace.empty());
    EXPECT_EQ(destroyedBefore + 1, TracingItem::s_destroyed.load());

    // The pool starts again afresh.
    ASSERT_TRUE(ThreadPool::initiate(2));
    EXPECT_TRUE(ThreadPool::isEmpty());
}

namespace
{
double processCpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A record several chains could reach: each chain writes only its own, in
// several non-atomic steps. A second writer, or an owner reading before wait()
// returned, would see the steps out of step with each other.
struct Body
{
    std::atomic<int> writers{0};
    int frame = -1;
    int steps[4] = {-1, -1, -1, -1};
    int collisions = 0;
};

class BodyItem : public WorkItem
{
public:
    BodyItem(Body* body, int step) : m_body(body), m_step(step) {}
    void run() override
    {
        if (m_body->writers.fetch_add(1) != 0)
            ++m_body->collisions;
        int frame = static_cast<int>(getTime());
        // The items before this one in the chain ran first, this frame.
        for (int i = 0; i < m_step; ++i)
            if (m_body->steps[i] != frame)
                ++m_body->collisions;
        volatile int sink = 0;
        for (int i = 0; i < 200; ++i)
            sink = sink + i;
        m_body->steps[m_step] = frame;
        if (m_step == 3)
            m_body->frame = frame;
        m_body->writers.fetch_sub(1);
    }

private:
    Body* m_body;
    int m_step;
};
}

TEST_F(ThreadPoolTest, AnIdlePoolSleepsInsteadOfTakingProcessors)
{
    ASSERT_TRUE(ThreadPool::initiate(8));
    // Let the workers reach their idle state, then measure a quiet second.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    double before = processCpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    double used = processCpuSeconds() - before;
    // Eight polling workers burn several processor-seconds here.
    EXPECT_LT(used, 0.05) << used << " s of processor time in one idle second";

    // Asleep is not gone: queued work is still taken by the workers.
    std::atomic<int> started(0);
    std::atomic<bool> release(true);
    Reference<WorkItem> item(new BlockingItem(&started, &release));
    ThreadPool::addWorkItem(item);
    while (started.load() == 0)
        std::this_thread::yield();
    ThreadPool::wait();
    EXPECT_TRUE(ThreadPool::isEmpty());
}

TEST_F(ThreadPoolTest, ManyChainsOverManyFramesNeverShareAnObjectOrTearAnUpdate)
{
    ASSERT_TRUE(ThreadPool::initiate(6));
    const int chains = 64;
    std::vector<Body> bodies(chains);
    std::vector<Reference<WorkItem>> heads;
    for (int c = 0; c < chains; ++c)
    {
        Reference<WorkItem> head;
        for (int step = 3; step >= 0; --step)
        {
            Reference<WorkItem> item(new BodyItem(&bodies[c], step));
            item->setNextInChain(head);
            head = item;
        }
        heads.push_back(head);
    }

    for (int frame = 0; frame < 300; ++frame)
    {
        ASSERT_TRUE(ThreadPool::isEmpty());
        for (const Reference<WorkItem>& head : heads)
        {
            for (WorkItem* item = head.get(); item; item = item->getNextInChain().get())
                item->setTime(float(frame), 0.01f);
            ThreadPool::addWorkItem(head.get());
        }
        // Some frames go straight to wait, others leave the workers alone a moment.
        if (frame % 3 == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        ThreadPool::wait();
        ASSERT_TRUE(ThreadPool::isEmpty());
        for (int c = 0; c < chains; ++c)
        {
            const Body& body = bodies[c];
            ASSERT_EQ(frame, body.frame) << "chain " << c;
            for (int step = 0; step < 4; ++step)
                ASSERT_EQ(frame, body.steps[step]) << "chain " << c << " step " << step;
            ASSERT_EQ(0, body.collisions) << "chain " << c;
            ASSERT_EQ(0, body.writers.load());
        }
        for (const Reference<WorkItem>& head : heads)
        {
            ASSERT_EQ(1, head->getReferenceCount()) << "the pool keeps no reference after wait";
            ASSERT_TRUE(head->getNext() == nullptr);
        }
    }
    EXPECT_EQ(std::string::npos, log().find("rep::")) << log();
}
