// The sentinel's sixteen tentacles: spring chains hanging from nodes that
// follow the sentinel, and the tubes swept along them.
#include "thesentinel/sentineltentacles.h"

#include "thesentinel/thesentinel.h"

#include "envelopecontrollers.h"
#include "sweeps/envelopeshapefunctor.h"
#include "shapeextrude.h"
#include "rend/framebuffer.h"
#include "springsystem.h"

#include "core/logger.h"
#include "math/envelope.h"
#include "math/envelopekey.h"
#include "math/gradientnoise.h"
#include "math/randomgenerator.h"
#include "math/vector2.h"
#include "scenegraph/group.h"
#include "scenegraph/transform.h"

#include <cmath>

namespace
{
// The distance a particle is set beyond a plane it crossed; dividing it by the normal's length
// keeps it 0.05 whatever the normal's scale.
const float PUSH_OUT = 0.05f;
// Each outline vector n has length sqrt(2), since (c + s)^2 + (c - s)^2 = 2, so the outline points
// lie about 0.0354 from the axis.
const float TENTACLE_RADIUS = 0.025f;
// The angle runs from 2 pi down to 0 in steps of 2 pi / 7, so the first and last of the eight
// points coincide.
const int OUTLINE_POINTS = 8;
// Both the sweep window and the span the eight keys of each tentacle cover: key j sits at
// START_BEAT + j * 4 / 7.
const float SWEEP_BEATS = 4.0f;
// Each anchor stays active from beat 292 to 392, past the part's STOP_BEAT of 360.
const float ANCHOR_BEATS = 100.0f;
// 256 steps of 1/30 make about 8.5 seconds of simulation before the first frame.
const int WARM_UP_STEPS = 256;
}

SentinelSpringForceFunc::SentinelSpringForceFunc() {}

Vector3<float> SentinelSpringForceFunc::evaluate(const Vector3<float>& position)
{
    // The noise is sampled on the position scaled by 0.1 and sheared: (10, 0, 2) gives s = (1, 0,
    // 0.2), then s.y = 0 + 1 * 0.2 * 0.5 = 0.1. The sine and cosine terms use the unscaled x.
    Vector3<float> s = position * 0.1f;
    s.y = s.y + s.x * s.z * 0.5f;
    return Vector3<float>(GradientNoise::noise2D(s.x, s.y) * 0.2f + 0.75f,
                          GradientNoise::noise1D(s.y) * 0.2f + std::sin(position.x) * 0.1f,
                          GradientNoise::noise2D(s.z, s.y) * 0.2f + std::cos(position.x) * 0.1f);
}

SentinelSpringPhysicsFunc::SentinelSpringPhysicsFunc()
{
    m_planes[0].set(0.0f, 1.0f, 0.0f, 2.0f);
    m_planes[1].set(0.0f, -1.0f, 0.0f, 2.0f);
    m_planes[2].set(0.0f, 0.0f, 1.0f, 2.0f);
    m_planes[3].set(0.0f, 0.0f, -1.0f, 2.0f);
}

bool SentinelSpringPhysicsFunc::evaluate(const Vector3<float>& /*previous*/, Vector3<float>& position)
{
    int corrections = 0;
    for (const Plane<float>& plane : m_planes)
    {
        float d = distance(plane, position);
        // Written as !(d < 0) so that a NaN distance also counts as inside and is left alone.
        if (!(d < 0.0f))
            continue;
        // Back to the foot on the plane, then a little past it along the
        // plane's normal (the direction from the point to its foot).
        Vector3<float> normal(plane.a, plane.b, plane.c);
        position = projectPoint(plane, d, position) + normal * (PUSH_OUT / normal.length());
        if (++corrections == 2)
            break;
    }
    // The result is false even when the position was moved.
    return false;
}

bool TheSentinel::setupTentacles(LightwaveSceneLoader& /*loader*/, const LightwaveSceneLoader::Node& item)
{
    // All three channels are evaluated at START_BEAT and cloned for every anchor, so each needs at
    // least one key.
    for (int c = 0; c < 3; ++c)
        if (item.channels[c] == nullptr || item.channels[c]->getNumKeys() < 1)
        {
            Logger::getInstance()->logf("TheSentinel::setupTentacles() the sentinel's position channel %d is empty", c);
            return false;
        }
    // Fixed seed: every run draws the same four values per tentacle, in the order y offset, z
    // offset, phase, frequency.
    RandomGenerator rng(0xDEADBEEFu);

    m_tentacleSprings = new SpringSystem();
    // Room for 16 * 8 = 128 particles, eight per tentacle, in tentacle order.
    m_tentacleSprings->initiate(TENTACLE_COUNT * TENTACLE_PARTICLES, 256);
    m_tentacleSprings->setForceFunc(new SentinelSpringForceFunc());
    m_tentacleSprings->setConstraintFunc(new DefaultSpringConstraintFunc());
    m_tentacleSprings->setPhysicsFunc(new SentinelSpringPhysicsFunc());

    m_tentacleExtrude = new ShapeExtrude();
    m_tentacleExtrude->setTextureScale(1.0f, 4.0f);
    m_tentacleExtrude->setCapTextureScale(1.0f, 1.0f);
    m_tentacleExtrude->setSegments(16);

    // An octagon; its first and last points meet, so the texture wraps once round.
    m_tentacleExtrude->beginShape();
    for (int i = 0; i < OUTLINE_POINTS; ++i)
    {
        float a = float(OUTLINE_POINTS - 1 - i) / float(OUTLINE_POINTS - 1) * 6.2831855f;
        Vector2<float> n(std::cos(a) + std::sin(a), std::cos(a) - std::sin(a));
        m_tentacleExtrude->addPointToShape(n * TENTACLE_RADIUS, n);
    }
    m_tentacleExtrude->endShape();

    // With START_BEAT 292 the sweep runs from 292 to 296.
    const float start = START_BEAT, end = start + SWEEP_BEATS, duration = SWEEP_BEATS;
    const Vector3<float> base(item.channels[0]->evaluate(start), item.channels[1]->evaluate(start),
                              item.channels[2]->evaluate(start));
    m_tentacleAnchors.clear();
    m_tentacleAnchors.reserve(TENTACLE_COUNT);
    for (int t = 0; t < TENTACLE_COUNT; ++t)
    {
        TentacleAnchor a;
        a.nodeCount = 1;
        a.particleStep = TENTACLE_PARTICLES;
        a.startTime = start;
        a.endTime = start + ANCHOR_BEATS;
        for (int c = 0; c < 3; ++c)
            a.envelopes[c] = new Envelope();
        // Not swept with an orientation: empty curves, never evaluated.
        for (int c = 3; c < 6; ++c)
            a.envelopes[c] = new Envelope();
        // Channel 6 of the shape functor: 0.5 at 292, up to 1 by 292.25, held until 295.5, down to
        // 0.25 at 296.
        a.envelopes[6] = new Envelope();
        a.envelopes[6]->addKey(EnvelopeKey::createLinear(0.5f, start));
        a.envelopes[6]->addKey(EnvelopeKey::createLinear(1.0f, start + 0.25f));
        a.envelopes[6]->addKey(EnvelopeKey::createLinear(1.0f, end - 0.5f));
        a.envelopes[6]->addKey(EnvelopeKey::createLinear(0.25f, end));

        Vector3<float> off(0.5f, 0.0f, 0.0f);
        off.y = rng.nextFloat() * 0.3f;
        off.z = rng.nextFloat() * 0.5f;

        // The node the chain hangs from: the sentinel's path, offset.
        Reference<Envelope> path[3];
        const float offsets[3] = {off.x, off.y, off.z};
        for (int c = 0; c < 3; ++c)
        {
            // Each clone gets every key shifted by the offset, so the anchor follows the
            // sentinel's path at a fixed distance while the item's own channels stay unchanged.
            path[c] = item.channels[c]->clone();
            for (EnvelopeKey* key = path[c]->getFirstKey(); key != nullptr; key = key->m_next)
                key->m_value += offsets[c];
        }
        Reference<Node> node(new Group());
        // This node is not in the scene graph; onUpdate updates it each frame itself.
        node->getTransform().m_flags = TF_TRANSLATION | TF_ANIMATED;
        node->addController(Reference<Controller>(new PositionController(path)));
        a.nodes[0] = node;

        Vector3<float> p = base + off;
        float phase = rng.nextFloat() * 3.1415927f;
        float frequency = rng.nextFloat() + 2.0f;
        // The first eight tentacles sway five times wider and are swept with 3.0 in place of 2.0.
        float amplitude = t < 8 ? 1.0f : 0.2f;
        int first = 0;
        for (int j = 0; j < TENTACLE_PARTICLES; ++j)
        {
            // j = 0 gives 292 and j = 7 gives 296.
            float kt = float(j) / float(TENTACLE_PARTICLES - 1) * duration + start;
            // Keys take p before it is advanced, so key j and particle j share the same point.
            a.envelopes[0]->addKey(EnvelopeKey::createTCB(p.x, kt, 0.0f, 0.0f, 0.0f));
            a.envelopes[1]->addKey(EnvelopeKey::createTCB(p.y, kt, 0.0f, 0.0f, 0.0f));
            a.envelopes[2]->addKey(EnvelopeKey::createTCB(p.z, kt, 0.0f, 0.0f, 0.0f));
            if (j == 0)
            {
                first = m_tentacleSprings->addParticle(p, true);
                a.firstParticle = first;
                a.nodeParticles[0] = first;
            }
            else
            {
                m_tentacleSprings->addParticle(p, false);
                // Every particle links to the one before it and, from the third on, to the one two
                // back: 7 + 6 = 13 edges per chain.
                m_tentacleSprings->addEdge(first + j - 1, first + j, 1.0f);
                if (j > 1)
                    m_tentacleSprings->addEdge(first + j - 2, first + j, 2.0f);
            }
            // The next point lies one unit further along x, with y and z on a circle of radius
            // amplitude taken at this key's time.
            p.x = p.x + 1.0f;
            p.y = base.y + off.y + amplitude * std::sin((kt - start) * frequency + phase);
            p.z = base.z + off.z + amplitude * std::cos((kt - start) * frequency + phase);
        }
        m_tentacleAnchors.push_back(a);

        // The functor is attached for beats 292 to 296; each tentacle but the last copies shape 0
        // so the next one has an outline of its own.
        m_tentacleExtrude->attachExtrudeFunction(new EnvelopeShapeFunctor(a.envelopes, t < 8 ? 3.0f : 2.0f), start, end);
        if (t < TENTACLE_COUNT - 1)
            m_tentacleExtrude->copyShape(0);
    }

    // Let the chains settle, then make the settled pose their rest.
    for (int i = 0; i < WARM_UP_STEPS; ++i)
        m_tentacleSprings->update(0.033333335f);
    for (int i = 0; i < m_tentacleSprings->getParticleCount(); ++i)
    {
        Vector3<float> settled = m_tentacleSprings->getParticlePosition(i);
        m_tentacleSprings->setParticlePosition(i, settled);
    }
    return true;
}
