// The gun part's pieces that need no context: the collision shapes it reads
// from scene records, the physics that keeps the tentacles out of them, the
// force field that moves with the beat, the tentacles' construction and the
// camera choice.
#include "thegun/thegun.h"
#include "thegun/thegunsprings.h"

#include "lightwavesceneloader.h"
#include "lightwavescenewriter.h"
#include "shapeextrude.h"
#include "springsystem.h"
#include "testsupport.h"

#include "core/logger.h"
#include "math/envelope.h"
#include "math/envelopekey.h"
#include "math/gradientnoise.h"
#include "math/randomgenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
typedef Vector3<float> V3;

// Compares each component on its own within the tolerance; a tolerance of zero demands exact
// equality.
void expectNear(const V3& expected, const V3& actual, float tolerance = 1.0e-4f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// Follows m_next links index times from the first key, so index 0 is the first key; returns null
// once the list runs out before index.
const EnvelopeKey* keyAt(const Reference<Envelope>& envelope, int index)
{
    const EnvelopeKey* key = envelope->getFirstKey();
    for (int i = 0; i < index && key != nullptr; ++i)
        key = key->m_next;
    return key;
}

// Builds a null-object record with a fixed position and scale and no rotation, so any shape read
// from it keeps the world axes.
LightwaveItem namedNull(const std::string& name, const V3& position, const V3& scale)
{
    LightwaveItem item;
    item.kind = LIK_NULL_OBJECT;
    item.name = name;
    item.setStaticTransform(position, V3(0, 0, 0), scale);
    return item;
}

// Each test gets its own temporary folder with the logger writing into it, so logText can check
// what the part reported; TearDown closes the log before the folder is read by the next test.
class TheGunSceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = testsupport::makeTempDir("thegun");
        Logger::getInstance()->open((m_dir + "/log.txt").c_str());
    }
    void TearDown() override { Logger::getInstance()->close(); }

    // The scene is written to a file and read back through the real loader; open is only tried
    // when the write succeeded.
    bool load(const LightwaveScene& scene)
    {
        std::string path = m_dir + "/scene.lws";
        return writeLightwaveScene(scene, path) && m_loader.open(path);
    }
    std::string logText() const { return testsupport::readFile(m_dir + "/log.txt"); }

    std::string m_dir;
    LightwaveSceneLoader m_loader{140.0f};
};
}

// Five records give three shapes: the box keeps its centre and grows each scale by 0.025 (1,2,3
// becomes 1.025,2.025,3.025), the sphere takes the x scale plus 0.025 as radius (0.5 becomes
// 0.525, the 7s are ignored), the unmarked record adds nothing and the bare sphere is skipped.
TEST_F(TheGunSceneTest, NamedRecordsBecomeBoxesAndSpheresGrownByTheMargin)
{
    LightwaveScene scene;
    scene.add(namedNull("Statue-intersectionbox", V3(1, 2, 3), V3(1, 2, 3)));
    scene.add(namedNull("Head-intersectionsphere", V3(-1, 4, 0), V3(0.5f, 7, 7)));
    scene.add(namedNull("intersectionbox-and-intersectionsphere", V3(0, 0, 0), V3(1, 1, 1)));
    scene.add(namedNull("Plain", V3(0, 0, 0), V3(1, 1, 1)));
    // A sphere marker on a record without scale channels places nothing.
    LightwaveItem unscaled;
    unscaled.kind = LIK_NULL_OBJECT;
    unscaled.name = "Bare-intersectionsphere";
    unscaled.setStaticTransform(V3(0, 0, 0), V3(0, 0, 0));
    // Cutting the channels to six drops the scale channels that follow position and rotation.
    unscaled.channels.resize(6);
    scene.add(unscaled);
    ASSERT_TRUE(load(scene));

    Reference<TheGun> part(new TheGun());
    part->setupIntersectors(m_loader);
    const std::vector<Reference<Intersector>>& shapes = part->getIntersectors();
    ASSERT_EQ(3u, shapes.size());
    BoxIntersector* box = dynamic_cast<BoxIntersector*>(shapes[0].get());
    ASSERT_TRUE(box != nullptr);
    expectNear(V3(1, 2, 3), box->getCentre());
    expectNear(V3(1.025f, 2.025f, 3.025f), box->getHalfExtents());
    expectNear(V3(1, 0, 0), box->getAxis(0));
    expectNear(V3(0, 0, 1), box->getAxis(2));
    SphereIntersector* sphere = dynamic_cast<SphereIntersector*>(shapes[1].get());
    ASSERT_TRUE(sphere != nullptr);
    expectNear(V3(-1, 4, 0), sphere->getCentre());
    EXPECT_NEAR(0.525f, sphere->getRadius(), 1.0e-6f);
    // Both markers: a box only.
    EXPECT_TRUE(dynamic_cast<BoxIntersector*>(shapes[2].get()) != nullptr);
    // The skipped record is reported by name in the log.
    EXPECT_NE(std::string::npos, logText().find("Bare-intersectionsphere")) << logText();
}

// The sphere of radius 1 is entered at x = -1 on the way from -2 to 0.5, and the particle ends
// 0.09 outside that point, at -1.09; evaluate returns false whether or not the particle was moved.
TEST(TheGunSpringPhysicsFunc, AParticleThatEntersAShapeIsPutJustOutsideWhereItCameIn)
{
    std::vector<Reference<Intersector>> shapes;
    TheGunSpringPhysicsFunc physics(&shapes);
    struct Case
    {
        const char* what;
        Reference<Intersector> shape;
        V3 previous, position, expected;
    } cases[] = {
        {"sphere entered", new SphereIntersector(V3(0, 0, 0), 1.0f), V3(-2, 0, 0), V3(0.5f, 0, 0), V3(-1.09f, 0, 0)},
        // Through the box: both contacts lie 1 from the end; the first wins.
        {"box crossed", new BoxIntersector(V3(0, 0, 0), V3(1, 1, 1)), V3(-3, 0, 0), V3(0, 0, 0), V3(-1.09f, 0, 0)},
        {"box missed", new BoxIntersector(V3(0, 0, 0), V3(1, 1, 1)), V3(-3, 2, 0), V3(0, 2, 0), V3(0, 2, 0)},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The physics holds a pointer to this vector, so replacing its contents changes the shapes
        // it tests without building it again.
        shapes.assign(1, c.shape);
        V3 position = c.position;
        EXPECT_FALSE(physics.evaluate(c.previous, position));
        expectNear(c.expected, position);
    }

    // No shapes: nothing moves.
    shapes.clear();
    V3 position(0.25f, 0.5f, 0.75f);
    EXPECT_FALSE(physics.evaluate(V3(-3, 0, 0), position));
    expectNear(V3(0.25f, 0.5f, 0.75f), position);
}

TEST(TheGunSpringPhysicsFunc, AParticleEndingOnTheSurfaceStaysFinite)
{
    // The contact is the end point itself, which gives no direction away from it.
    std::vector<Reference<Intersector>> shapes(1, Reference<Intersector>(new SphereIntersector(V3(0, 0, 0), 1.0f)));
    Contacts contacts;
    ASSERT_TRUE(shapes[0]->intersect(V3(-2, 0, 0), V3(-1, 0, 0), contacts));
    ASSERT_EQ(1, contacts.count);
    expectNear(V3(-1, 0, 0), contacts.points[0], 0.0f);
    TheGunSpringPhysicsFunc physics(&shapes);
    V3 position(-1, 0, 0);
    physics.evaluate(V3(-2, 0, 0), position);
    EXPECT_TRUE(std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z));
    expectNear(V3(-1.09f, 0, 0), position);
}

// The force keeps a pointer to time, so assigning time between calls moves the field; x and z come
// from 2D noise of the coordinate times 0.31 against s, y from 1D noise of s scaled by 0.2 and
// lowered by 0.7.
TEST(TheGunSpringForceFunc, SinksAndDriftsWithTheBeat)
{
    GradientNoise::initiate();
    float time = 0.0f;
    TheGunSpringForceFunc force(&time);
    V3 atOrigin = force.evaluate(V3(0, 0, 0));
    expectNear(V3(GradientNoise::noise2D(0, 0), GradientNoise::noise1D(0) * 0.2f - 0.7f, GradientNoise::noise2D(0, 0)),
               atOrigin, 1.0e-6f);
    // The same point a few beats later feels another pull; the sink stays.
    const V3 point(-50.0f, -3.0f, 1.5f);
    time = 380.0f;
    V3 before = force.evaluate(point);
    time = 383.5f;
    V3 after = force.evaluate(point);
    EXPECT_GT(std::fabs(before.x - after.x) + std::fabs(before.z - after.z), 1.0e-3f);
    EXPECT_NEAR(-0.7f, after.y, 0.2f);
    // With time 383.5 and y = -3: s = 100.66875 - 0.93 = 99.73875.
    float s = 383.5f * 0.2625f + point.y * 0.31f;
    expectNear(V3(GradientNoise::noise2D(point.x * 0.31f, s), GradientNoise::noise1D(s) * 0.2f - 0.7f,
                  GradientNoise::noise2D(point.z * 0.31f, s)),
               after, 1.0e-6f);
    GradientNoise::terminate();
}

// A sentinel moving along x from -40 to -60 between beats 350 and 450 at height 2 carries 16
// tentacles of 8 particles and 13 edges each (16 × 13 = 208); every anchor runs from beat 356 to
// 456 and its path envelopes hold 8 keys up to beat 360.
TEST_F(TheGunSceneTest, TentaclesHangFromTheSentinelInTheDrawOrderAndSettle)
{
    GradientNoise::initiate();
    LightwaveScene scene;
    LightwaveItem sentinel = namedNull("Sentinel", V3(0, 0, 0), V3(1, 1, 1));
    sentinel.channels[0] = LightwaveEnvelope();
    sentinel.channels[0].key(lightwaveSecondsFromBeats(350.0f), -40.0f).key(lightwaveSecondsFromBeats(450.0f), -60.0f);
    sentinel.channels[1] = LightwaveEnvelope::constant(2.0f);
    scene.add(sentinel);
    ASSERT_TRUE(load(scene));
    const LightwaveSceneLoader::Node& item = m_loader.getNodes()[0];

    Reference<TheGun> part(new TheGun());
    ASSERT_TRUE(part->setupTentacles(m_loader, item));
    SpringSystem& springs = *part->getTentacleSprings();
    EXPECT_EQ(128, springs.getParticleCount());
    EXPECT_EQ(208, springs.getEdgeCount());
    ASSERT_EQ(16u, part->getTentacleAnchors().size());
    EXPECT_EQ(16, part->getTentacleExtrude()->getPathCount());
    EXPECT_EQ(16, part->getTentacleExtrude()->getOutlineCount());
    // The warm-up ran 64 steps of a thirtieth of a beat past 360.
    EXPECT_NEAR(360.0f + 64.0f / 30.0f, part->getCurrentTime(), 1.0e-3f);

    // The root sits where the sentinel is at the anchors' start beat.
    const V3 base(item.channels[0]->evaluate(356.0f), 2.0f, 0.0f);
    // The seed and the order of draws below must match the part's own: two offsets, the
    // direction's x and z, the phase and an unused frequency per tentacle; one draw out of step
    // shifts every later tentacle.
    RandomGenerator random(0xDEADBEEFu);
    for (int t = 0; t < 16; ++t)
    {
        SCOPED_TRACE(t);
        const TentacleAnchor& anchor = part->getTentacleAnchors()[t];
        float offY = random.nextFloat() * 0.3f, offZ = random.nextFloat() * 0.5f;
        // The y component is fixed at -1.5 before normalizing, so every chain slants downward.
        V3 direction(random.nextFloat(), -1.5f, 0.0f);
        direction.z = random.nextFloat();
        direction.normalize();
        float phase = random.nextFloat() * 3.1415927f;
        random.nextFloat(); // frequency
        EXPECT_EQ(t * 8, anchor.firstParticle);
        EXPECT_FLOAT_EQ(356.0f, anchor.startTime);
        EXPECT_FLOAT_EQ(456.0f, anchor.endTime);
        ASSERT_EQ(8, anchor.envelopes[0]->getNumKeys());
        EXPECT_FLOAT_EQ(360.0f, keyAt(anchor.envelopes[0], 7)->m_time);
        // The pinning node follows the sentinel, offset like the chain's root.
        anchor.nodes[0]->update(356.0f);
        expectNear(base + V3(0.5f, offY, offZ), anchor.nodes[0]->getTransform().m_worldPosition);
        // The second key: one step down the slant plus the wobble at phase.
        float amplitude = (t < 8 ? 1.0f : 0.2f) * 0.25f;
        V3 second = base + V3(0.5f, offY, offZ) + direction +
                    V3(amplitude * std::sin(phase), 0.0f, amplitude * std::cos(phase));
        EXPECT_NEAR(second.x, keyAt(anchor.envelopes[0], 1)->m_value, 1.0e-4f);
        EXPECT_NEAR(second.y, keyAt(anchor.envelopes[1], 1)->m_value, 1.0e-4f);
        EXPECT_NEAR(second.z, keyAt(anchor.envelopes[2], 1)->m_value, 1.0e-4f);
        // The radius swells in the first quarter beat and thins over the last half.
        EXPECT_FLOAT_EQ(0.5f, anchor.envelopes[6]->evaluate(356.0f));
        EXPECT_FLOAT_EQ(1.0f, anchor.envelopes[6]->evaluate(358.0f));
        EXPECT_FLOAT_EQ(0.25f, anchor.envelopes[6]->evaluate(360.0f));

        // Settled: the root stays fixed, the chain hangs below it at rest.
        EXPECT_TRUE(springs.getSpring(t * 8).fixed);
        for (int j = 1; j < 8; ++j)
        {
            const SpringSystem::Spring& spring = springs.getSpring(t * 8 + j);
            EXPECT_FALSE(spring.fixed);
            // Zero tolerance: after the warm-up, free particles sit exactly at rest with no
            // leftover motion.
            expectNear(spring.position, spring.restPosition, 0.0f);
            expectNear(spring.position, spring.previousPosition, 0.0f);
        }
        // The tip hangs more than 3 units below the root.
        EXPECT_LT(springs.getParticlePosition(t * 8 + 7).y, springs.getParticlePosition(t * 8).y - 3.0f);
    }
    GradientNoise::terminate();
}

// Only the loader's copy of the record keeps its y channel; clearing it on this copy must make
// setup fail before any spring system is built and log the reason.
TEST_F(TheGunSceneTest, ARecordWithoutPositionGrowsNoTentacles)
{
    LightwaveScene scene;
    scene.add(namedNull("Sentinel", V3(0, 0, 0), V3(1, 1, 1)));
    ASSERT_TRUE(load(scene));
    LightwaveSceneLoader::Node record = m_loader.getNodes()[0];
    record.channels[1] = nullptr;
    Reference<TheGun> part(new TheGun());
    EXPECT_FALSE(part->setupTentacles(m_loader, record));
    EXPECT_TRUE(part->getTentacleSprings() == nullptr);
    EXPECT_NE(std::string::npos, logText().find("no position")) << logText();
}

// The value is floored and clamped to 0 through count - 1: 1.99 gives 1, 4 and 1e30 give 3,
// negatives and NaN give 0.
TEST(TheGun, CameraIsTheFloorOfTheCurveClampedToTheList)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float value;
        int expected;
    } cases[] = {{-0.5f, 0}, {0.0f, 0}, {1.99f, 1}, {3.0f, 3}, {4.0f, 3}, {1.0e30f, 3}, {nan, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, TheGun::selectCamera(c.value, 4)) << c.value;
}

// The slab's top lies at y = 0, so a particle at -0.3 is 0.3 from the top and 1.7 from the bottom
// and leaves upward to 0.09; the sphere's nearest surface to (0,0.5,0) is at y = 1, giving 1.09.
TEST(TheGunSpringPhysicsFunc, AParticleRestingInsideAShapeLeavesThroughTheNearestSide)
{
    // The edges pressed it in: its step starts and ends inside, or does not move at all.
    std::vector<Reference<Intersector>> shapes;
    TheGunSpringPhysicsFunc physics(&shapes);
    struct Case
    {
        const char* what;
        Reference<Intersector> shape;
        V3 previous, position, expected;
    } cases[] = {
        {"floor slab, at rest", new BoxIntersector(V3(0, -1, 0), V3(10, 1, 10)), V3(2, -0.3f, 1), V3(2, -0.3f, 1),
         V3(2, 0.09f, 1)},
        {"floor slab, sinking", new BoxIntersector(V3(0, -1, 0), V3(10, 1, 10)), V3(2, -0.2f, 1), V3(2, -0.3f, 1),
         V3(2, 0.09f, 1)},
        {"head, at rest", new SphereIntersector(V3(0, 0, 0), 1.0f), V3(0, 0.5f, 0), V3(0, 0.5f, 0), V3(0, 1.09f, 0)},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        shapes.assign(1, c.shape);
        V3 position = c.position;
        EXPECT_FALSE(physics.evaluate(c.previous, position));
        expectNear(c.expected, position);
    }
}
