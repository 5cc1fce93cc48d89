// The fighters' landing's rules that need no context: which nodes the
// collector keeps, how the tentacles are held off the ground and the slope,
// how the tentacles and blaster paths are set up from a scene (and what is
// left out, with a log line, when a path cannot be swept), which camera a
// curve selects and the touch-down windows.
#include "preparetofight/preparetofight.h"

#include "lightwavesceneloader.h"
#include "lightwavescenewriter.h"
#include "particlesystem.h"
#include "shapeextrude.h"
#include "springsystem.h"
#include "logcapture.h"
#include "testsupport.h"

#include "math/envelope.h"
#include "scenegraph/group.h"
#include "scenegraph/node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <memory>
#include <string>

namespace
{
// A failed assertion is logged as "<source> : <function> +<line>".
bool hasFailedCheck(const std::string& log)
{
    // A line counts as a failed check when it contains ".cpp : " and its last " +" comes after
    // that, followed by one or more characters that are all digits. So "a.cpp : f +42" matches,
    // while "a.cpp : f +" and "a.cpp : f +4x" do not.
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line))
    {
        size_t source = line.find(".cpp : ");
        size_t at = line.rfind(" +");
        if (source != std::string::npos && at != std::string::npos && at > source && at + 2 < line.size() &&
            line.find_first_not_of("0123456789", at + 2) == std::string::npos)
            return true;
    }
    return false;
}

typedef Vector3<float> V3;

LightwaveItem makeNull(const char* name)
{
    LightwaveItem item;
    item.kind = LIK_NULL_OBJECT;
    item.name = name;
    item.setStaticTransform(V3(0, 0, 0), V3(0, 0, 0));
    return item;
}

// A scene of 16 items: nulls, with the given keys (start, stop) on items 14
// and 15 (a negative stop leaves the item with one key only).
std::string writeBlasterScene(const std::string& dir, float start14, float stop14, float start15, float stop15)
{
    LightwaveScene scene;
    // Sixteen items, so that indices 14 and 15, the ones keyed below, exist; items 0 to 13 stay
    // plain nulls.
    for (int i = 0; i < 16; ++i)
        scene.add(makeNull("Item"));
    const float ranges[2][2] = {{start14, stop14}, {start15, stop15}};
    for (int b = 0; b < 2; ++b)
    {
        LightwaveItem& item = scene.items[14 + b];
        // Channel 0 starts from a fresh envelope so it holds only the keys set here. Value 1 goes
        // at the start beat and, unless the stop is negative, value 20 at the stop beat; one key
        // alone is what the set-up reports as having no path keys.
        item.channels[0] = LightwaveEnvelope();
        item.channels[0].key(lightwaveSecondsFromBeats(ranges[b][0]), 1.0f);
        if (ranges[b][1] >= 0.0f)
            item.channels[0].key(lightwaveSecondsFromBeats(ranges[b][1]), 20.0f);
        item.channels[6] = LightwaveEnvelope::constant(3.0f);
    }
    // Every call writes the same file name, so each loop pass below overwrites the previous scene
    // before opening it.
    std::string path = dir + "/blasters.lws";
    writeLightwaveScene(scene, path);
    return path;
}

// A private log, cleared on request, and a folder for scene files.
class PrepareToFightSetupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = testsupport::makeTempDir("preparetofight");
        clearLog();
    }
    void TearDown() override { m_log.reset(); }
    void clearLog()
    {
        // The old capture is released before the next one is created, so only one is alive at a
        // time. The counter gives each capture a new name: preparetofight1, preparetofight2 and so
        // on.
        m_log.reset();
        m_log.reset(new testsupport::LogCapture("preparetofight" + std::to_string(++m_logs)));
    }
    bool logContains(const std::string& text) const { return m_log->contains(text); }
    std::string logText() const
    {
        std::string text;
        for (const std::string& line : m_log->lines())
            text += line + "\n";
        return text;
    }
    const std::string& tempDir() const { return m_dir; }

private:
    std::unique_ptr<testsupport::LogCapture> m_log;
    std::string m_dir;
    int m_logs = 0;
};
}

TEST(PrepareToFightCollectorTest, KeepsExactlyTheSpringNullsAndTheTouchDownLayers)
{
    // The collector appends to both lists. Each case compares the sizes around a single call, so a
    // record pushed to the wrong list fails on its own row.
    std::vector<Reference<Node>> springs, legs;
    SpringAnchorCollector collector(&springs, &legs);
    struct Case
    {
        LightwaveSceneLoader::NodeKind kind;
        const char* name;
        int layer;
        bool spring, leg;
    } cases[] = {
        {LightwaveSceneLoader::NK_NULL_OBJECT, "SpringNode", 1, true, false},
        {LightwaveSceneLoader::NK_NULL_OBJECT, "springnode", 1, false, false},
        {LightwaveSceneLoader::NK_NULL_OBJECT, "SpringNode2", 1, false, false},
        {LightwaveSceneLoader::NK_OBJECT_LAYER, "SpringNode", 3, false, false},
        {LightwaveSceneLoader::NK_OBJECT_LAYER, "fighter.lwo", 8, false, true},
        {LightwaveSceneLoader::NK_OBJECT_LAYER, "fighter.lwo", 9, false, false},
        {LightwaveSceneLoader::NK_OBJECT_LAYER, "fighter.lwo", 10, false, true},
        {LightwaveSceneLoader::NK_NULL_OBJECT, "Leg", 8, false, false},
    };
    // Only a null object named exactly SpringNode is a spring, since case and suffix matter. Only
    // the object layers on 8 and 10 are legs; layer 9 and a null on layer 8 are ignored.
    for (const Case& c : cases)
    {
        LightwaveSceneLoader::Node record;
        record.kind = c.kind;
        record.name = c.name;
        record.layer = c.layer;
        Reference<Node> node(new Group());
        size_t springsBefore = springs.size(), legsBefore = legs.size();
        collector(node, record);
        EXPECT_EQ(c.spring ? springsBefore + 1 : springsBefore, springs.size()) << c.name << " " << c.layer;
        EXPECT_EQ(c.leg ? legsBefore + 1 : legsBefore, legs.size()) << c.name << " " << c.layer;
    }
}

TEST(PrepareToFightPhysicsTest, TentaclesStayAboveTheGroundAndTheSlopeAndAreNeverPinned)
{
    PrepareToFightSpringPhysicsFunc physics;
    // evaluate adjusts the position in place. False is expected for all three positions, which the
    // test name reads as the tentacle not being pinned.
    V3 previous(0, 0, 0);
    // Below the ground, behind the slope: lifted onto the ground.
    V3 low(0.0f, 0.5f, -30.0f);
    EXPECT_FALSE(physics.evaluate(previous, low));
    // Lifted from 0.5 to the ground height 0.75 with z kept, so at z -30 the ground, not the
    // slope, is the higher limit.
    EXPECT_NEAR(0.75f, low.y, 1.0e-5f);
    EXPECT_NEAR(-30.0f, low.z, 1.0e-5f);
    // Under the slope: projected onto it.
    V3 under(0.0f, 5.0f, 0.0f);
    EXPECT_FALSE(physics.evaluate(previous, under));
    // Projection puts the point on the plane and must raise it, since it started under the slope.
    EXPECT_NEAR(0.0f, distance(physics.getSlopePlane(), under), 1.0e-4f);
    EXPECT_GT(under.y, 5.0f);
    // Above both: unchanged.
    V3 high(0.0f, 20.0f, 0.0f);
    EXPECT_FALSE(physics.evaluate(previous, high));
    EXPECT_FLOAT_EQ(20.0f, high.y);
    EXPECT_FLOAT_EQ(0.0f, high.z);
    // The slope rises towards +z and holds the track points.
    EXPECT_NEAR(0.0f, distance(physics.getSlopePlane(), V3(2.0f, 14.4f, -4.15f)), 1.0e-4f);
    // With b > 0 and c < 0, the plane by + cz + d = 0 gives dy/dz = -c/b > 0, which is what makes
    // the slope rise towards +z.
    EXPECT_GT(physics.getSlopePlane().b, 0.0f);
    EXPECT_LT(physics.getSlopePlane().c, 0.0f);
}

TEST_F(PrepareToFightSetupTest, TentaclesAndBlasterPathsShareOneExtrusion)
{
    LightwaveSceneLoader loader(140.0f);
    // Item 14 is keyed from beat 228 to 244 and item 15 from 230 to 240, both long enough to be
    // swept.
    ASSERT_TRUE(loader.open(writeBlasterScene(tempDir(), 228.0f, 244.0f, 230.0f, 240.0f)));
    std::vector<Reference<Node>> springNodes;
    for (int i = 0; i < 3; ++i)
        springNodes.push_back(new Group());
    Reference<PrepareToFight> part(new PrepareToFight());
    Reference<ShapeExtrude> extrude;
    Reference<SpringSystem> springs;
    std::vector<SpringAnchor> anchors;
    ASSERT_TRUE(part->setupTentacles(14, 16, springNodes, loader, extrude, springs, anchors));
    // Two blaster paths, then three tentacles; an outline for each path.
    EXPECT_EQ(5, extrude->getPathCount());
    EXPECT_EQ(5, extrude->getOutlineCount());
    // Paths 0 and 1 carry the blaster ranges. Paths 2 to 4 are the tentacles, running from 132,
    // the part's start in the schedule, to 140.
    EXPECT_FLOAT_EQ(228.0f, extrude->getStartStop(0).first);
    EXPECT_FLOAT_EQ(240.0f, extrude->getStartStop(1).second);
    EXPECT_FLOAT_EQ(132.0f, extrude->getStartStop(2).first);
    EXPECT_FLOAT_EQ(140.0f, extrude->getStartStop(4).second);
    ASSERT_EQ(2u, part->getParticleBlasters().size());
    EXPECT_EQ(1536, part->getParticleBlasters()[1].particleCount);
    EXPECT_FLOAT_EQ(-0.5f, part->getParticleBlasters()[0].launchOffset);
    // Sixteen particles and fifteen edges a tentacle; the first one fixed.
    ASSERT_EQ(3u, anchors.size());
    // Each tentacle is a chain of 16 particles joined by 15 edges: 3 × 16 = 48 particles and 3 ×
    // 15 = 45 edges.
    EXPECT_EQ(48, springs->getParticleCount());
    EXPECT_EQ(45, springs->getEdgeCount());
    for (int i = 0; i < 48; ++i)
        EXPECT_EQ(i % 16 == 0, springs->getSpring(i).fixed) << i;
    for (int i = 0; i < 3; ++i)
    {
        // Each anchor points at its tentacle's fixed first particle. Envelope 2 ends at 140, and
        // envelope 6 reads 0.35 at 200, past that end.
        EXPECT_EQ(16 * i, anchors[i].particle);
        EXPECT_EQ(16, anchors[i].envelopes[0]->getNumKeys());
        EXPECT_FLOAT_EQ(140.0f, anchors[i].envelopes[2]->getEndTime());
        EXPECT_FLOAT_EQ(0.35f, anchors[i].envelopes[6]->evaluate(200.0f));
    }
    EXPECT_FALSE(hasFailedCheck(logText())) << logText();
}

TEST_F(PrepareToFightSetupTest, BlasterPathsThatCannotBeSweptAreLeftOutWithALogLine)
{
    struct Case
    {
        float start14, stop14, start15, stop15;
        size_t kept;
        const char* message;
    } cases[] = {
        {228.0f, -1.0f, 228.0f, 244.0f, 1, "has no path keys"},
        {228.0f, 244.0f, 230.0f, 230.2f, 1, "too short to sweep"},
        {228.0f, -1.0f, 231.0f, 231.1f, 0, "too short to sweep"},
    };
    // Row one gives item 14 a single key, so only item 15 survives. Row two gives item 15 only 0.2
    // beats, so only item 14 survives. Row three fails both.
    for (const Case& c : cases)
    {
        LightwaveSceneLoader loader(140.0f);
        ASSERT_TRUE(loader.open(writeBlasterScene(tempDir(), c.start14, c.stop14, c.start15, c.stop15)));
        // Cleared after opening, so the log holds only what the set-up calls write.
        clearLog();
        Reference<PrepareToFight> part(new PrepareToFight());
        Reference<ShapeExtrude> extrude;
        Reference<SpringSystem> springs;
        std::vector<SpringAnchor> anchors;
        // One tentacle, so the extrusion holds exactly kept + 1 paths.
        std::vector<Reference<Node>> springNodes(1, Reference<Node>(new Group()));
        ASSERT_TRUE(part->setupTentacles(14, 16, springNodes, loader, extrude, springs, anchors));
        EXPECT_EQ(c.kept, part->getParticleBlasters().size()) << c.message;
        EXPECT_EQ(int(c.kept) + 1, extrude->getPathCount());
        EXPECT_TRUE(logContains(c.message)) << logText();
        EXPECT_FALSE(hasFailedCheck(logText())) << logText();
        // What is kept can be swept.
        EXPECT_TRUE(extrude->layout(true, false));
        if (c.kept == 0)
        {
            // Nothing to fire: no blaster particles, and the set-up goes on.
            EXPECT_TRUE(part->setupBlasters());
            EXPECT_TRUE(part->getBlasterParticles() == nullptr);
            EXPECT_TRUE(logContains("no blaster path")) << logText();
        }
    }
    // A scene too small to hold the blaster items.
    LightwaveScene tiny;
    // One item only, so index 14 does not exist. With no spring nodes, the call must still succeed
    // with no blasters and an empty spring system.
    tiny.add(makeNull("Only"));
    std::string path = tempDir() + "/tiny.lws";
    ASSERT_TRUE(writeLightwaveScene(tiny, path));
    LightwaveSceneLoader loader(140.0f);
    ASSERT_TRUE(loader.open(path));
    clearLog();
    Reference<PrepareToFight> part(new PrepareToFight());
    Reference<ShapeExtrude> extrude;
    Reference<SpringSystem> springs;
    std::vector<SpringAnchor> anchors;
    ASSERT_TRUE(part->setupTentacles(14, 16, {}, loader, extrude, springs, anchors));
    EXPECT_TRUE(part->getParticleBlasters().empty());
    EXPECT_EQ(0, springs->getParticleCount());
    EXPECT_TRUE(logContains("no item 14")) << logText();
}

TEST(PrepareToFightScheduleTest, CameraIsTheCurvesFloorClampedToTheList)
{
    // The curve value is floored and clamped to 0 .. count - 1. For example, -0.5 gives 0, 2.7
    // gives 2, and 4.0 with count 4 gives 3.
    EXPECT_EQ(0, PrepareToFight::selectCamera(-0.5f, 4));
    EXPECT_EQ(2, PrepareToFight::selectCamera(2.7f, 4));
    EXPECT_EQ(3, PrepareToFight::selectCamera(4.0f, 4));
    // A huge value clamps to the last camera and NaN falls to the first, so neither becomes an
    // out-of-range index.
    EXPECT_EQ(3, PrepareToFight::selectCamera(1.0e30f, 4));
    EXPECT_EQ(0, PrepareToFight::selectCamera(std::nanf(""), 4));
}

TEST(PrepareToFightScheduleTest, TouchDownWindowsIncludeBothEnds)
{
    PrepareToFight::FighterTouchDown touchDown;
    touchDown.start = 236.0f;
    touchDown.stop = 244.0f;
    // Both bounds are active: 236 and 244 are inside, while 0.01 beyond either end is outside.
    EXPECT_FALSE(PrepareToFight::isTouchDownActive(touchDown, 235.99f));
    EXPECT_TRUE(PrepareToFight::isTouchDownActive(touchDown, 236.0f));
    EXPECT_TRUE(PrepareToFight::isTouchDownActive(touchDown, 244.0f));
    EXPECT_FALSE(PrepareToFight::isTouchDownActive(touchDown, 244.01f));
}
