/*
 * Tests the spring and tentacle work items, which step a SpringSystem and write its particle
 * positions into envelope keys, and chains of work items run on the thread pool. Helper builders
 * make swinging nodes, particle chains joined by edges, and channels of placeholder keys that the
 * items overwrite. The first tests run one item by hand and compare particles with keys. The last
 * builds twelve scene, tentacle, spring and check chains twice, steps one copy on the pool and the
 * other in turn on this thread, and requires identical keys every frame. Each test logs to its own
 * file, and tear-down always terminates the pool.
 */
#include "workitems/workitems.h"

#include "core/logger.h"
#include "math/envelopekey.h"
#include "scenegraph/controller.h"
#include "scenegraph/group.h"
#include "scenegraph/nodeutils.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace
{
typedef Vector3<float> V3;

// Moves a node along a path of its own as time goes on.
class SwingController : public Controller
{
public:
    // The phase offsets the path, so nodes built around the same centre still move apart.
    SwingController(float phase, const V3& centre) : m_phase(phase), m_centre(centre) {}
    void update(Node* node, float time) override
    {
        Transform& t = node->getTransform();
        // x swings by one unit at 0.7 of the time rate and y by half a unit at the full rate,
        // while z stays at the centre; at time 5 and phase 0.3 this is the position the spring
        // test expects.
        t.m_translation.set(m_centre.x + std::sin(time * 0.7f + m_phase), m_centre.y + 0.5f * std::cos(time + m_phase),
                            m_centre.z);
        // The translation and animated flags are added to whatever flags the transform already
        // carries.
        t.m_flags |= TF_TRANSLATION | TF_ANIMATED;
    }

private:
    float m_phase;
    V3 m_centre;
};

// The node is updated once at time 0, so its transform already holds the time-0 position before
// any item runs.
Reference<Node> movingNode(float phase, const V3& centre)
{
    Reference<Node> node(new Group());
    node->addController(new SwingController(phase, centre));
    node->update(0.0f);
    return node;
}

// Channels with one linear key per particle, at times 0, 1, 2, ...
void makeChannels(Reference<Envelope>* channels, int keys)
{
    // Every anchor channel is filled, but only channels 0 to 2 get one key per particle; the later
    // channels get a single key.
    for (int c = 0; c < ANCHOR_CHANNEL_COUNT; ++c)
    {
        channels[c] = new Envelope();
        // Each key is created with value -100 at time k, so a key the item has overwritten shows
        // up against the placeholder.
        for (int k = 0; k < (c < 3 ? keys : 1); ++k)
            channels[c]->addKey(EnvelopeKey::createLinear(-100.0f, float(k)));
    }
}

// Hanging chains, each particle joined to the one before; the particles at
// the given places of each chain are fixed (pinned by anchors), the rest free.
Reference<SpringSystem> makeChains(int chains, int length, const V3& origin, std::vector<int> fixed = {0})
{
    Reference<SpringSystem> springs(new SpringSystem());
    springs->initiate(chains * length, chains * length);
    // Gravity is 9.8 downwards along y.
    springs->setForceFunc(new DefaultSpringForceFunc(V3(0.0f, -9.8f, 0.0f)));
    springs->setConstraintFunc(new DefaultSpringConstraintFunc());
    for (int c = 0; c < chains; ++c)
        for (int i = 0; i < length; ++i)
        {
            // A particle is pinned when its place in the chain is listed in fixed; by default only
            // each chain's first particle is pinned.
            bool pinned = std::find(fixed.begin(), fixed.end(), i) != fixed.end();
            // Chains sit one unit apart along x, and each particle hangs a quarter unit below the
            // one before it.
            int p = springs->addParticle(origin + V3(float(c), -0.25f * i, 0.0f), pinned);
            // The first particle of a chain gets no edge, so separate chains are never joined to
            // each other.
            if (i > 0)
                springs->addEdge(p - 1, p, -1.0f);
        }
    return springs;
}

// Values are collected in list order; an envelope with no keys gives an empty vector.
std::vector<float> keyValues(const Reference<Envelope>& channel)
{
    std::vector<float> values;
    for (EnvelopeKey* k = channel->getFirstKey(); k; k = k->m_next)
        values.push_back(k->m_value);
    return values;
}

class WorkItemTest : public ::testing::Test
{
protected:
    // Each test logs to a new file, so it reads back only what its own items logged.
    void SetUp() override
    {
        m_log = testsupport::makeTempDir("workitems") + "/log.txt";
        Logger::destroyInstance();
        Logger::getInstance()->open(m_log);
    }
    void TearDown() override
    {
        // The pool is terminated even for tests that never started it, and the logger is dropped
        // so the next test reopens it.
        ThreadPool::terminate();
        Logger::destroyInstance();
    }
    std::string m_log;
};
}

TEST_F(WorkItemTest, SpringItemPinsTheChainToItsNodeAndWritesEveryParticleIntoTheKeys)
{
    // Sixteen keys for a twenty-particle chain anchored at place 2 means the item writes particles
    // 2 to 17.
    const int keys = 16;
    Reference<SpringSystem> springs = makeChains(1, 20, V3(0, 0, 0), {2});
    std::vector<SpringAnchor> anchors(1);
    anchors[0].node = movingNode(0.3f, V3(1, 2, 3));
    anchors[0].particle = 2; // particles 2 .. 17
    makeChannels(anchors[0].envelopes, keys);
    springs->addParticle(V3(0, 0, 0), false); // nothing pins particle 20

    SpringSystemWorkItem item(springs, &anchors);
    // Time 5 with a step of a sixtieth; the pinned particle below must sit where the node is at
    // this time.
    item.setTime(5.0f, 1.0f / 60.0f);
    item.run();

    // The node was updated at the item's time and pins particle 2.
    V3 expected(1.0f + std::sin(5.0f * 0.7f + 0.3f), 2.0f + 0.5f * std::cos(5.0f + 0.3f), 3.0f);
    const V3& pinned = springs->getParticlePosition(2);
    EXPECT_FLOAT_EQ(expected.x, pinned.x);
    EXPECT_FLOAT_EQ(expected.y, pinned.y);
    std::vector<float> xs = keyValues(anchors[0].envelopes[0]);
    std::vector<float> ys = keyValues(anchors[0].envelopes[1]);
    std::vector<float> zs = keyValues(anchors[0].envelopes[2]);
    // The key count stays at sixteen, because the item overwrites values but adds or removes no
    // keys.
    ASSERT_EQ(size_t(keys), xs.size());
    for (int j = 0; j < keys; ++j)
    {
        const V3& p = springs->getParticlePosition(2 + j);
        // Exact equality: the keys hold the same floats as the particle positions.
        EXPECT_EQ(p.x, xs[j]) << j;
        EXPECT_EQ(p.y, ys[j]) << j;
        EXPECT_EQ(p.z, zs[j]) << j;
    }
    // Times and the other channels stay as the part made them.
    int j = 0;
    for (EnvelopeKey* k = anchors[0].envelopes[0]->getFirstKey(); k; k = k->m_next, ++j)
        EXPECT_EQ(float(j), k->m_time);
    EXPECT_EQ(-100.0f, anchors[0].envelopes[3]->getFirstKey()->m_value);
}

TEST_F(WorkItemTest, ShortChannelsOrChainsEndTheWritingWithAnAssertion)
{
    // The chain has six particles pinned at place 0, and the two anchors below have channels that
    // are uneven or that run past the chain.
    Reference<SpringSystem> springs = makeChains(1, 6, V3(0, 0, 0));
    std::vector<SpringAnchor> anchors(2);
    anchors[0].node = movingNode(0.0f, V3(0, 0, 0));
    // Anchor 0's particle is left as constructed; the check at the end reads z key 3 against
    // particle 3, so its writing starts at particle 0.
    makeChannels(anchors[0].envelopes, 4);
    anchors[0].envelopes[1]->addKey(EnvelopeKey::createLinear(0.0f, 9.0f));
    anchors[0].envelopes[0]->addKey(EnvelopeKey::createLinear(0.0f, 9.0f));
    anchors[0].envelopes[0]->addKey(EnvelopeKey::createLinear(0.0f, 10.0f)); // 6 keys, y has 5, z 4
    anchors[1].node = movingNode(0.0f, V3(0, 0, 0));
    anchors[1].particle = 3;
    makeChannels(anchors[1].envelopes, 5); // particles 3 .. 7 of 6
    SpringSystemWorkItem item(springs, &anchors);
    item.setTime(1.0f, 0.01f);
    item.run();
    // The log must record the failed assertions, one naming the z channel and one for running past
    // the particle count.
    std::string log = testsupport::readFile(m_log);
    // z is anchor 0's shortest channel, at four keys, so its writing stops there.
    EXPECT_NE(std::string::npos, log.find("\tz\n")) << log;
    EXPECT_NE(std::string::npos, log.find("particle < particles")) << log;
    // Keys written before the stop are kept: z key 3 of anchor 0 holds particle 3.
    EXPECT_EQ(springs->getParticlePosition(3).z, keyValues(anchors[0].envelopes[2])[3]);
    // Anchor 1 starts at particle 3, so its y key 2 holds particle 5, the last of the six that
    // exist.
    EXPECT_EQ(springs->getParticlePosition(5).y, keyValues(anchors[1].envelopes[1])[2]);
}

TEST_F(WorkItemTest, TentacleRestsUntilItsStartAndIsPinnedByItsNodesAfterIt)
{
    const int step = 4;
    // Nine particles pinned at 0, 4 and 8, one node for each of those places.
    Reference<SpringSystem> springs = makeChains(1, 2 * step + 1, V3(0, 5, 0), {0, step, 2 * step});
    std::vector<TentacleAnchor> anchors(1);
    TentacleAnchor& a = anchors[0];
    a.nodeCount = 3;
    for (int j = 0; j < 3; ++j)
    {
        // Each node gets its own phase and centre, so the three pins sit apart.
        a.nodes[j] = movingNode(float(j), V3(float(j), 1.0f, -2.0f));
        a.nodeParticles[j] = j * step;
    }
    a.firstParticle = 0;
    a.particleStep = step;
    a.startTime = 10.0f;
    makeChannels(a.envelopes, 2 * step + 1);

    TentacleSystemWorkItem item(springs, &anchors);
    // Let the chain fall a while, then run at the start time: back to the rest shape.
    for (int i = 0; i < 10; ++i)
        springs->update(0.03f);
    // Ten free steps must move particle 2 off its rest height; otherwise the reset check below
    // would pass even if the item did nothing.
    ASSERT_NE(springs->getSpring(2).restPosition.y, springs->getSpring(2).position.y);
    // A zero delta at exactly the start time.
    item.setTime(10.0f, 0.0f);
    item.run();
    for (int i = 0; i <= 2 * step; ++i)
    {
        const SpringSystem::Spring& s = springs->getSpring(i);
        EXPECT_EQ(s.restPosition.x, s.position.x) << i;
        EXPECT_EQ(s.restPosition.y, s.position.y) << i;
        // The y keys record the rest positions written by this run.
        EXPECT_EQ(s.position.y, keyValues(a.envelopes[1])[i]) << i;
    }
    // Just after it the nodes, as the last scene update left them, pin it.
    item.setTime(10.01f, 1.0f / 60.0f);
    item.run();
    for (int j = 0; j < 3; ++j)
    {
        // The node's world position, not its local translation, is what the particle must match.
        const V3& node = a.nodes[j]->getTransform().m_worldPosition;
        const V3& p = springs->getParticlePosition(j * step);
        EXPECT_EQ(node.x, p.x) << j;
        EXPECT_EQ(node.y, p.y) << j;
        // The x keys at the pinned places carry the node's x.
        EXPECT_EQ(node.x, keyValues(a.envelopes[0])[j * step]) << j;
    }
}

namespace
{
// Several systems per chain, each chain with its own nodes and scene, as the
// parts build them.
struct ChainWorld
{
    Reference<Scene> scene;
    Reference<Node> swinger; // drives the spring anchor, updated by its item
    Reference<SpringSystem> springs;
    Reference<SpringSystem> tentacles;
    std::vector<SpringAnchor> springAnchors;
    std::vector<TentacleAnchor> tentacleAnchors;
    // The chain's first item; the rest are reached through next-in-chain links.
    Reference<WorkItem> head;
    // One thread id is appended each time the chain's CheckItem runs, so its length counts the
    // frames run.
    std::vector<std::thread::id> threads;
    // Key and particle disagreements found by the CheckItem, summed over all frames.
    int mismatches = 0;
};

// Checks, last in its chain, that the items before it ran this frame and
// wrote their results whole: keys and particles agree.
class CheckItem : public WorkItem
{
public:
    // Only a plain pointer is held, so the world must outlive the item.
    explicit CheckItem(ChainWorld* world) : m_world(world) {}
    void run() override
    {
        m_world->threads.push_back(std::this_thread::get_id());
        for (const SpringAnchor& a : m_world->springAnchors)
            check(*m_world->springs, a.envelopes, a.particle);
        for (const TentacleAnchor& a : m_world->tentacleAnchors)
            check(*m_world->tentacles, a.envelopes, a.firstParticle);
    }

private:
    // Walks the x and y keys together, stops at the shorter channel, and compares key j with
    // particle first + j exactly.
    void check(const SpringSystem& springs, const Reference<Envelope>* channels, int first)
    {
        EnvelopeKey* x = channels[0]->getFirstKey();
        EnvelopeKey* y = channels[1]->getFirstKey();
        for (int j = 0; x && y; ++j, x = x->m_next, y = y->m_next)
            if (x->m_value != springs.getParticlePosition(first + j).x ||
                y->m_value != springs.getParticlePosition(first + j).y)
                ++m_world->mismatches;
    }
    ChainWorld* m_world;
};

void buildWorld(ChainWorld& w, int index)
{
    // Each world gets its own phase, so the twelve chains move differently.
    float phase = 0.37f * index;
    // The scene's nodes pin the tentacles; the scene item updates them first.
    Reference<Node> root(new Group());
    w.scene = new Scene();
    w.scene->setRoot(root);
    // Two tentacles of nine particles each, pinned at places 0, 4 and 8 within each chain.
    w.tentacles = makeChains(2, 9, V3(0, 3, float(index)), {0, 4, 8});
    for (int t = 0; t < 2; ++t)
    {
        TentacleAnchor a;
        a.nodeCount = 3;
        for (int j = 0; j < 3; ++j)
        {
            a.nodes[j] = movingNode(phase + j, V3(float(t), 3.0f - j, float(index)));
            // Hanging each node under the scene root is what lets the scene item update it.
            NodeConnector::insertChildSibling(root, a.nodes[j], true);
            // Node j of tentacle t pins particle t * 9 + j * 4; for example, tentacle 1 node 2
            // pins particle 17.
            a.nodeParticles[j] = t * 9 + j * 4;
        }
        a.firstParticle = t * 9;
        a.particleStep = 4;
        // Over 150 frames the beat time reaches about 7.5, so the early frames fall before this
        // start of 2 and the rest fall after it.
        a.startTime = 2.0f;
        makeChannels(a.envelopes, 9);
        w.tentacleAnchors.push_back(a);
    }
    w.swinger = movingNode(phase, V3(0, 1, float(index)));
    // A single chain of twelve, pinned at its first particle by the swinger.
    w.springs = makeChains(1, 12, V3(0, 1, float(index)));
    SpringAnchor s;
    s.node = w.swinger;
    s.particle = 0;
    makeChannels(s.envelopes, 12);
    w.springAnchors.push_back(s);

    // Order matters: the scene item must move the nodes before the tentacles read them, and the
    // check must run last to see both systems' writes.
    Reference<WorkItem> items[] = {Reference<WorkItem>(new SceneWorkItem(w.scene)),
                                   Reference<WorkItem>(new TentacleSystemWorkItem(w.tentacles, &w.tentacleAnchors)),
                                   Reference<WorkItem>(new SpringSystemWorkItem(w.springs, &w.springAnchors)),
                                   Reference<WorkItem>(new CheckItem(&w))};
    // Links item i to item i + 1 for the first three; the check item ends the chain with no next
    // item.
    for (int i = 0; i < 3; ++i)
        items[i]->setNextInChain(items[i + 1]);
    w.head = items[0];
}
}

// The same worlds stepped on the pool and one after another on this thread
// must agree exactly, frame after frame: a torn update, a chain run out of
// order or two chains writing one object would make them drift apart.
TEST_F(WorkItemTest, ManyChainsOnThePoolMatchTheSameChainsRunInTurn)
{
    const int chains = 12;
    // Two identical copies of each world: one runs on the pool, the other runs in turn on this
    // thread.
    std::vector<std::unique_ptr<ChainWorld>> pooled, serial;
    for (int c = 0; c < chains; ++c)
    {
        pooled.emplace_back(new ChainWorld());
        serial.emplace_back(new ChainWorld());
        buildWorld(*pooled.back(), c);
        buildWorld(*serial.back(), c);
    }
    // Six reference counts per world are taken before any frame, to compare at the end.
    std::vector<int32_t> references;
    for (const auto& w : pooled)
        references.insert(references.end(), {w->head->getReferenceCount(), w->springs->getReferenceCount(),
                                             w->tentacles->getReferenceCount(), w->scene->getReferenceCount(),
                                             w->swinger->getReferenceCount(),
                                             w->springAnchors[0].envelopes[0]->getReferenceCount()});

    // Six worker threads for twelve chains.
    ASSERT_TRUE(ThreadPool::initiate(6));
    float time = 0.0f;
    for (int frame = 0; frame < 150; ++frame)
    {
        // Every seventh frame, starting with frame 3, takes a larger 0.05 step, so the items see
        // varying deltas.
        float delta = frame % 7 == 3 ? 0.05f : 1.0f / 60.0f;
        // Beat time advances at 140 per minute, so a step of a sixtieth adds about 0.039.
        time += delta * 140.0f / 60.0f;
        ASSERT_TRUE(ThreadPool::isEmpty());
        for (const auto& w : pooled)
            queueWorkChain(w->head, time, delta);
        for (const auto& w : serial)
        {
            // The same chain runs in order on this thread, setting each item's time before running
            // it.
            for (WorkItem* item = w->head.get(); item; item = item->getNextInChain().get())
            {
                item->setTime(time, delta);
                item->run();
            }
        }
        // Every queued chain must finish before the comparison.
        ThreadPool::wait();
        ASSERT_TRUE(ThreadPool::isEmpty());

        for (int c = 0; c < chains; ++c)
        {
            ChainWorld& p = *pooled[c];
            ChainWorld& s = *serial[c];
            ASSERT_EQ(0, p.mismatches) << "chain " << c << " frame " << frame;
            // The check item has run exactly once for each frame so far.
            ASSERT_EQ(size_t(frame + 1), p.threads.size());
            for (int ch = 0; ch < 3; ++ch)
            {
                // Pooled and serial keys must match exactly for x, y and z of every anchor.
                ASSERT_EQ(keyValues(s.springAnchors[0].envelopes[ch]), keyValues(p.springAnchors[0].envelopes[ch]))
                    << "chain " << c << " frame " << frame;
                for (int t = 0; t < 2; ++t)
                    ASSERT_EQ(keyValues(s.tentacleAnchors[t].envelopes[ch]),
                              keyValues(p.tentacleAnchors[t].envelopes[ch]))
                        << "chain " << c << " frame " << frame;
            }
            // Every item of the pooled chain reports done after the wait.
            for (WorkItem* item = p.head.get(); item; item = item->getNextInChain().get())
                ASSERT_TRUE(item->isDone());
        }
    }
    // Nothing the workers touched gained or lost a reference.
    size_t i = 0;
    for (const auto& w : pooled)
    {
        EXPECT_EQ(references[i++], w->head->getReferenceCount());
        EXPECT_EQ(references[i++], w->springs->getReferenceCount());
        EXPECT_EQ(references[i++], w->tentacles->getReferenceCount());
        EXPECT_EQ(references[i++], w->scene->getReferenceCount());
        EXPECT_EQ(references[i++], w->swinger->getReferenceCount());
        EXPECT_EQ(references[i++], w->springAnchors[0].envelopes[0]->getReferenceCount());
    }
    // The work was spread: more than one thread ran chains.
    std::vector<std::thread::id> seen;
    // Distinct threads that ran any pooled check item.
    for (const auto& w : pooled)
        for (const std::thread::id& id : w->threads)
            if (std::find(seen.begin(), seen.end(), id) == seen.end())
                seen.push_back(id);
    EXPECT_GT(seen.size(), 1u);
    // Nothing at all was logged, not even an assertion.
    EXPECT_EQ("", testsupport::readFile(m_log));
}
