// The skies' rules that need no context: the camera and cubify values a
// frame takes from its curves, the ground and slope that
// hold the tentacles up, and the tentacles hung from a scene's item chains.
#include "theskies/theskies.h"

#include "lightwavesceneloader.h"
#include "lightwavescenewriter.h"
#include "logcapture.h"
#include "shapeextrude.h"
#include "springsystem.h"
#include "testsupport.h"

#include "core/logger.h"
#include "math/envelope.h"
#include "math/envelopekey.h"
#include "scenegraph/group.h"
#include "scenegraph/scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>

namespace
{
typedef Vector3<float> V3;
}

TEST(TheSkiesFrameValuesTest, CameraIsTheCurvesFloorClampedToTheList)
{
    // selectCamera floors the curve value and clamps it to 0 through count - 1: -0.5 gives 0,
    // 1.999 floors to 1, and 7 and 1e30 clamp to 2. A NaN value lands on camera 0.
    EXPECT_EQ(0, TheSkies::selectCamera(-0.5f, 3));
    EXPECT_EQ(2, TheSkies::selectCamera(7.0f, 3));
    EXPECT_EQ(1, TheSkies::selectCamera(1.999f, 3));
    EXPECT_EQ(0, TheSkies::selectCamera(std::nanf(""), 3));
    EXPECT_EQ(2, TheSkies::selectCamera(1.0e30f, 3));
}

TEST(TheSkiesFrameValuesTest, CubifyCurveScalesTheGridUpAndTheShareDownAndNeverGivesInfinity)
{
    // The scale doubles x (0.3 to 0.6) and halves y (0.8 to 0.4). A scale of 1 leaves all four
    // values as they are.
    const Vector4<float> base(0.3f, 0.8f, 0.6f, 0.25f);
    Vector4<float> same = TheSkies::computeCubifyParams(base, 1.0f);
    EXPECT_FLOAT_EQ(0.3f, same.x);
    EXPECT_FLOAT_EQ(0.8f, same.y);
    EXPECT_FLOAT_EQ(0.6f, same.z);
    EXPECT_FLOAT_EQ(0.25f, same.w);
    Vector4<float> doubled = TheSkies::computeCubifyParams(base, 2.0f);
    EXPECT_FLOAT_EQ(0.6f, doubled.x);
    EXPECT_FLOAT_EQ(0.4f, doubled.y);

    // Each of these scales is zero, negative, tiny, NaN or infinite. For all of them y comes out
    // as base.y / MIN_CUBIFY_SCALE, so the minimum scale is used instead.
    const float bad[] = {0.0f, -0.0f, -1.0f, 1.0e-9f, std::nanf(""), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (float e : bad)
    {
        Vector4<float> p = TheSkies::computeCubifyParams(base, e);
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(p.w)) << e;
        EXPECT_GE(p.x, 0.0f) << e;
        EXPECT_FLOAT_EQ(base.y / TheSkies::MIN_CUBIFY_SCALE, p.y) << e;
    }
}

TEST(TheSkiesTentaclePhysicsTest, ParticlesAreHeldAboveTheGroundAndTheSlope)
{
    TheSkiesTentaclesSpringPhysicsFunc physics;
    V3 previous(0, 0, 0);

    // Below the ground (y = 0.75), far in front of the slope: lifted straight up.
    V3 low(3.0f, -2.0f, 40.0f);
    // evaluate returns false in all three cases here, even when it moves the particle.
    EXPECT_FALSE(physics.evaluate(previous, low));
    EXPECT_FLOAT_EQ(3.0f, low.x);
    // The ground is the plane y = 0.75. A point below it keeps its x and z and only has y raised
    // to 0.75.
    EXPECT_FLOAT_EQ(0.75f, low.y);
    EXPECT_FLOAT_EQ(40.0f, low.z);

    // Under the slope: moved along its normal onto it.
    const Plane<float>& slope = physics.getSlope();
    EXPECT_GT(slope.b, 0.0f) << "the slope's normal points up";
    V3 under(1.0f, 5.0f, 8.0f);
    float depth = distance(slope, under);
    // The point must start on the negative side of the slope, or the checks below prove nothing.
    ASSERT_LT(depth, 0.0f);
    V3 moved = under;
    EXPECT_FALSE(physics.evaluate(previous, moved));
    EXPECT_NEAR(0.0f, distance(slope, moved), 1.0e-4f);
    V3 shift = moved - under;
    // The particle moves exactly its depth, no further, so it ends on the slope and not above it.
    EXPECT_NEAR(-depth, shift.length(), 1.0e-4f);
    // A ratio of 1 means the shift runs along (a, b, c). It also means that normal has unit
    // length.
    EXPECT_NEAR(1.0f, dot(shift, V3(slope.a, slope.b, slope.c)) / shift.length(), 1.0e-4f);

    // Above both: untouched.
    V3 free(0.0f, 30.0f, 30.0f);
    // (0, 30, 30) is far above the ground and on the slope's positive side, so evaluate leaves it
    // alone.
    EXPECT_FALSE(physics.evaluate(previous, free));
    EXPECT_FLOAT_EQ(30.0f, free.y);
}

namespace
{
// A scene whose item 23 holds one tentacle per entry of chainLengths, each a
// chain of that many items hanging down from (x, 60, 60).
std::string writeTentacleScene(const std::string& dir, const std::vector<int>& chainLengths, int fillers = 23)
{
    LightwaveScene scene;
    // With the default 23 fillers at indices 0 to 22, the root is added as item 23. Fewer fillers
    // put it elsewhere.
    for (int i = 0; i < fillers; ++i)
    {
        LightwaveItem filler;
        filler.name = "Filler";
        filler.setStaticTransform(V3(0, 0, 0), V3(0, 0, 0));
        scene.add(filler);
    }
    LightwaveItem rootItem;
    rootItem.name = "TentacleRoot";
    rootItem.setStaticTransform(V3(0, 120, 120), V3(0, 0, 0));
    int root = scene.add(rootItem);
    for (size_t t = 0; t < chainLengths.size(); ++t)
    {
        LightwaveItem head;
        head.name = "Tentacle";
        head.parent = root;
        // Tentacle heads sit 4 apart along x under the root, at (4t, 0, 0).
        head.setStaticTransform(V3(float(t) * 4.0f, 0, 0), V3(0, 0, 0));
        int parent = scene.add(head);
        for (int j = 0; j < chainLengths[t]; ++j)
        {
            LightwaveItem link;
            link.name = "Link";
            link.parent = parent;
            // Each link is offset (0.5, -3, 0) from its parent. Making the new link the next
            // parent nests the chain one step deeper each time.
            link.setStaticTransform(V3(0.5f, -3.0f, 0.0f), V3(0, 0, 0));
            parent = scene.add(link);
        }
    }
    std::string path = dir + "/tentacles.lws";
    writeLightwaveScene(scene, path);
    return path;
}

class TheSkiesTentacleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = testsupport::makeTempDir("theskies_tentacles");
        // The capture is reset in TearDown, so each test's log checks see only that test's lines.
        m_log.reset(new testsupport::LogCapture("theskies_tentacles"));
    }
    void TearDown() override { m_log.reset(); }

    std::string m_dir;
    std::unique_ptr<testsupport::LogCapture> m_log;
};
}

TEST_F(TheSkiesTentacleTest, ChainsBecomeRunsOfPinnedParticlesThatHangAfterTheWarmUp)
{
    LightwaveSceneLoader loader(140.0f);
    ASSERT_TRUE(loader.open(writeTentacleScene(m_dir, {9, 5, 2})));
    Reference<TheSkies> part(new TheSkies());
    Reference<Node> parent(new Group());
    ASSERT_TRUE(part->setupTentacles(parent, loader));

    const std::vector<TentacleAnchor>& anchors = part->getTentacleAnchors();
    ASSERT_EQ(3u, anchors.size());
    // A tentacle of n nodes takes 4n - 3 particles: 9 nodes take 33, 5 take 17 and 2 take 5. The
    // first particles are therefore 0, 33 and 33 + 17 = 50, and the total is 55.
    const int nodes[3] = {9, 5, 2}, first[3] = {0, 33, 50};
    for (int t = 0; t < 3; ++t)
    {
        EXPECT_EQ(nodes[t], anchors[t].nodeCount);
        EXPECT_EQ(first[t], anchors[t].firstParticle);
        // The first envelope has one key per particle of the tentacle, 4n - 3.
        EXPECT_EQ(4 * nodes[t] - 3, anchors[t].envelopes[0]->getNumKeys());
        EXPECT_FLOAT_EQ(132.0f, anchors[t].envelopes[0]->getStartTime());
        EXPECT_FLOAT_EQ(148.0f, anchors[t].envelopes[0]->getEndTime());
        for (int j = 0; j < nodes[t]; ++j)
            EXPECT_EQ(first[t] + 4 * j, anchors[t].nodeParticles[j]);
    }
    Reference<SpringSystem>& springs = part->getTentacleSprings();
    EXPECT_EQ(55, springs->getParticleCount());
    EXPECT_EQ(3, part->getTentacleExtrude()->getPathCount());
    EXPECT_EQ(3, part->getTentacleExtrude()->getOutlineCount());
    // The tentacle root carries the shadow mask and half scale.
    Reference<Node>& root = parent->getChild();
    ASSERT_TRUE(root != nullptr);
    EXPECT_EQ(2u, root->getPassMask());
    EXPECT_FLOAT_EQ(0.5f, root->getTransform().m_scale.x);

    Reference<Scene> scene(new Scene());
    scene->setRoot(parent);
    part->warmUpTentacles(scene);
    // 4n - 4 slack edges per tentacle; only the node particles are pinned, at their nodes.
    EXPECT_EQ(32 + 16 + 4, springs->getEdgeCount());
    for (const TentacleAnchor& anchor : anchors)
        for (int p = anchor.firstParticle; p <= anchor.nodeParticles[anchor.nodeCount - 1]; ++p)
        {
            // Every fourth particle from the first is a node. Only those must be fixed.
            bool isNode = (p - anchor.firstParticle) % 4 == 0;
            EXPECT_EQ(isNode, springs->getSpring(p).fixed) << p;
            if (isNode)
            {
                const V3& node = anchor.nodes[(p - anchor.firstParticle) / 4]->getTransform().m_worldPosition;
                EXPECT_LT((springs->getParticlePosition(p) - node).length(), 1.0e-4f) << p;
            }
        }
    // The nodes stand at half scale below the root: a link is (0.25, -1.5, 0) below the one before.
    V3 step = anchors[0].nodes[1]->getTransform().m_worldPosition - anchors[0].nodes[0]->getTransform().m_worldPosition;
    EXPECT_NEAR(0.25f, step.x, 1.0e-4f);
    EXPECT_NEAR(-1.5f, step.y, 1.0e-4f);
    // The slack chains sag: the free particle between two nodes hangs below their straight line.
    const TentacleAnchor& longest = anchors[0];
    V3 a = springs->getParticlePosition(longest.nodeParticles[3]);
    V3 b = springs->getParticlePosition(longest.nodeParticles[4]);
    // nodeParticles[3] + 2 is the middle of the three free particles between nodes 3 and 4.
    V3 middle = springs->getParticlePosition(longest.nodeParticles[3] + 2);
    EXPECT_GT((middle - (a + b) * 0.5f).length(), 1.0e-3f);
    EXPECT_FALSE(m_log->contains("Assertion"));
}

TEST_F(TheSkiesTentacleTest, ChainsTooShortOrTooLongAreLeftOutWithALogLine)
{
    LightwaveSceneLoader loader(140.0f);
    // Only chains of 2 to 9 items are kept, so 3 and 9 stay, and 0, 1 and 10 are left out.
    ASSERT_TRUE(loader.open(writeTentacleScene(m_dir, {0, 1, 3, 10, 9})));
    Reference<TheSkies> part(new TheSkies());
    Reference<Node> parent(new Group());
    ASSERT_TRUE(part->setupTentacles(parent, loader));
    ASSERT_EQ(2u, part->getTentacleAnchors().size());
    EXPECT_EQ(3, part->getTentacleAnchors()[0].nodeCount);
    EXPECT_EQ(9, part->getTentacleAnchors()[1].nodeCount);
    // The second kept tentacle starts after the first one's 4·3 - 3 = 9 particles. That gives 9 +
    // 33 particles in all.
    EXPECT_EQ(9, part->getTentacleAnchors()[1].firstParticle);
    EXPECT_EQ(9 + 33, part->getTentacleSprings()->getParticleCount());
    EXPECT_EQ(2, part->getTentacleExtrude()->getPathCount());
    // The log numbers tentacles by their place in the scene, 0 to 4, not by their place among the
    // kept ones.
    EXPECT_TRUE(m_log->contains("tentacle 0 (item Tentacle) has 0 items; 2 to 9 are needed: left out"));
    EXPECT_TRUE(m_log->contains("tentacle 1 (item Tentacle) has 1 items"));
    EXPECT_TRUE(m_log->contains("tentacle 3 (item Tentacle) has 10 items"));
    // Kept tentacles 2 and 4 write no line.
    EXPECT_FALSE(m_log->contains("tentacle 2 "));
    EXPECT_FALSE(m_log->contains("tentacle 4 "));

    Reference<Scene> scene(new Scene());
    scene->setRoot(parent);
    part->warmUpTentacles(scene);
    // The edges are 4·3 - 4 = 8 plus 4·9 - 4 = 32.
    EXPECT_EQ(8 + 32, part->getTentacleSprings()->getEdgeCount());
    EXPECT_FALSE(m_log->contains("Assertion"));
}

TEST_F(TheSkiesTentacleTest, AScenewithoutTheTentacleRootItemIsRefused)
{
    LightwaveSceneLoader loader(140.0f);
    // With 10 fillers and no chains, the root is added at index 10 and there is no item 23.
    ASSERT_TRUE(loader.open(writeTentacleScene(m_dir, {}, 10)));
    Reference<TheSkies> part(new TheSkies());
    Reference<Node> parent(new Group());
    EXPECT_FALSE(part->setupTentacles(parent, loader));
    EXPECT_TRUE(m_log->contains("needs a tentacle root item 23")) << m_log->getPath();
    EXPECT_TRUE(part->getTentacleAnchors().empty());
    // A refused setup adds no child to the parent and keeps no anchors.
    EXPECT_TRUE(parent->getChild() == nullptr);
}
