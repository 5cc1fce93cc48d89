/*
 * Runs one frame of simulation on the thread pool through work items. The two spring items pin
 * particles to scene nodes and step a shared spring system by the item's delta. They then write
 * each anchor chain's particle positions into the values of its position keys, which the sweep
 * functors built on the same curves see when the extrude item updates at the item's time. The
 * scene item updates the scene at that time, and queueWorkChain stamps time and delta on every
 * item of a chain before queueing its head.
 */
#include "workitems/workitems.h"

#include "core/assert.h"

namespace
{
// Writes the chain of particles from firstParticle on into the key values of
// channels 0 to 2, one key per particle of channel 0; key times stay.
void writeChainToKeys(const SpringSystem& springs, const Reference<Envelope>* envelopes, int firstParticle)
{
    Envelope* channels[3] = {envelopes[0].get(), envelopes[1].get(), envelopes[2].get()};
    QV_ASSERT(channels[0] != 0 && channels[1] != 0 && channels[2] != 0);
    if (channels[0] == nullptr || channels[1] == nullptr || channels[2] == nullptr)
        return;
    EnvelopeKey* x = channels[0]->getFirstKey();
    EnvelopeKey* y = channels[1]->getFirstKey();
    EnvelopeKey* z = channels[2]->getFirstKey();
    // Channel 0 sets the key count, and keys are walked by their m_next links. With firstParticle
    // 17 and 9 keys, particles 17 to 25 are written.
    const int keys = channels[0]->getNumKeys();
    const int particles = springs.getParticleCount();
    for (int j = 0; j < keys; ++j)
    {
        QV_ASSERT(x);
        QV_ASSERT(y);
        QV_ASSERT(z);
        // A channel shorter than the first, or a chain running past the
        // system's particles, ends the writing there.
        if (x == nullptr || y == nullptr || z == nullptr)
            return;
        int particle = firstParticle + j;
        QV_ASSERT(particle >= 0 && particle < particles);
        if (particle < 0 || particle >= particles)
            return;
        const Vector3<float>& p = springs.getParticlePosition(particle);
        x->m_value = p.x;
        y->m_value = p.y;
        z->m_value = p.z;
        x = x->m_next;
        y = y->m_next;
        z = z->m_next;
    }
}

int keyCount(const Reference<Envelope>& envelope)
{
    return envelope != nullptr ? envelope->getNumKeys() : 0;
}
}

SpringSystemWorkItem::SpringSystemWorkItem(const Reference<SpringSystem>& springSystem,
                                           std::vector<SpringAnchor>* anchors)
    : m_springSystem(springSystem), m_anchors(anchors)
{
}

SpringSystemWorkItem::~SpringSystemWorkItem()
{
    m_springSystem = nullptr;
    m_anchors = nullptr;
}

void SpringSystemWorkItem::run()
{
    SpringSystem* springs = m_springSystem.get();
    if (springs == nullptr || m_anchors == nullptr)
        return;
    const int particles = springs->getParticleCount();
    for (const SpringAnchor& anchor : *m_anchors)
    {
        // Each anchor node is updated to this item's time before its world position pins the
        // anchor particle; null nodes and out-of-range particles are skipped.
        Node* node = anchor.node.get();
        if (node == nullptr || anchor.particle < 0 || anchor.particle >= particles)
            continue;
        node->update(m_time);
        springs->setParticlePosition(anchor.particle, node->getTransform().m_worldPosition);
    }
    springs->update(m_delta);
    // Keys are written after the spring step, so they hold the positions that step produced.
    for (const SpringAnchor& anchor : *m_anchors)
        writeChainToKeys(*springs, anchor.envelopes, anchor.particle);
}

TentacleSystemWorkItem::TentacleSystemWorkItem(const Reference<SpringSystem>& springSystem,
                                               std::vector<TentacleAnchor>* anchors)
    : m_springSystem(springSystem), m_anchors(anchors)
{
}

TentacleSystemWorkItem::~TentacleSystemWorkItem()
{
    m_springSystem = nullptr;
    m_anchors = nullptr;
}

void TentacleSystemWorkItem::run()
{
    SpringSystem* springs = m_springSystem.get();
    if (springs == nullptr || m_anchors == nullptr)
        return;
    const int particles = springs->getParticleCount();
    for (const TentacleAnchor& anchor : *m_anchors)
    {
        QV_ASSERT(anchor.nodeCount <= TENTACLE_MAX_NODES);
        // The node count is clipped to the nodes array size of nine.
        int nodeCount = anchor.nodeCount < TENTACLE_MAX_NODES ? anchor.nodeCount : TENTACLE_MAX_NODES;
        // Until m_time passes startTime, startTime itself included, the chain's particles are
        // reset instead of pinned. Node world positions are read as last computed, since this item
        // does not update the nodes.
        if (m_time > anchor.startTime)
        {
            for (int j = 0; j < nodeCount; ++j)
            {
                const Node* node = anchor.nodes[j].get();
                int particle = anchor.nodeParticles[j];
                if (node != nullptr && particle >= 0 && particle < particles)
                    springs->setParticlePosition(particle, node->getTransform().m_worldPosition);
            }
        }
        else
        {
            // keyCount turns a missing channel 0 into a count of 0.
            springs->resetRange(anchor.firstParticle, keyCount(anchor.envelopes[0]));
        }
    }
    springs->update(m_delta);
    for (const TentacleAnchor& anchor : *m_anchors)
        writeChainToKeys(*springs, anchor.envelopes, anchor.firstParticle);
}

ShapeExtrudeWorkItem::ShapeExtrudeWorkItem(const Reference<ShapeExtrude>& shapeExtrude) : m_shapeExtrude(shapeExtrude)
{
}

ShapeExtrudeWorkItem::~ShapeExtrudeWorkItem()
{
    m_shapeExtrude = nullptr;
}

void ShapeExtrudeWorkItem::run()
{
    if (m_shapeExtrude != nullptr)
        m_shapeExtrude->update(m_time);
}

SceneWorkItem::SceneWorkItem(const Reference<Scene>& scene) : m_scene(scene) {}

SceneWorkItem::~SceneWorkItem()
{
    m_scene = nullptr;
}

void SceneWorkItem::run()
{
    if (m_scene != nullptr)
        m_scene->update(m_time);
}

// Every item of the chain gets the same time and delta before the head is queued by raw pointer,
// so no temporary reference is made. The caller must keep its reference to the head until
// ThreadPool::wait returns.
void queueWorkChain(const Reference<WorkItem>& head, float time, float delta)
{
    for (WorkItem* item = head.get(); item != nullptr; item = item->getNextInChain().get())
        item->setTime(time, delta);
    ThreadPool::addWorkItem(head.get());
}
