// The fighters' collision boxes, the room's shapes, the tube particles'
// collision and the set-up of the fire tubes.
#include "thefight/thefight.h"

#include "sweeps/envelopeshapefunctor.h"
#include "shapeextrude.h"
#include "springsystem.h"

#include "core/assert.h"
#include "core/logger.h"
#include "math/envelope.h"
#include "math/envelopekey.h"
#include "math/matrix4.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

#include <cmath>

namespace
{
// Per layer of the fighter mesh (1 to 12): box centre and half extents in
// the body part's space.
const float FIGHTER_BOX_TABLE[TheFight::FIGHTER_PART_COUNT][6] = {
    {-1.1194f, 2.68417f, 0.0547284f, 0.40499f, 0.0735965f, 0.13966f},
    {-0.489208f, 2.69256f, -0.010233f, 0.309951f, 0.0894294f, 0.0887389f},
    {1.12832f, 2.68215f, 0.0660476f, 0.40499f, 0.0717983f, 0.139049f},
    {0.498123f, 2.69014f, -0.000291452f, 0.309951f, 0.0888982f, 0.0883993f},
    {-0.00488918f, 2.4715f, 0.482502f, 0.290832f, 0.45062f, 1.10358f},
    {3.27826e-06f, 2.05674f, -0.056722f, 0.349127f, 0.390148f, 0.222398f},
    {-0.303377f, 1.46692f, -0.0801269f, 0.120151f, 0.381445f, 0.216034f},
    {-0.269789f, 0.575733f, -0.14684f, 0.067049f, 0.578083f, 0.200912f},
    {0.303384f, 1.46692f, -0.0801269f, 0.120151f, 0.381444f, 0.216034f},
    {0.269796f, 0.575733f, -0.14684f, 0.067049f, 0.578083f, 0.200912f},
    {-0.00289443f, 3.0758f, 0.423769f, 0.0379775f, 0.470741f, 0.686994f},
    {-0.0231327f, 2.65072f, -0.646613f, 0.126508f, 0.13318f, 0.116264f},
};

// Once the shared time passes this beat, evaluate stops testing the target fighter's boxes, so
// tubes thrown later only meet the floor and the room.
const float FIGHTERS_GONE = 524.0f;
// Upper bound on the shapes one evaluate call may push a particle out of. One more hit makes the
// call return false, with the position left where the last push put it.
const int MAX_HITS = 6;

// Pushes the position out past the contact nearest to it.
bool pushOut(const Contacts& contacts, Vector3<float>& position, float distance)
{
    // With one contact the first point is used. With two or more, only the first two are compared
    // and the one nearer the position wins; best starts at 1e10, so the first of them is always
    // taken unless a nearer one follows.
    Vector3<float> c = contacts.points[0];
    if (contacts.count >= 2)
    {
        float best = 1.0e10f;
        c = position;
        for (int k = 0; k < 2; ++k)
        {
            float d = (contacts.points[k] - position).length();
            if (d < best)
            {
                best = d;
                c = contacts.points[k];
            }
        }
    }
    // The new position lies on the far side of the contact, on the line from the old position
    // through it. Example: position (0,0,0), contact (0,1,0) and distance 0.001 give (0,1.001,0).
    Vector3<float> away = c - position;
    float length = away.length();
    // A contact on the position itself gives no direction: the particle
    // stays on the contact.
    if (length > 1.0e-12f)
        position = c + away * (distance / length);
    else
        position = c;
    // The result is always true, and the callers in this file ignore it.
    return true;
}
}

FighterIntersectorsOp::FighterIntersectorsOp(std::vector<Reference<BoxIntersector>>* boxes,
                                             std::vector<Reference<Node>>* nodes)
    : m_boxes(boxes), m_nodes(nodes), m_refused(false)
{
}

FighterIntersectorsOp::~FighterIntersectorsOp() {}

bool FighterIntersectorsOp::getBox(int layer, Vector3<float>& centre, Vector3<float>& halfExtents)
{
    // Layers are 1-based and the table is 0-based: layer 3 reads row 2. Any layer outside 1 to 12
    // yields false and leaves centre and halfExtents untouched.
    if (layer < 1 || layer > TheFight::FIGHTER_PART_COUNT)
        return false;
    const float* entry = FIGHTER_BOX_TABLE[layer - 1];
    centre = Vector3<float>(entry[0], entry[1], entry[2]);
    halfExtents = Vector3<float>(entry[3], entry[4], entry[5]);
    return true;
}

void FighterIntersectorsOp::operator()(Reference<Node>& node, const LightwaveSceneLoader::Node& record)
{
    // Records of any other kind, and an op built with a null vector, are skipped without a log
    // line and without setting the refused flag.
    if (record.kind != LightwaveSceneLoader::NK_OBJECT_LAYER || m_boxes == nullptr || m_nodes == nullptr)
        return;
    Vector3<float> centre, halfExtents;
    if (!getBox(record.layer, centre, halfExtents))
    {
        Logger::getInstance()->logf("FighterIntersectorsOp: %s has layer %d, the fighter's boxes cover layers 1 to %d",
                                    record.name.c_str(), record.layer, int(TheFight::FIGHTER_PART_COUNT));
        // The flag is never cleared, so one bad layer marks the whole load as refused for
        // hasRefused.
        m_refused = true;
        return;
    }
    Reference<BoxIntersector> box(new BoxIntersector());
    box->setCentre(centre);
    box->setHalfExtents(halfExtents);
    // A box and its node are pushed together, so index i in both vectors names the same body part.
    // updateFighterIntersectors pairs them by that index.
    m_boxes->push_back(box);
    m_nodes->push_back(node);
}

void TheFight::setupEnvironmentIntersectors(const LightwaveSceneLoader& loader)
{
    m_environment.clear();
    // Index 0 of the environment is always this horizontal plane (normal +y).
    // TheFightSpringPhysicsFunc::evaluate treats index 0 as the floor, so it must stay first.
    m_environment.push_back(new PlaneIntersector(Plane<float>(0.0f, 1.0f, 0.0f, -0.03125f)));
    const std::vector<LightwaveSceneLoader::Node>& records = loader.getNodes();
    for (const LightwaveSceneLoader::Node& record : records)
    {
        // Only records whose name contains "intersectionbox" become room boxes; every other record
        // is ignored here.
        if (record.name.find("intersectionbox") == std::string::npos)
            continue;
        float values[6];
        // Channels 0 to 2 are read as the centre and 6 to 8 as the half extents, all at time 0.
        // The boxes are therefore static, and each half extent is padded by 0.025 below.
        const int channels[6] = {0, 1, 2, 6, 7, 8};
        bool complete = true;
        for (int k = 0; k < 6; ++k)
        {
            const Reference<Envelope>& channel = record.channels[channels[k]];
            complete = complete && channel != nullptr;
            values[k] = channel != nullptr ? channel->evaluate(0.0f) : 0.0f;
        }
        // A record missing any one of the six curves is logged and left out, rather than built
        // from zeros.
        if (!complete)
        {
            Logger::getInstance()->logf("TheFight::setupEnvironmentIntersectors() %s lacks position or scale curves",
                                        record.name.c_str());
            continue;
        }
        Reference<BoxIntersector> box(new BoxIntersector(
            Vector3<float>(values[0], values[1], values[2]),
            Vector3<float>(values[3] + 0.025f, values[4] + 0.025f, values[5] + 0.025f)));
        // Room boxes stay axis-aligned whatever the record's rotation curves hold.
        box->setAxes(Vector3<float>(1.0f, 0.0f, 0.0f), Vector3<float>(0.0f, 1.0f, 0.0f), Vector3<float>(0.0f, 0.0f, 1.0f));
        m_environment.push_back(Reference<Intersector>(box.get()));
    }
}

void TheFight::updateFighterIntersectors(std::vector<Reference<BoxIntersector>>& fighterIntersectors,
                                         const std::vector<Reference<Node>>& fighterNodes)
{
    // The asserts vanish outside debug builds, so the count is also clamped to the shortest of the
    // three vectors. That keeps a mismatch from reading past any of them.
    QV_ASSERT(!fighterIntersectors.empty());
    QV_ASSERT(fighterIntersectors.size() == fighterNodes.size());
    size_t count = fighterIntersectors.size();
    if (fighterNodes.size() < count)
        count = fighterNodes.size();
    if (m_fighterBoxCentres.size() < count)
        count = m_fighterBoxCentres.size();
    for (size_t i = 0; i < count; ++i)
    {
        // Each box takes its node's world orientation, and its centre is the body part's table
        // centre carried into world space. The node transforms must already be updated for the
        // current time.
        const Matrix4<float>& world = fighterNodes[i]->getTransform().m_worldMatrix;
        fighterIntersectors[i]->setOrientation(world);
        fighterIntersectors[i]->setCentre(transformPoint(world, m_fighterBoxCentres[i]));
    }
}

TheFightSpringPhysicsFunc::TheFightSpringPhysicsFunc(const std::vector<Reference<Intersector>>* environment,
                                                     const std::vector<Reference<BoxIntersector>>* fighterIntersectors,
                                                     const float* time)
    : m_environment(environment), m_fighterIntersectors(fighterIntersectors), m_time(time)
{
}

bool TheFightSpringPhysicsFunc::evaluate(const Vector3<float>& previous, Vector3<float>& position)
{
    QV_ASSERT(m_environment != 0);
    if (m_environment == nullptr || m_environment->empty())
        return false;
    // The time is read through the pointer on every call, so it follows TheFight's m_time without
    // being passed in.
    float t = m_time != nullptr ? *m_time : 0.0f;
    int hits = 0;
    bool onFloor = false;
    // The contacts live on this call's stack: the other tube chain may be
    // querying the same shapes at this moment.
    Contacts contacts;
    // A floor crossing snaps the particle onto the contact point instead of pushing it out. It is
    // counted as the first hit and marks the particle as on the floor.
    if ((*m_environment)[0]->intersect(previous, position, contacts))
    {
        position = contacts.points[0];
        hits = 1;
        onFloor = true;
    }
    // The room's boxes start at index 1. Each one crossed pushes the particle 0.001 past its
    // nearest contact.
    for (size_t i = 1; i < m_environment->size(); ++i)
    {
        if (!(*m_environment)[i]->intersect(previous, position, contacts))
            continue;
        pushOut(contacts, position, 0.001f);
        if (++hits > MAX_HITS)
            return false;
    }
    // The result is true only when the floor was the single hit, which is the case the class
    // comment says pins the particle. Any box contact, alone or with the floor, gives false.
    if (t > FIGHTERS_GONE || m_fighterIntersectors == nullptr)
        return onFloor && hits == 1;
    for (const Reference<BoxIntersector>& box : *m_fighterIntersectors)
    {
        if (!box->intersect(previous, position, contacts))
            continue;
        // Fighter boxes push 0.15 out, much farther than room boxes, so tubes are knocked clear of
        // a body rather than resting on it.
        pushOut(contacts, position, 0.15f);
        if (++hits > MAX_HITS)
            return false;
    }
    return onFloor && hits == 1;
}

bool TheFight::setupFirstFighterFire()
{
    // The tubes start at these beats. They launch from entry 2 of this fighter's body-part list
    // and aim at entry 11 of the other fighter's list.
    const float starts[2] = {483.0f, 498.75f};
    if (!setupFighterFire(m_fighter1Fire.extrude, m_fighter1Fire.springSystem, m_fighter1Fire.anchors, m_fighter1Nodes,
                          m_fighter2Nodes, starts, 2, 2, 11))
        return false;
    SpringSystem* springs = m_fighter1Fire.springSystem.get();
    // The first fighter's tubes collide with the second fighter's boxes, and
    // setupSecondFighterFire mirrors this. All of them share m_environment and m_time by pointer,
    // so those must outlive the spring systems.
    springs->setPhysicsFunc(new TheFightSpringPhysicsFunc(&m_environment, &m_fighter2Intersectors, &m_time));
    springs->setForceFunc(new DefaultSpringForceFunc(Vector3<float>(0.0f, -2.0f, 0.0f)));
    springs->setConstraintFunc(new DefaultSpringConstraintFunc());
    return true;
}

bool TheFight::setupSecondFighterFire()
{
    const float starts[2] = {491.25f, 506.75f};
    if (!setupFighterFire(m_fighter2Fire.extrude, m_fighter2Fire.springSystem, m_fighter2Fire.anchors, m_fighter2Nodes,
                          m_fighter1Nodes, starts, 2, 2, 11))
        return false;
    SpringSystem* springs = m_fighter2Fire.springSystem.get();
    springs->setPhysicsFunc(new TheFightSpringPhysicsFunc(&m_environment, &m_fighter1Intersectors, &m_time));
    springs->setForceFunc(new DefaultSpringForceFunc(Vector3<float>(0.0f, -2.0f, 0.0f)));
    springs->setConstraintFunc(new DefaultSpringConstraintFunc());
    return true;
}

bool TheFight::setupFighterFire(Reference<ShapeExtrude>& extrude, Reference<SpringSystem>& springSystem,
                                std::vector<TentacleAnchor>& anchors, const std::vector<Reference<Node>>& sourceNodes,
                                const std::vector<Reference<Node>>& targetNodes, const float* startTimes, int count,
                                int sourceIndex, int targetIndex)
{
    // The pose uses the parent of body part 5 (the fighter's root).
    const int poseIndex = 5;
    // For the shown calls needed is max(2, 11, 5) + 1 = 12, which is one full fighter.
    int needed = std::max(std::max(sourceIndex, targetIndex), poseIndex) + 1;
    if (int(sourceNodes.size()) < needed || int(targetNodes.size()) < needed || startTimes == nullptr || count <= 0)
    {
        Logger::getInstance()->logf("TheFight::setupFighterFire() needs %d body parts per fighter", needed);
        return false;
    }

    extrude = new ShapeExtrude();
    extrude->setTextureScale(1.0f, 4.0f);
    extrude->setCapTextureScale(1.0f, 1.0f);
    extrude->setSegments(32);
    extrude->beginShape();
    for (int i = 0; i < 8; ++i)
    {
        // The angle runs from 2π at i=0 down to 0 at i=7, so the first and last points coincide
        // and close the ring. Each n has length √2 because (cos+sin)² + (cos−sin)² = 2, giving a
        // radius of about 0.035.
        float a = float(7 - i) / 7.0f * 6.2831855f;
        Vector2<float> n(std::cos(a) + std::sin(a), std::cos(a) - std::sin(a));
        extrude->addPointToShape(n * 0.025f, n);
    }
    extrude->endShape();

    anchors.clear();
    int particleCount = 0;
    for (int k = 0; k < count; ++k)
    {
        // Each tube lives for two beats, from s to e.
        float s = startTimes[k], e = s + 2.0f, length = e - s;
        TentacleAnchor anchor;
        anchor.nodes[0] = sourceNodes[sourceIndex];
        anchor.nodes[1] = targetNodes[targetIndex];
        anchor.nodeCount = 2;
        anchor.firstParticle = particleCount;
        anchor.particleStep = 48;
        anchor.startTime = s;
        anchor.endTime = e;
        // With two nodes and a step of 48 this is 49 keys, one per tube particle.
        const int keyCount = (anchor.nodeCount - 1) * anchor.particleStep + 1;
        for (int c = 0; c < 3; ++c)
        {
            anchor.envelopes[c] = new Envelope();
            // Key j sits at s + j/48·2, evenly spread over the tube's life. The value 0 is
            // overwritten below.
            for (int j = 0; j < keyCount; ++j)
                anchor.envelopes[c]->addKey(
                    EnvelopeKey::createTCB(0.0f, s + float(j) / float(keyCount - 1) * length, 0.0f, 0.0f, 0.0f));
        }
        // The sweep is not oriented: its angle curves stay at 0.
        for (int c = 3; c < 6; ++c)
            anchor.envelopes[c] = new Envelope();
        anchor.envelopes[6] = new Envelope();
        anchor.envelopes[6]->addKey(EnvelopeKey::createStepped(1.0f, 0.0f));

        // The launching fighter as at the start, the target as at the end.
        Node* sourceRoot = sourceNodes[poseIndex]->getParent().get();
        Node* targetRoot = targetNodes[poseIndex]->getParent().get();
        // The source fighter is posed at the tube's start and the target at its end before their
        // world matrices are read. The tube therefore spans from where it is thrown to where the
        // target will stand.
        updateNodeTree(sourceRoot != nullptr ? sourceRoot : sourceNodes[poseIndex].get(), s);
        updateNodeTree(targetRoot != nullptr ? targetRoot : targetNodes[poseIndex].get(), e);

        const Transform& from = anchor.nodes[0]->getTransform();
        const Transform& to = anchor.nodes[1]->getTransform();
        Vector3<float> p0 = transformPoint(from.m_worldMatrix, from.m_pivot + Vector3<float>(0.8f, 0.0f, 0.0f));
        Vector3<float> p1 = transformPoint(to.m_worldMatrix, to.m_pivot);
        Vector3<float> d = p1 - p0;
        EnvelopeKey* x = anchor.envelopes[0]->getFirstKey();
        EnvelopeKey* y = anchor.envelopes[1]->getFirstKey();
        EnvelopeKey* z = anchor.envelopes[2]->getFirstKey();
        for (int j = 0; j < keyCount; ++j)
        {
            QV_ASSERT(x != 0);
            QV_ASSERT(y != 0);
            QV_ASSERT(z != 0);
            if (x == nullptr || y == nullptr || z == nullptr)
                return false;
            // The path is the straight line p0→p1 plus a lift of 2·sin(uπ/2), which rises from 0
            // to 2 by the end. It also gets a sideways wave of 2·sin(3πu)(1−u), which is 0 at both
            // ends. At u=0.5 the lift is about 1.414 and the z offset is −1.
            float u = float(j) / float(keyCount - 1);
            x->m_value = p0.x + d.x * u;
            y->m_value = p0.y + d.y * u + 2.0f * std::sin(u * 3.1415927f / 2.0f);
            z->m_value = p0.z + d.z * u + 2.0f * std::sin(3.0f * 3.1415927f * u) * (1.0f - u);
            x = x->m_next;
            y = y->m_next;
            z = z->m_next;
        }
        anchors.push_back(anchor);

        // Every tube after the first reuses shape 0's cross-section.
        extrude->attachExtrudeFunction(new EnvelopeShapeFunctor(anchor.envelopes, 1.0f), s, e);
        if (k > 0)
            extrude->copyShape(0);
        // Two tubes of 49 keys give 98 particles in total.
        particleCount += keyCount;
    }

    springSystem = new SpringSystem();
    // Each tube adds 48 neighbour edges and 47 skip-one edges, that is 95 edges for 49 particles.
    // That stays within the edge capacity of two per particle.
    if (!springSystem->initiate(particleCount, 2 * particleCount))
    {
        Logger::getInstance()->log("TheFight::setupFighterFire() unable to make the tubes' spring system");
        return false;
    }
    for (TentacleAnchor& anchor : anchors)
    {
        EnvelopeKey* x = anchor.envelopes[0]->getFirstKey();
        EnvelopeKey* y = anchor.envelopes[1]->getFirstKey();
        EnvelopeKey* z = anchor.envelopes[2]->getFirstKey();
        int last = (anchor.nodeCount - 1) * anchor.particleStep;
        int first = -1;
        for (int j = 0; j <= last && x != nullptr && y != nullptr && z != nullptr; ++j)
        {
            // Particles follow key order, so the tube's particles are consecutive from first. The
            // edge indices first + j − 1 and first + j − 2 rely on this.
            int particle = springSystem->addParticle(Vector3<float>(x->m_value, y->m_value, z->m_value), false);
            if (j == 0)
            {
                first = particle;
                anchor.nodeParticles[0] = particle;
            }
            if (j > 0)
                springSystem->addEdge(first + j - 1, first + j, -1.0f);
            if (j > 1)
                springSystem->addEdge(first + j - 2, first + j, -1.0f);
            x = x->m_next;
            y = y->m_next;
            z = z->m_next;
        }
        // firstParticle is replaced by the spring system's index of the tube's first particle, and
        // nodeCount is then set to 0.
        anchor.firstParticle = anchor.nodeParticles[0];
        anchor.nodeCount = 0;
    }
    return true;
}
