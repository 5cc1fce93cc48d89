// The last part without a context: which scenes it refuses instead of
// reading past their records, the tube particles' collision with the floor,
// the room's boxes and the target fighter, the fighters' box table, the glow
// pulse and the emission schedule.
#include "thefight/thefight.h"

#include "lightwavesceneloader.h"
#include "lightwavescenewriter.h"
#include "logcapture.h"
#include "testsupport.h"

#include "scenegraph/group.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
typedef Vector3<float> V3;

// A scene the part can read: an opening camera, the second fighter's body
// parts at 1..12 and the first's at 13..24 (layers as given), and null items
// up to count.
LightwaveScene makeScene(int count, const std::function<int(int fighter, int part)>& layer)
{
    LightwaveScene scene;
    LightwaveItem camera;
    camera.kind = LIK_CAMERA;
    camera.name = "Camera";
    camera.setStaticTransform(V3(0, 2, 8), V3(0, 0, 0));
    scene.add(camera);
    for (int fighter = 0; fighter < 2; ++fighter)
        for (int k = 0; k < 12; ++k)
        {
            LightwaveItem part;
            part.kind = LIK_OBJECT_LAYER;
            part.name = "Objects/fighter.lwo";
            part.layer = layer(fighter, k);
            part.setStaticTransform(V3(0, 0, 0), V3(0, 0, 0));
            scene.add(part);
        }
    while (int(scene.items.size()) < count)
    {
        LightwaveItem item;
        item.kind = LIK_NULL_OBJECT;
        item.name = "Null" + std::to_string(scene.items.size());
        item.setStaticTransform(V3(0, 0, 0), V3(0, 0, 0));
        scene.add(item);
    }
    while (int(scene.items.size()) > count)
        scene.items.pop_back();
    return scene;
}

std::vector<LightwaveSceneLoader::Node> loadRecords(const LightwaveScene& scene, const std::string& name)
{
    std::string path = testsupport::makeTempDir("thefight") + "/" + name + ".lws";
    EXPECT_TRUE(writeLightwaveScene(scene, path));
    LightwaveSceneLoader loader(140.0f);
    EXPECT_TRUE(loader.open(path));
    return loader.getNodes();
}

int inOrder(int, int k)
{
    return k + 1;
}
}

TEST(TheFightSceneCheckTest, RefusesScenesItWouldReadOutOfRange)
{
    struct Case
    {
        const char* name;
        int count;
        std::function<int(int, int)> layer;
        bool accepted;
        const char* logged;
    } cases[] = {
        {"complete", 61, inOrder, true, nullptr},
        {"short", 60, inOrder, false, "the scene holds 60 items, needs 61"},
        {"fighters only", 25, inOrder, false, "the scene holds 25 items, needs 61"},
        {"layer 13", 61, [](int f, int k) { return f == 1 && k == 4 ? 13 : k + 1; }, false,
         "item 17 (fighter.lwo) is not a fighter body part of layer 1 to 12"},
        {"second fighter's layer 14", 61, [](int f, int k) { return f == 0 && k == 0 ? 14 : k + 1; }, false,
         "item 1 (fighter.lwo) is not a fighter body part of layer 1 to 12"},
        {"other order", 61, [](int f, int k) { return f == 1 && k < 2 ? 2 - k : k + 1; }, false,
         "the fighters' body part 0 has layer 2 for one fighter and 1 for the other"},
        {"same other order", 61, [](int, int k) { return 12 - k; }, true, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<LightwaveSceneLoader::Node> records = loadRecords(makeScene(c.count, c.layer), "scene");
        ASSERT_EQ(size_t(c.count), records.size());
        testsupport::LogCapture log;
        EXPECT_EQ(c.accepted, TheFight::checkSceneRecords(records));
        if (c.logged != nullptr)
        {
            EXPECT_TRUE(log.contains(c.logged)) << testsupport::readFile(log.getPath());
        }
    }
    // A record of another kind among the body parts.
    LightwaveScene scene = makeScene(61, inOrder);
    scene.items[7].kind = LIK_NULL_OBJECT;
    scene.items[7].name = "NotAPart";
    testsupport::LogCapture log;
    EXPECT_FALSE(TheFight::checkSceneRecords(loadRecords(scene, "nullpart")));
    EXPECT_TRUE(log.contains("item 7 (NotAPart) is not a fighter body part")) << testsupport::readFile(log.getPath());
}

TEST(TheFightSceneCheckTest, BoxTableCoversLayersOneToTwelveOnly)
{
    std::vector<Reference<BoxIntersector>> boxes;
    std::vector<Reference<Node>> nodes;
    FighterIntersectorsOp op(&boxes, &nodes);
    LightwaveSceneLoader::Node record;
    record.kind = LightwaveSceneLoader::NK_OBJECT_LAYER;
    record.name = "fighter.lwo";
    Reference<Node> node(new Group());
    for (int layer : {1, 12})
    {
        record.layer = layer;
        op(node, record);
    }
    ASSERT_EQ(2u, boxes.size());
    EXPECT_FLOAT_EQ(-1.1194f, boxes[0]->getCentre().x);
    EXPECT_FLOAT_EQ(0.116264f, boxes[1]->getHalfExtents().z);
    EXPECT_FALSE(op.hasRefused());

    testsupport::LogCapture log;
    for (int layer : {0, 13})
    {
        record.layer = layer;
        op(node, record);
    }
    EXPECT_EQ(2u, boxes.size());
    EXPECT_EQ(2u, nodes.size());
    EXPECT_TRUE(op.hasRefused());
    EXPECT_TRUE(log.contains("fighter.lwo has layer 13, the fighter's boxes cover layers 1 to 12"));
    // Items of other kinds get no box.
    record.kind = LightwaveSceneLoader::NK_NULL_OBJECT;
    record.layer = 1;
    op(node, record);
    EXPECT_EQ(2u, boxes.size());
}

namespace
{
// A floor at y = 0.03125, a unit box centred at (5, 1, 0), and one target
// fighter box at (-5, 1, 0).
struct Collision
{
    Collision()
    {
        environment.push_back(new PlaneIntersector(Plane<float>(0.0f, 1.0f, 0.0f, -0.03125f)));
        Reference<BoxIntersector> room(new BoxIntersector(V3(5, 1, 0), V3(1, 1, 1)));
        room->setAxes(V3(1, 0, 0), V3(0, 1, 0), V3(0, 0, 1));
        environment.push_back(Reference<Intersector>(room.get()));
        Reference<BoxIntersector> fighter(new BoxIntersector(V3(-5, 1, 0), V3(1, 1, 1)));
        fighter->setAxes(V3(1, 0, 0), V3(0, 1, 0), V3(0, 0, 1));
        fighters.push_back(fighter);
    }
    std::vector<Reference<Intersector>> environment;
    std::vector<Reference<BoxIntersector>> fighters;
    float time = 500.0f;
};
}

TEST(TheFightCollisionTest, TubeParticlesMeetFloorRoomAndTarget)
{
    struct Case
    {
        const char* name;
        float time;
        V3 from, to;
        bool pinned;
        V3 expected;
    } cases[] = {
        {"floor only: onto the floor, pinned", 500.0f, V3(0, 0.5f, 0), V3(0, -0.5f, 0), true, V3(0, 0.03125f, 0)},
        {"in the air: untouched", 500.0f, V3(0, 2, 0), V3(0.5f, 1.5f, 0), false, V3(0.5f, 1.5f, 0)},
        // Entering the room box from -x: pushed back out past the nearer contact.
        {"room box: out by 0.001", 500.0f, V3(3.5f, 1.5f, 0), V3(4.5f, 1.5f, 0), false, V3(3.999f, 1.5f, 0)},
        // Floor and box at once: moved onto the floor, then out of the box
        // past its nearer contact (the exit through its bottom), not pinned.
        {"floor and box: not pinned", 500.0f, V3(3.5f, 0.5f, 0), V3(4.5f, -0.5f, 0), false,
         V3(4.567572f, -0.000424f, 0)},
        {"fighter box: out by 0.15", 500.0f, V3(-2.5f, 1.5f, 0), V3(-4.5f, 1.5f, 0), false, V3(-3.85f, 1.5f, 0)},
        {"after 524 the fighters are gone", 524.5f, V3(-2.5f, 1.5f, 0), V3(-4.5f, 1.5f, 0), false,
         V3(-4.5f, 1.5f, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Collision world;
        world.time = c.time;
        TheFightSpringPhysicsFunc physics(&world.environment, &world.fighters, &world.time);
        V3 position = c.to;
        EXPECT_EQ(c.pinned, physics.evaluate(c.from, position));
        EXPECT_NEAR(c.expected.x, position.x, 1.0e-4f);
        EXPECT_NEAR(c.expected.y, position.y, 1.0e-4f);
        EXPECT_NEAR(c.expected.z, position.z, 1.0e-4f);
    }
}

TEST(TheFightTimingTest, GlowPulsesAndEmissionsFireOnceInScheduleOrder)
{
    EXPECT_NEAR(0.5f + 3.0f, TheFight::firstFighterGlow(0.5f, 438.5f), 1.0e-3f);
    EXPECT_NEAR(0.5f + 2.56f, TheFight::secondFighterGlow(0.5f, 438.5f), 1.0e-2f);
    EXPECT_NEAR(0.5f, TheFight::firstFighterGlow(0.5f, 439.5f), 1.0e-3f);
    EXPECT_EQ(0, TheFight::selectCamera(-0.5f, 9));
    EXPECT_EQ(2, TheFight::selectCamera(2.7f, 9));
    EXPECT_EQ(8, TheFight::selectCamera(12.0f, 9));

    Reference<TheFight> part(new TheFight());
    std::vector<std::pair<float, bool>>& schedule = part->getEmissionSchedule();
    for (float beat : {524.0f, 486.25f, 502.0f, 494.5f, 510.0f})
        schedule.push_back(std::make_pair(beat, false));
    // A jump past 486.25 and 494.5: the first fires now, the other next frame.
    EXPECT_EQ(1, part->takeDueEmission(495.0f));
    EXPECT_EQ(3, part->takeDueEmission(495.1f));
    EXPECT_EQ(-1, part->takeDueEmission(495.2f));
    // The ring waits until after 524.
    EXPECT_EQ(2, part->takeDueEmission(524.0f));
    EXPECT_EQ(4, part->takeDueEmission(524.0f));
    EXPECT_EQ(-1, part->takeDueEmission(524.0f));
    EXPECT_EQ(0, part->takeDueEmission(524.01f));
    // Backwards in time nothing fires again.
    EXPECT_EQ(-1, part->takeDueEmission(490.0f));
    EXPECT_EQ(-1, part->takeDueEmission(530.0f));
}
