/*
 * Implements the tentacle spring item. The constructor only stores the spring system and two
 * borrowed vector pointers. takePins fills the pin list on the main thread. run, on a pool thread,
 * moves each anchor's first particle to its pin, steps the springs by m_delta, then copies runs of
 * consecutive particle positions into the anchors' x, y and z envelope key lists. Because the
 * anchors and pins are read through pointers, both vectors must stay in place and unchanged until
 * run returns.
 */
#include "preparetofight/pinnedspringworkitem.h"

#include "core/assert.h"
#include "math/envelope.h"
#include "math/envelopekey.h"

PinnedSpringWorkItem::PinnedSpringWorkItem(const Reference<SpringSystem>& springSystem,
                                           const std::vector<SpringAnchor>* anchors,
                                           const std::vector<Vector3<float>>* pins)
    : m_springSystem(springSystem), m_anchors(anchors), m_pins(pins)
{
}

PinnedSpringWorkItem::~PinnedSpringWorkItem()
{
    // Drops the system reference and clears the borrowed pointers; neither vector is freed here,
    // since both belong to the caller.
    m_springSystem = nullptr;
    m_anchors = nullptr;
    m_pins = nullptr;
}

void PinnedSpringWorkItem::takePins(const std::vector<SpringAnchor>& anchors, std::vector<Vector3<float>>& pins)
{
    pins.resize(anchors.size());
    for (size_t i = 0; i < anchors.size(); ++i)
    {
        const Node* node = anchors[i].node.get();
        // An anchor with no node is pinned at the origin, so pin i still lines up with anchor i.
        pins[i] = node != nullptr ? node->getTransform().m_worldPosition : Vector3<float>(0.0f, 0.0f, 0.0f);
    }
}

void PinnedSpringWorkItem::run()
{
    SpringSystem* springs = m_springSystem.get();
    if (springs == nullptr || m_anchors == nullptr || m_pins == nullptr)
        return;
    QV_ASSERT(m_pins->size() == m_anchors->size());
    // Taking the shorter length keeps release builds, where the assert is gone, from reading past
    // either list.
    const size_t pinned = std::min(m_pins->size(), m_anchors->size());
    const int particles = springs->getParticleCount();
    for (size_t i = 0; i < pinned; ++i)
    {
        int particle = (*m_anchors)[i].particle;
        // An anchor whose particle index lies outside the system is not pinned, but its chain
        // below is still written if its index is valid.
        if (particle >= 0 && particle < particles)
            springs->setParticlePosition(particle, (*m_pins)[i]);
    }
    springs->update(m_delta);
    for (const SpringAnchor& anchor : *m_anchors)
    {
        Envelope* channels[3] = {anchor.envelopes[0].get(), anchor.envelopes[1].get(), anchor.envelopes[2].get()};
        if (channels[0] == nullptr || channels[1] == nullptr || channels[2] == nullptr)
            continue;
        EnvelopeKey* x = channels[0]->getFirstKey();
        EnvelopeKey* y = channels[1]->getFirstKey();
        EnvelopeKey* z = channels[2]->getFirstKey();
        // The three key lists are walked in step: key k takes particle anchor.particle + k. The
        // walk stops at the shortest list or the last particle, so an anchor at particle 16 with
        // 16 keys writes particles 16 to 31.
        for (int particle = anchor.particle; x != nullptr && y != nullptr && z != nullptr; ++particle)
        {
            if (particle < 0 || particle >= particles)
                break;
            const Vector3<float>& p = springs->getParticlePosition(particle);
            x->m_value = p.x;
            y->m_value = p.y;
            z->m_value = p.z;
            x = x->m_next;
            y = y->m_next;
            z = z->m_next;
        }
    }
}
