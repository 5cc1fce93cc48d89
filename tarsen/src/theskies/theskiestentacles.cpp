// The tentacles: chains of scene items below the tentacle root item, each
// turned into a run of spring particles pinned at the items, swept into a thin
// seven-sided tube every frame.
#include "theskies/theskies.h"

#include "sweeps/envelopeshapefunctor.h"
#include "lightwavesceneloader.h"
#include "shapeextrude.h"
#include "springsystem.h"

#include "core/logger.h"
#include "math/envelope.h"
#include "math/envelopekey.h"
#include "scenegraph/group.h"
#include "scenegraph/nodeutils.h"
#include "scenegraph/scene.h"

#include <cmath>

namespace
{
const float TWO_PI = 6.2831855f;
const int TENTACLE_SEGMENTS = 8;
// Each gap between neighbouring nodes holds PARTICLE_STEP - 1 free particles, so n nodes give 4 *
// (n - 1) + 1 particles.
const int PARTICLE_STEP = 4;

// Items of the chain that starts below item: its first child, the first
// child of that, and so on.
int countChain(const LightwaveSceneLoader::Node& item)
{
    // Only items below item count, not item itself, so a childless item gives 0.
    int n = 0;
    for (const LightwaveSceneLoader::Node* link = item.firstChild; link != nullptr; link = link->firstChild)
        ++n;
    return n;
}

// A record passed to the transform set-up needs its position and rotation channels.
bool hasMotionChannels(const LightwaveSceneLoader::Node& item)
{
    // Channels 0 to 5, the position and rotation channels in the loader's order, must all be
    // present.
    for (int c = 0; c < 6; ++c)
        if (item.channels[c] == nullptr)
            return false;
    return true;
}
}

// Builds the tube shape, the node rig under the root item and one spring chain per usable child.
// It returns false only when the root item is missing or lacks its channels.
bool TheSkies::setupTentacles(Reference<Node>& parent, LightwaveSceneLoader& loader)
{
    Logger* logger = Logger::getInstance();
    m_tentacleExtrude = new ShapeExtrude();
    m_tentacleExtrude->setTextureScale(1.0f, 4.0f);
    m_tentacleExtrude->setCapTextureScale(1.0f, 1.0f);
    m_tentacleExtrude->setSegments(TENTACLE_SEGMENTS);
    m_tentacleExtrude->beginShape();
    for (int i = 0; i < 8; ++i)
    {
        // Angles run from 2π down to 0, so the first and last of the eight points coincide and
        // close a seven-sided outline.
        float a = float(7 - i) / 7.0f * TWO_PI;
        // This vector has length √2 at every angle, so after the 0.125 scale each point lies about
        // 0.177 from the axis. The unscaled vector is the second argument.
        Vector2<float> v(std::cos(a) + std::sin(a), std::cos(a) - std::sin(a));
        m_tentacleExtrude->addPointToShape(v * 0.125f, v);
    }
    m_tentacleExtrude->endShape();
    m_tentacleAnchors.clear();

    const std::vector<LightwaveSceneLoader::Node>& items = loader.getNodes();
    if (items.size() <= size_t(TENTACLE_ROOT_ITEM) || !hasMotionChannels(items[TENTACLE_ROOT_ITEM]))
    {
        logger->logf("TheSkies::setupTentacles() needs a tentacle root item %d with its channels; the scene has %d items",
                     int(TENTACLE_ROOT_ITEM), int(items.size()));
        return false;
    }
    const LightwaveSceneLoader::Node& rootItem = items[TENTACLE_ROOT_ITEM];
    Reference<Node> root(new Group());
    root->setPassMask(2);
    loader.setupNodeTransformControllers(root, rootItem, true);
    NodeConnector::insertChild(parent, root);
    root->getTransform().m_scale = Vector3<float>(0.5f, 0.5f, 0.5f);
    root->getTransform().m_flags |= TF_SCALE;

    int total = 0;
    int tentacle = 0;
    for (const LightwaveSceneLoader::Node* child = rootItem.firstChild; child != nullptr;
         child = child->nextSibling, ++tentacle)
    {
        // n counts the items below this child; the child itself only starts the chain and gets no
        // node.
        int n = countChain(*child);
        bool channels = true;
        for (const LightwaveSceneLoader::Node* link = child->firstChild; link != nullptr; link = link->firstChild)
            channels = channels && hasMotionChannels(*link);
        if (n < MIN_TENTACLE_NODES || n > MAX_TENTACLE_NODES || !channels)
        {
            logger->logf("TheSkies::setupTentacles() tentacle %d (item %s) has %d items%s; %d to %d are needed: left out",
                         tentacle, child->name.c_str(), n, channels ? "" : " without their channels",
                         int(MIN_TENTACLE_NODES), int(MAX_TENTACLE_NODES));
            continue;
        }

        Reference<Node> group(new Group());
        NodeConnector::insertChildSibling(root, group, true);
        TentacleAnchor anchor;
        anchor.firstParticle = total;
        anchor.particleStep = PARTICLE_STEP;
        anchor.startTime = TENTACLE_START;
        anchor.endTime = TENTACLE_END;
        anchor.nodeCount = n;
        Reference<Node> previous = group;
        int j = 0;
        // Each link's group is nested under the previous one, so a link's world position includes
        // every link above it.
        for (const LightwaveSceneLoader::Node* link = child->firstChild; link != nullptr; link = link->firstChild, ++j)
        {
            Reference<Node> node(new Group());
            loader.setupNodeTransformControllers(node, *link, true);
            NodeConnector::insertChild(previous, node);
            anchor.nodes[j] = node;
            // These indices are provisional; the loop after the spring system is created
            // overwrites them with what addParticle returns.
            anchor.nodeParticles[j] = total + PARTICLE_STEP * j;
            previous = node;
        }

        // One particle per key: with n = 5 nodes, k = 4 * 4 + 1 = 17.
        const int k = PARTICLE_STEP * (n - 1) + 1;
        for (int c = 0; c < 3; ++c)
        {
            anchor.envelopes[c] = new Envelope();
            // Channels 0 to 2 get k zero-valued keys spread evenly over the tentacle's time span,
            // 16 equal gaps for k = 17. The spring work item rewrites only their values.
            for (int i = 0; i < k; ++i)
                anchor.envelopes[c]->addKey(EnvelopeKey::createTCB(
                    0.0f, TENTACLE_START + float(i) * (TENTACLE_END - TENTACLE_START) / float(k - 1), 0.0f, 0.0f, 0.0f));
        }
        anchor.envelopes[6] = new Envelope();
        anchor.envelopes[6]->addKey(EnvelopeKey::createStepped(1.0f, 0.0f));
        total += k;
        m_tentacleAnchors.push_back(anchor);

        // The sweep is unoriented: the angle curves are never read, but the
        // functor takes curves, not gaps.
        Reference<Envelope> path[EnvelopeShapeFunctor::ESF_ENVELOPE_COUNT] = {
            anchor.envelopes[0], anchor.envelopes[1], anchor.envelopes[2], new Envelope(),
            new Envelope(),      new Envelope(),      anchor.envelopes[6]};
        // Once a path exists, shape 0 is copied for the new path; the first tentacle uses the
        // shape built above.
        if (m_tentacleExtrude->getPathCount() > 0)
            m_tentacleExtrude->copyShape(0);
        m_tentacleExtrude->attachExtrudeFunction(new EnvelopeShapeFunctor(path, 0.25f), TENTACLE_START, TENTACLE_END);
    }
    if (m_tentacleAnchors.empty())
        logger->log("TheSkies::setupTentacles() found no tentacle to hang: no tentacles");

    m_tentacleSprings = new SpringSystem();
    m_tentacleSprings->setForceFunc(new DefaultSpringForceFunc(Vector3<float>(0.0f, -0.15f, 0.25f)));
    m_tentacleSprings->setConstraintFunc(new DefaultSpringConstraintFunc());
    m_tentacleSprings->setPhysicsFunc(new TheSkiesTentaclesSpringPhysicsFunc());
    m_tentacleSprings->initiate(total, total);
    // Particles are added in anchor order: the node's particle flagged true, then three flagged
    // false, none after the last node. Each anchor so gets k consecutive particles; for n = 3 the
    // node particles land at 0, 4 and 8.
    for (TentacleAnchor& anchor : m_tentacleAnchors)
    {
        for (int j = 0; j < anchor.nodeCount; ++j)
        {
            const Vector3<float>& position = anchor.nodes[j]->getTransform().m_worldPosition;
            anchor.nodeParticles[j] = m_tentacleSprings->addParticle(position, true);
            if (j < anchor.nodeCount - 1)
                for (int p = 1; p < PARTICLE_STEP; ++p)
                    m_tentacleSprings->addParticle(position, false);
        }
    }
    return true;
}

void TheSkies::warmUpTentacles(Reference<Scene>& scene)
{
    // Updating the scene at PART_START gives the nodes the world positions read below.
    if (scene != nullptr)
        scene->update(PART_START);
    // setupTentacles creates the spring system only after its root item checks pass.
    if (m_tentacleSprings == nullptr)
        return;
    SpringSystem& springs = *m_tentacleSprings;
    for (const TentacleAnchor& anchor : m_tentacleAnchors)
    {
        const int n = anchor.nodeCount;
        for (int j = 0; j < n; ++j)
            springs.setParticlePosition(anchor.nodeParticles[j], anchor.nodes[j]->getTransform().m_worldPosition);
        // Free particles are spread on the straight line between their two node particles: for a =
        // 4 and b = 8, particle 5 sits a quarter of the way.
        for (int j = 0; j + 1 < n; ++j)
        {
            int a = anchor.nodeParticles[j], b = anchor.nodeParticles[j + 1];
            Vector3<float> pa = springs.getParticlePosition(a), pb = springs.getParticlePosition(b);
            for (int p = a + 1; p < b; ++p)
                springs.setParticlePosition(p, lerp(pa, pb, float(p - a) / float(b - a)));
        }
        // Edges join consecutive particles of this anchor only, so none crosses between tentacles.
        // Each rest length is 1.1 times the current gap, leaving the chain slightly slack.
        for (int p = anchor.nodeParticles[0] + 1; p <= anchor.nodeParticles[n - 1]; ++p)
        {
            float gap = (springs.getParticlePosition(p) - springs.getParticlePosition(p - 1)).length();
            springs.addEdge(p - 1, p, 1.1f * gap);
        }
    }
    // 64 steps of 1/30, about 2.13 time units in all, let the chains settle before the first
    // frame.
    for (int i = 0; i < 64; ++i)
        springs.update(1.0f / 30.0f);
}
