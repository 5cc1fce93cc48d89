// The gun's tentacles: sixteen spring chains that grow downward from the
// sentinel at random slants, wobbling round their own path, pulled by a
// drifting force field, and swept into tubes every frame.
#include "thegun.h"
#include "thegunsprings.h"

#include "envelopecontrollers.h"
#include "sweeps/envelopeshapefunctor.h"
#include "lightwavesceneloader.h"
#include "shapeextrude.h"
#include "springsystem.h"

#include "core/logger.h"
#include "math/envelope.h"
#include "math/envelopekey.h"
#include "math/gradientnoise.h"
#include "math/randomgenerator.h"
#include "scenegraph/group.h"

#include <cmath>

namespace
{
const float PI = 3.1415927f;
const float TWO_PI = 6.2831855f;
const int MAX_PARTICLES = 128;
const int MAX_EDGES = 288;
// Edges rest at this many times the distance of their ends as grown.
const float EDGE_SLACK = -1.1f;
const int WARM_UP_STEPS = 64;
const float WARM_UP_STEP = 1.0f / 30.0f;
const int OUTLINE_POINTS = 8;

// A copy of the curve with offset added to every key's value.
Reference<Envelope> offsetClone(const Reference<Envelope>& curve, float offset)
{
    Reference<Envelope> copy(curve->clone());
    for (EnvelopeKey* key = copy->getFirstKey(); key != nullptr; key = key->m_next)
        key->m_value += offset;
    return copy;
}
}

TheGunSpringForceFunc::TheGunSpringForceFunc(const float* time) : m_time(time) {}

Vector3<float> TheGunSpringForceFunc::evaluate(const Vector3<float>& position)
{
    float t = m_time != nullptr ? *m_time : 0.0f;
    Vector3<float> s = position * 0.31f;
    s.y += t * 0.2625f;
    return Vector3<float>(GradientNoise::noise2D(s.x, s.y), GradientNoise::noise1D(s.y) * 0.2f - 0.7f,
                          GradientNoise::noise2D(s.z, s.y));
}

bool TheGun::setupTentacles(LightwaveSceneLoader& /*loader*/, const LightwaveSceneLoader::Node& item)
{
    for (int c = 0; c < 3; ++c)
        if (c >= item.channelCount || item.channels[c] == nullptr || item.channels[c]->getNumKeys() < 1)
        {
            Logger::getInstance()->logf("TheGun::setupTentacles() %s has no position to hang the tentacles from",
                                        item.name.c_str());
            return false;
        }

    RandomGenerator random(0xDEADBEEFu);
    m_tentacleSprings = new SpringSystem();
    m_tentacleSprings->initiate(MAX_PARTICLES, MAX_EDGES);
    m_tentacleSprings->setForceFunc(new TheGunSpringForceFunc(&m_currentTime));
    m_tentacleSprings->setConstraintFunc(new DefaultSpringConstraintFunc());
    m_tentacleSprings->setPhysicsFunc(new TheGunSpringPhysicsFunc(&m_intersectors));

    m_tentacleExtrude = new ShapeExtrude();
    m_tentacleExtrude->setTextureScale(1.0f, 4.0f);
    m_tentacleExtrude->setCapTextureScale(1.0f, 1.0f);
    m_tentacleExtrude->setSegments(16);
    // A rounded outline whose first and last points meet, so the skin's
    // texture runs once round the tube.
    m_tentacleExtrude->beginShape();
    for (int i = 0; i < OUTLINE_POINTS; ++i)
    {
        float a = float(OUTLINE_POINTS - 1 - i) / float(OUTLINE_POINTS - 1) * TWO_PI;
        Vector2<float> n(std::cos(a) + std::sin(a), std::cos(a) - std::sin(a));
        m_tentacleExtrude->addPointToShape(n * 0.025f, n);
    }
    m_tentacleExtrude->endShape();

    const float start = TENTACLE_START, end = TENTACLE_END, duration = end - start;
    const Vector3<float> base(item.channels[0]->evaluate(start), item.channels[1]->evaluate(start),
                              item.channels[2]->evaluate(start));
    m_tentacleAnchors.clear();
    for (int t = 0; t < TENTACLE_COUNT; ++t)
    {
        TentacleAnchor anchor;
        anchor.nodeCount = 1;
        anchor.particleStep = TENTACLE_PARTICLES;
        anchor.startTime = start;
        anchor.endTime = start + 100.0f;
        for (int c = 0; c < 3; ++c)
            anchor.envelopes[c] = new Envelope();
        // The sweep is not oriented: the angle curves stay empty and are never read.
        for (int c = 3; c < 6; ++c)
            anchor.envelopes[c] = new Envelope();
        anchor.envelopes[6] = new Envelope();
        anchor.envelopes[6]->addKey(EnvelopeKey::createLinear(0.5f, start));
        anchor.envelopes[6]->addKey(EnvelopeKey::createLinear(1.0f, start + 0.25f));
        anchor.envelopes[6]->addKey(EnvelopeKey::createLinear(1.0f, end - 0.5f));
        anchor.envelopes[6]->addKey(EnvelopeKey::createLinear(0.25f, end));

        Vector3<float> offset(0.5f, 0.0f, 0.0f);
        offset.y = random.nextFloat() * 0.3f;
        offset.z = random.nextFloat() * 0.5f;
        Vector3<float> direction(0.0f, -1.5f, 0.0f);
        direction.x = random.nextFloat();
        direction.z = random.nextFloat();
        direction.normalize();

        // The node that pins the chain follows the sentinel, offset like the chain's root.
        Reference<Envelope> pinned[3] = {offsetClone(item.channels[0], offset.x),
                                         offsetClone(item.channels[1], offset.y),
                                         offsetClone(item.channels[2], offset.z)};
        Reference<Node> node(new Group());
        node->getTransform().m_flags = TF_TRANSLATION | TF_ANIMATED;
        node->addController(new PositionController(pinned));
        anchor.nodes[0] = node;

        Vector3<float> p = base + offset;
        const float phase = random.nextFloat() * PI;
        const float frequency = random.nextFloat() + 2.0f;
        const float amplitude = (t < 8 ? 1.0f : 0.2f) * 0.25f;
        int first = 0;
        for (int j = 0; j < TENTACLE_PARTICLES; ++j)
        {
            float kt = float(j) / 7.0f * duration + start;
            anchor.envelopes[0]->addKey(EnvelopeKey::createTCB(p.x, kt, 0.0f, 0.0f, 0.0f));
            anchor.envelopes[1]->addKey(EnvelopeKey::createTCB(p.y, kt, 0.0f, 0.0f, 0.0f));
            anchor.envelopes[2]->addKey(EnvelopeKey::createTCB(p.z, kt, 0.0f, 0.0f, 0.0f));
            if (j == 0)
            {
                first = m_tentacleSprings->addParticle(p, true);
                anchor.firstParticle = first;
                anchor.nodeParticles[0] = first;
            }
            else
            {
                m_tentacleSprings->addParticle(p, false);
                m_tentacleSprings->addEdge(first + j - 1, first + j, EDGE_SLACK);
                if (j > 1)
                    m_tentacleSprings->addEdge(first + j - 2, first + j, EDGE_SLACK);
            }
            // Down the slant, with a wobble that adds up along the chain.
            p = p + direction;
            float angle = (kt - start) * frequency + phase;
            p.x += amplitude * std::sin(angle);
            p.z += amplitude * std::cos(angle);
        }
        m_tentacleAnchors.push_back(anchor);

        EnvelopeShapeFunctor* path = EnvelopeShapeFunctor::create(anchor.envelopes, t < 8 ? 3.0f : 2.0f);
        m_tentacleExtrude->attachExtrudeFunction(path, start, end);
        if (t < TENTACLE_COUNT - 1)
            m_tentacleExtrude->copyShape(0);
    }

    // Let the chains fall into the field before the part starts, then make
    // that pose their rest pose.
    m_currentTime = TENTACLE_END;
    for (int i = 0; i < WARM_UP_STEPS; ++i)
    {
        m_tentacleSprings->update(WARM_UP_STEP);
        m_currentTime += WARM_UP_STEP;
    }
    for (int i = 0; i < m_tentacleSprings->getParticleCount(); ++i)
    {
        Vector3<float> settled = m_tentacleSprings->getParticlePosition(i);
        m_tentacleSprings->setParticlePosition(i, settled);
    }
    return true;
}
