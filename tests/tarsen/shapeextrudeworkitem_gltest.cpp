// A tentacle chain on the pool with a real swept mesh: the spring item writes
// the path's keys and the extrusion item, after it in the same chain, sweeps
// the tube along them into the mapped buffer, every frame.
#include "effectsfixture.h"

#include "sweeps/envelopeshapefunctor.h"
#include "workitems/workitems.h"

#include "math/envelopekey.h"
#include "scenegraph/controller.h"
#include "scenegraph/group.h"

#include <cmath>

using namespace effectstest;

namespace
{
typedef Vector3<float> V3;
const int PARTICLES = 9;

class Wave : public Controller
{
public:
    explicit Wave(float x) : m_x(x) {}
    void update(Node* node, float time) override
    {
        node->getTransform().m_translation.set(m_x, 2.0f + std::sin(time), 0.5f * std::cos(time * 1.3f));
        node->getTransform().m_flags |= TF_TRANSLATION | TF_ANIMATED;
    }

private:
    float m_x;
};

class ExtrudeChainTest : public EffectsTest
{
protected:
    void TearDown() override
    {
        ThreadPool::terminate();
        EffectsTest::TearDown();
    }
};
}

TEST_F(ExtrudeChainTest, TheTubeFollowsTheSpringsWrittenEarlierInTheSameChain)
{
    // A chain of nine particles pinned at both ends by two moving nodes.
    Reference<SpringSystem> springs(new SpringSystem());
    springs->initiate(PARTICLES, PARTICLES);
    springs->setForceFunc(new DefaultSpringForceFunc(V3(0.0f, -9.8f, 0.0f)));
    springs->setConstraintFunc(new DefaultSpringConstraintFunc());
    for (int i = 0; i < PARTICLES; ++i)
    {
        int p = springs->addParticle(V3(0.5f * i, 2.0f, 0.0f), i == 0 || i == PARTICLES - 1);
        if (i > 0)
            springs->addEdge(p - 1, p, -1.1f);
    }
    std::vector<TentacleAnchor> anchors(1);
    TentacleAnchor& a = anchors[0];
    a.nodeCount = 2;
    for (int j = 0; j < 2; ++j)
    {
        a.nodes[j] = new Group();
        a.nodes[j]->addController(new Wave(j * 0.5f * (PARTICLES - 1)));
        a.nodeParticles[j] = j * (PARTICLES - 1);
    }
    a.particleStep = PARTICLES - 1;
    a.startTime = 0.0f;
    for (int c = 0; c < ANCHOR_CHANNEL_COUNT; ++c)
    {
        a.envelopes[c] = new Envelope();
        int keys = c < 3 ? PARTICLES : 1;
        for (int k = 0; k < keys; ++k)
            a.envelopes[c]->addKey(EnvelopeKey::createLinear(c == 6 ? 0.1f : 0.0f, float(k)));
    }

    // A tube with a four-point outline along the chain's path, one ring per key.
    Reference<ShapeExtrude> tube(new ShapeExtrude());
    tube->beginShape();
    const Vector2<float> outline[4] = {Vector2<float>(1, 0), Vector2<float>(0, 1), Vector2<float>(-1, 0),
                                       Vector2<float>(0, -1)};
    for (const Vector2<float>& p : outline)
        tube->addPointToShape(p, p);
    tube->endShape();
    tube->attachExtrudeFunction(EnvelopeShapeFunctor::create(a.envelopes, 1.0f), 0.0f, float(PARTICLES - 1));
    tube->setSegments(1);
    ASSERT_TRUE(tube->create(true, true, false) != nullptr) << logText();
    const ShapeExtrude::ShapeExtrudeInfo info = tube->getPipeInfo()[0];
    ASSERT_GE(info.ringCount, 3u);
    const float step = float(PARTICLES - 1) / float(info.ringCount);

    Reference<WorkItem> head(new TentacleSystemWorkItem(springs, &anchors));
    head->setNextInChain(new ShapeExtrudeWorkItem(tube));
    ASSERT_TRUE(ThreadPool::initiate(3));

    for (int frame = 0; frame < 20; ++frame)
    {
        float time = 20.0f + 0.3f * frame;
        // The nodes are moved on the main thread before the chain is queued.
        for (int j = 0; j < 2; ++j)
            a.nodes[j]->update(time);
        tube->mapVBO();
        queueWorkChain(head, time, 1.0f / 30.0f);
        ThreadPool::wait();
        tube->unmapVBO();

        std::vector<float> vertices =
            readBuffer(tube->getMesh()->getVertexBuffer(), size_t(info.vertexBase + info.vertexCount) * 8);
        for (unsigned r = 0; r < info.ringCount; ++r)
        {
            V3 centre(0, 0, 0);
            for (int j = 0; j < 4; ++j)
            {
                const float* v = &vertices[size_t(info.vertexBase + r * 4 + j) * 8];
                centre += V3(v[0], v[1], v[2]) * 0.25f;
            }
            // Where the path is this frame: between the keys the spring item just wrote.
            float t = r * step;
            int k = std::min(int(t), PARTICLES - 2);
            float f = t - float(k);
            V3 expected = springs->getParticlePosition(k) * (1.0f - f) + springs->getParticlePosition(k + 1) * f;
            ASSERT_NEAR(expected.x, centre.x, 1e-3f) << "frame " << frame << " ring " << r;
            ASSERT_NEAR(expected.y, centre.y, 1e-3f) << "frame " << frame << " ring " << r;
            ASSERT_NEAR(expected.z, centre.z, 1e-3f) << "frame " << frame << " ring " << r;
        }
        // The first ring sits on the first node.
        const V3& node = a.nodes[0]->getTransform().m_worldPosition;
        const float* first = &vertices[size_t(info.vertexBase) * 8];
        EXPECT_NEAR(node.y, first[1], 0.11f) << "frame " << frame;
    }
    EXPECT_TRUE(head->isDone());
    EXPECT_TRUE(head->getNextInChain()->isDone());
}
