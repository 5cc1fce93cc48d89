// The fighter's tentacles and blaster paths: the collector of their nodes
// while the fighter's chain loads, the shared extrusion of all their tubes,
// the spring system of the tentacles with its collision rule, and the
// warm-up that lets them hang before the first frame.
#include "preparetofight/preparetofight.h"

#include "internal/envelopeshapefunctor.h"
#include "shapeextrude.h"
#include "springsystem.h"

#include "core/logger.h"
#include "math/envelope.h"
#include "math/envelopekey.h"
#include "math/vector2.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

#include <cmath>

namespace
{
const float TWO_PI = 6.2831855f;
const unsigned TENTACLE_SEGMENTS = 8;
const float TENTACLE_START = 132.0f;
const float TENTACLE_STOP = 140.0f;
const float TENTACLE_SCALE = 0.35f;
const float EDGE_LENGTH = 0.5f;
const float WARM_UP_SPACING = 0.525f;
const int WARM_UP_STEPS = 64;

// The small round outline of every tentacle, blaster and strand: eight points
// whose first and last coincide, normals of length sqrt(2).
void addRoundOutline(ShapeExtrude& extrude)
{
    extrude.beginShape();
    for (int i = 0; i < 8; ++i)
    {
        float theta = float(7 - i) / 7.0f * TWO_PI;
        Vector2<float> n(std::cos(theta) + std::sin(theta), std::cos(theta) - std::sin(theta));
        extrude.addPointToShape(n * 0.025f, n);
    }
    extrude.endShape();
}

// Whether a path of the shared extrusion gets the two rings a sweep needs.
bool isLongEnough(float start, float stop)
{
    return std::floor(float(TENTACLE_SEGMENTS) * (stop - start)) >= 2.0f;
}
}

SpringAnchorCollector::SpringAnchorCollector(std::vector<Reference<Node>>* springNodes,
                                             std::vector<Reference<Node>>* meshNodes)
    : m_springNodes(springNodes), m_meshNodes(meshNodes)
{
}

SpringAnchorCollector::~SpringAnchorCollector() {}

void SpringAnchorCollector::operator()(Reference<Node>& node, const LightwaveSceneLoader::Node& record)
{
    if (record.kind == LightwaveSceneLoader::NK_NULL_OBJECT && record.name == "SpringNode")
    {
        if (m_springNodes != nullptr)
            m_springNodes->push_back(node);
    }
    else if (record.kind == LightwaveSceneLoader::NK_OBJECT_LAYER && (record.layer == 8 || record.layer == 10))
    {
        if (m_meshNodes != nullptr)
            m_meshNodes->push_back(node);
    }
}

PrepareToFightSpringPhysicsFunc::PrepareToFightSpringPhysicsFunc() : m_groundPlane(0.0f, 1.0f, 0.0f, -0.75f)
{
    m_slopePlane.setFromPoints(Vector3<float>(-2.2f, 14.4f, -4.15f), Vector3<float>(2.2f, 14.4f, -4.15f),
                               Vector3<float>(2.2f, 0.4f, -20.3f));
}

bool PrepareToFightSpringPhysicsFunc::evaluate(const Vector3<float>& /*previous*/, Vector3<float>& position)
{
    for (const Plane<float>* plane : {&m_groundPlane, &m_slopePlane})
    {
        float d = distance(*plane, position);
        if (d < 0.0f)
            position = projectPoint(*plane, d, position);
    }
    return false;
}

bool PrepareToFight::setupTentacles(int firstBlasterItem, int endBlasterItem,
                                    const std::vector<Reference<Node>>& springNodes, LightwaveSceneLoader& loader,
                                    Reference<ShapeExtrude>& extrude, Reference<SpringSystem>& springs,
                                    std::vector<SpringAnchor>& anchors)
{
    extrude = new ShapeExtrude();
    extrude->setTextureScale(1.0f, 4.0f);
    extrude->setCapTextureScale(1.0f, 1.0f);
    extrude->setSegments(TENTACLE_SEGMENTS);
    addRoundOutline(*extrude);

    // The blaster paths, each with its own copy of the outline. A path the
    // sweep could not cover (no keys, or too short for two rings) is left out
    // with its particles, and the rest still play.
    const std::vector<LightwaveSceneLoader::Node>& items = loader.getNodes();
    m_particleBlasters.clear();
    for (int d = firstBlasterItem; d < endBlasterItem; ++d)
    {
        if (d < 0 || d >= int(items.size()))
        {
            Logger::getInstance()->logf("PrepareToFight::setupTentacles() scene has no item %d for a blaster path", d);
            continue;
        }
        const LightwaveSceneLoader::Node& record = items[d];
        const Reference<Envelope>& x = record.channels[0];
        bool complete = true;
        for (int c = 0; c < 7; ++c)
            complete = complete && record.channels[c] != nullptr;
        if (!complete || x->getNumKeys() < 2)
        {
            Logger::getInstance()->logf("PrepareToFight::setupTentacles() blaster item %d has no path keys; left out", d);
            continue;
        }
        float start = x->getStartTime(), stop = x->getEndTime();
        if (!isLongEnough(start, stop))
        {
            Logger::getInstance()->logf(
                "PrepareToFight::setupTentacles() blaster item %d is too short to sweep (%g to %g); left out", d, start,
                stop);
            continue;
        }
        if (extrude->getPathCount() > 0)
            extrude->copyShape(0);
        extrude->attachExtrudeFunction(new EnvelopeShapeFunctor(record.channels, 1.0f), start, stop);
        ParticleBlaster blaster;
        for (int c = 0; c < 3; ++c)
            blaster.pathEnvelopes[c] = record.channels[c];
        blaster.start = start;
        blaster.stop = stop;
        blaster.launchOffset = -0.5f;
        blaster.tailValue = 1.0f / 12.0f;
        blaster.noiseRadius = 1.0f;
        blaster.particleCount = BLASTER_PARTICLES;
        m_particleBlasters.push_back(blaster);
    }

    springs = new SpringSystem();
    springs->setForceFunc(new DefaultSpringForceFunc(Vector3<float>(0.0f, -1.15f, -0.25f)));
    springs->setConstraintFunc(new DefaultSpringConstraintFunc());
    springs->setPhysicsFunc(new PrepareToFightSpringPhysicsFunc());
    const int n = int(springNodes.size());
    springs->initiate(TENTACLE_PARTICLES * n, TENTACLE_PARTICLES * n);

    anchors.clear();
    for (int i = 0; i < n; ++i)
    {
        SpringAnchor anchor;
        anchor.node = springNodes[i];
        anchor.particle = TENTACLE_PARTICLES * i;
        for (int c = 0; c < 3; ++c)
        {
            anchor.envelopes[c] = new Envelope();
            for (int k = 0; k < TENTACLE_PARTICLES; ++k)
            {
                float t = TENTACLE_START + float(k) / float(TENTACLE_PARTICLES - 1) * (TENTACLE_STOP - TENTACLE_START);
                anchor.envelopes[c]->addKey(EnvelopeKey::createTCB(0.0f, t, 0.0f, 0.0f, 0.0f));
            }
        }
        anchor.envelopes[6] = new Envelope();
        anchor.envelopes[6]->addKey(EnvelopeKey::createLinear(TENTACLE_SCALE, 0.0f));
        for (int k = 0; k < TENTACLE_PARTICLES; ++k)
        {
            Vector3<float> p(anchor.envelopes[0]->evaluate(0.0f), anchor.envelopes[1]->evaluate(0.0f),
                             anchor.envelopes[2]->evaluate(0.0f));
            springs->addParticle(p, k == 0);
            if (k >= 1)
                springs->addEdge(TENTACLE_PARTICLES * i + k - 1, TENTACLE_PARTICLES * i + k, EDGE_LENGTH);
        }
        anchors.push_back(anchor);
        // The path functor reads channels 0, 1, 2 and 6; the empty ones stand
        // in for the rotations, which an unoriented sweep never evaluates.
        Reference<Envelope> channels[ANCHOR_CHANNEL_COUNT];
        for (int c = 0; c < ANCHOR_CHANNEL_COUNT; ++c)
            channels[c] = anchor.envelopes[c] != nullptr ? anchor.envelopes[c] : Reference<Envelope>(new Envelope());
        if (extrude->getPathCount() > 0)
            extrude->copyShape(0);
        extrude->attachExtrudeFunction(new EnvelopeShapeFunctor(channels, 1.0f), TENTACLE_START, TENTACLE_STOP);
    }
    return true;
}

void PrepareToFight::warmUpTentacles(const Reference<Scene>& scene)
{
    if (scene != nullptr)
        scene->update(TENTACLE_START);
    if (m_tentacleSprings == nullptr)
        return;
    for (size_t i = 0; i < m_tentacleAnchors.size(); ++i)
    {
        const Node* node = m_tentacleAnchors[i].node.get();
        Vector3<float> p = node != nullptr ? node->getTransform().m_worldPosition : Vector3<float>(0.0f, 0.0f, 0.0f);
        for (int j = 0; j < TENTACLE_PARTICLES; ++j)
        {
            m_tentacleSprings->setParticlePosition(TENTACLE_PARTICLES * int(i) + j, p);
            p.z -= WARM_UP_SPACING;
        }
    }
    for (int step = 0; step < WARM_UP_STEPS; ++step)
        m_tentacleSprings->update(1.0f / 30.0f);
}
