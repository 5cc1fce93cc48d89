// The last part without a context: which scenes it refuses instead of
// reading past their records, the tube particles' collision with the floor,
// the room's boxes and the target fighter, the fighters' box table, the glow
// pulse, the emission schedule and the falling debris.
#include "thefight/thefight.h"

#include "envelopecontrollers.h"
#include "lightwavesceneloader.h"
#include "lightwavescenewriter.h"
#include "logcapture.h"
#include "testsupport.h"

#include "math/envelope.h"
#include "math/envelopekey.h"
#include "math/randomgenerator.h"
#include "rend/mesh.h"
#include "rend/meshregistry.h"
#include "scenegraph/group.h"
#include "scenegraph/model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace
{
typedef Vector3<float> V3;

// A scene the part can read: an opening camera, the second fighter's body
// parts at 1..12 and the first's at 13..24 (layers as given), and null items
// up to count.
LightwaveScene makeScene(int count, const std::function<int(int fighter, int part)>& layer)
{
    // Item 0 is the camera, so with count 61 the scene is the camera, 24 body parts and 36 null
    // items; the loops below depend on the camera being added first.
    LightwaveScene scene;
    LightwaveItem camera;
    camera.kind = LIK_CAMERA;
    camera.name = "Camera";
    camera.setStaticTransform(V3(0, 2, 8), V3(0, 0, 0));
    scene.add(camera);
    // Fighter 0 fills items 1 to 12 and fighter 1 items 13 to 24, so a body part's item index is 1
    // + 12 × fighter + k; the "layer 13" case (fighter 1, k 4) lands on item 17, and the "layer
    // 14" case (fighter 0, k 0) on item 1, as their logged messages expect.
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
    // Each filler is named after the size before it is added, so names stay unique; with count 61
    // the first is "Null25".
    while (int(scene.items.size()) < count)
    {
        LightwaveItem item;
        item.kind = LIK_NULL_OBJECT;
        item.name = "Null" + std::to_string(scene.items.size());
        item.setStaticTransform(V3(0, 0, 0), V3(0, 0, 0));
        scene.add(item);
    }
    // A count below 25 cuts body parts off the end, which is how a scene can be made that is too
    // short even for its fighters.
    while (int(scene.items.size()) > count)
        scene.items.pop_back();
    return scene;
}

// The scene goes through the real writer and loader, so the checks below see loader records rather
// than hand-built ones; the EXPECTs report a failed write or open without stopping, and the
// records are returned either way.
std::vector<LightwaveSceneLoader::Node> loadRecords(const LightwaveScene& scene, const std::string& name)
{
    std::string path = testsupport::makeTempDir("thefight") + "/" + name + ".lws";
    EXPECT_TRUE(writeLightwaveScene(scene, path));
    // 140.0f is passed as the loader takes it, the same value in every test here.
    LightwaveSceneLoader loader(140.0f);
    EXPECT_TRUE(loader.open(path));
    return loader.getNodes();
}

// Both fighters get layers 1 to 12 in item order, the layout every accepted scene starts from.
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
    // The "other order" case gives fighter 1 layers 2, 1, 3, … while fighter 0 keeps 1, 2, 3, …,
    // and is refused; "same other order" gives both fighters 12 down to 1 and is accepted, so the
    // check compares the two fighters with each other rather than requiring ascending layers.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<LightwaveSceneLoader::Node> records = loadRecords(makeScene(c.count, c.layer), "scene");
        // One record per item confirms that a refusal comes from checkSceneRecords and not from
        // records lost on the way through the file.
        ASSERT_EQ(size_t(c.count), records.size());
        // The capture is made after loading, so only messages from the check itself are searched.
        testsupport::LogCapture log;
        EXPECT_EQ(c.accepted, TheFight::checkSceneRecords(records));
        if (c.logged != nullptr)
        {
            EXPECT_TRUE(log.contains(c.logged)) << testsupport::readFile(log.getPath());
        }
    }
    // A record of another kind among the body parts.
    LightwaveScene scene = makeScene(61, inOrder);
    // Item 7 lies inside the first block of body parts (items 1 to 12); only its kind and name
    // change, so the refusal is for the kind alone.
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
        // Each call handles one record; layers 1 and 12 are accepted, giving boxes[0] for layer 1
        // and boxes[1] for layer 12 in call order.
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
    // Refused layers add neither a box nor a node, so the two lists stay the same length and stay
    // paired.
    EXPECT_EQ(2u, boxes.size());
    EXPECT_EQ(2u, nodes.size());
    // The refusal flag stays set once any record has been refused; only the message for layer 13
    // is checked, not one for layer 0.
    EXPECT_TRUE(op.hasRefused());
    EXPECT_TRUE(log.contains("fighter.lwo has layer 13, the fighter's boxes cover layers 1 to 12"));
    // Items of other kinds get no box.
    record.kind = LightwaveSceneLoader::NK_NULL_OBJECT;
    record.layer = 1;
    // A valid layer on a record of another kind still gets no box.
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
        // The plane's normal is +y with offset -0.03125, so points with y = 0.03125 lie on it.
        environment.push_back(new PlaneIntersector(Plane<float>(0.0f, 1.0f, 0.0f, -0.03125f)));
        // Half extents of 1 make the room box span x 4 to 6 and y 0 to 2; its bottom dips below
        // the floor, which the "floor and box" case relies on.
        Reference<BoxIntersector> room(new BoxIntersector(V3(5, 1, 0), V3(1, 1, 1)));
        room->setAxes(V3(1, 0, 0), V3(0, 1, 0), V3(0, 0, 1));
        // The room box joins the floor in the shared environment list, while fighter boxes live in
        // their own list, which the physics treats by time.
        environment.push_back(Reference<Intersector>(room.get()));
        Reference<BoxIntersector> fighter(new BoxIntersector(V3(-5, 1, 0), V3(1, 1, 1)));
        fighter->setAxes(V3(1, 0, 0), V3(0, 1, 0), V3(0, 0, 1));
        fighters.push_back(fighter);
    }
    std::vector<Reference<Intersector>> environment;
    std::vector<Reference<BoxIntersector>> fighters;
    // 500 is before 524, when fighter boxes still collide.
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
    // In the room case the path enters the box face at x = 4, and the result is 3.999; in the
    // fighter case the face is at x = -4, and the result is -3.85. The margins differ by the kind
    // of shape hit.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Collision world;
        world.time = c.time;
        // The physics is given the addresses of world's lists and time, and world is rebuilt for
        // every case, so no state carries between cases.
        TheFightSpringPhysicsFunc physics(&world.environment, &world.fighters, &world.time);
        V3 position = c.to;
        // evaluate gets the previous and the proposed position, corrects the proposal in place and
        // returns whether the particle is pinned; only a lone floor contact pins.
        EXPECT_EQ(c.pinned, physics.evaluate(c.from, position));
        EXPECT_NEAR(c.expected.x, position.x, 1.0e-4f);
        EXPECT_NEAR(c.expected.y, position.y, 1.0e-4f);
        EXPECT_NEAR(c.expected.z, position.z, 1.0e-4f);
    }
}

TEST(TheFightTimingTest, GlowPulsesAndEmissionsFireOnceInScheduleOrder)
{
    // At beat 438.5 the first fighter's glow is the base plus 3 and the second's the base plus
    // about 2.56; one beat later the first is back to the base.
    EXPECT_NEAR(0.5f + 3.0f, TheFight::firstFighterGlow(0.5f, 438.5f), 1.0e-3f);
    EXPECT_NEAR(0.5f + 2.56f, TheFight::secondFighterGlow(0.5f, 438.5f), 1.0e-2f);
    EXPECT_NEAR(0.5f, TheFight::firstFighterGlow(0.5f, 439.5f), 1.0e-3f);
    // Camera indices are clamped to 0 … count − 1 and fractions are dropped: -0.5 gives 0, 2.7
    // gives 2 and 12 with 9 cameras gives 8.
    EXPECT_EQ(0, TheFight::selectCamera(-0.5f, 9));
    EXPECT_EQ(2, TheFight::selectCamera(2.7f, 9));
    EXPECT_EQ(8, TheFight::selectCamera(12.0f, 9));

    // The schedule is filled by hand on a part that is never initiated, so the entries and their
    // indices 0 to 4 are exactly those pushed here.
    Reference<TheFight> part(new TheFight());
    std::vector<std::pair<float, bool>>& schedule = part->getEmissionSchedule();
    for (float beat : {524.0f, 486.25f, 502.0f, 494.5f, 510.0f})
        schedule.push_back(std::make_pair(beat, false));
    // A jump past 486.25 and 494.5: the first fires now, the other next frame.
    EXPECT_EQ(1, part->takeDueEmission(495.0f));
    // One entry is taken per call, even when several are due at once.
    EXPECT_EQ(3, part->takeDueEmission(495.1f));
    // Entries already marked fired are never returned again.
    EXPECT_EQ(-1, part->takeDueEmission(495.2f));
    // The ring waits until after 524.
    EXPECT_EQ(2, part->takeDueEmission(524.0f));
    EXPECT_EQ(4, part->takeDueEmission(524.0f));
    EXPECT_EQ(-1, part->takeDueEmission(524.0f));
    EXPECT_EQ(0, part->takeDueEmission(524.01f));
    // Backwards in time nothing fires again.
    EXPECT_EQ(-1, part->takeDueEmission(490.0f));
    // By now every entry has fired, so even a later time finds nothing.
    EXPECT_EQ(-1, part->takeDueEmission(530.0f));
}

namespace
{
// The key spacing and the squared step that the position differences below are measured in.
const float DEBRIS_STEP = 1.0f / 30.0f;
const float DEBRIS_DT2 = DEBRIS_STEP * DEBRIS_STEP;
// The cap on position keys per piece; the same 16384 appears in the logged message.
const int DEBRIS_MAX_KEYS = 16384;

// A "debris" mesh of the given number of index bins, registered for the
// lifetime of the object; bin i starts at index 6 i.
struct DebrisMesh
{
    explicit DebrisMesh(int bins)
    {
        Reference<Mesh> mesh(new Mesh());
        if (bins > 0)
        {
            // Bin i starts at index 6 i, so a piece's first index reveals which bin it drew: bin 2
            // gives 12.
            IndexBin* table = new IndexBin[bins];
            for (int i = 0; i < bins; ++i)
                table[i] = IndexBin{6 * i, 6 * i + 5, 6, 0, 3, 0};
            // With zero bins the mesh is registered without a table, which gives the "no index
            // bins" case.
            mesh->setIndexBins(table, bins);
        }
        // The mesh is registered under the name createDebris looks up, and the destructor removes
        // it, so each test controls whether the mesh exists by the object's scope.
        MeshRegistry::add("debris", mesh);
    }
    ~DebrisMesh() { MeshRegistry::remove("debris"); }
};

struct DebrisKey
{
    float time, value;
};

std::vector<DebrisKey> debrisKeys(const Reference<Node>& piece, int channel)
{
    std::vector<DebrisKey> keys;
    // Only the first controller is examined; channels 0 to 2 are the position and 3 to 5 the
    // rotation, as checkDebrisPiece reads them.
    auto* controller = dynamic_cast<PositionRotationController*>(piece->getController(0).get());
    if (controller == nullptr)
    {
        ADD_FAILURE() << "the first controller is not a position-rotation controller";
        return keys;
    }
    // Keys form a list linked through m_next; each must be TCB with zero tension, continuity and
    // bias.
    for (const EnvelopeKey* key = controller->getEnvelope(channel)->getFirstKey(); key != nullptr; key = key->m_next)
    {
        EXPECT_EQ(int(EnvelopeKey::ST_TCB), key->m_spantype);
        EXPECT_EQ(0.0f, key->m_tension);
        EXPECT_EQ(0.0f, key->m_continuity);
        EXPECT_EQ(0.0f, key->m_bias);
        keys.push_back(DebrisKey{key->m_time, key->m_value});
    }
    return keys;
}

// The index bin's first index, then every key of the six channels.
std::vector<float> debrisRecord(const Reference<Node>& piece)
{
    std::vector<float> record;
    auto* model = dynamic_cast<SubModel*>(piece.get());
    // -1 stands in for the first index when the piece is not a SubModel, so records of such pieces
    // can still be compared.
    record.push_back(model != nullptr ? float(model->getIndexBin().firstIndex) : -1.0f);
    for (int c = 0; c < 6; ++c)
        for (const DebrisKey& key : debrisKeys(piece, c))
        {
            record.push_back(key.time);
            record.push_back(key.value);
        }
    return record;
}

// Checks one piece against the generator's next draws (three for the start,
// x and z of the velocity, the bin, three and three for the rotation), and
// returns its number of position keys.
int checkDebrisPiece(const Reference<Node>& piece, RandomGenerator& draws, const V3& origin, float time, int bins)
{
    // Each piece takes 12 draws, in this order: 3 start, 2 velocity, 1 bin and 6 turn; pieces are
    // checked in creation order, so piece n uses draws 12 n to 12 n + 11 of a generator seeded as
    // createDebris seeds its own.
    float start[3], velocity[2], turn[6];
    for (float& f : start)
        f = draws.nextFloat();
    for (float& f : velocity)
        f = draws.nextFloat();
    // With 3 bins the bin is the draw modulo 3, and the expected first index is 6 × bin.
    int bin = draws.nextInt() % bins;
    for (float& f : turn)
        f = draws.nextFloat();

    auto* model = dynamic_cast<SubModel*>(piece.get());
    EXPECT_TRUE(model != nullptr);
    if (model != nullptr)
    {
        EXPECT_EQ(6 * bin, model->getIndexBin().firstIndex);
    }
    EXPECT_EQ(0x47u, piece->getTransform().m_flags);
    EXPECT_EQ(1.0f, piece->getTransform().m_scale.x);
    EXPECT_EQ(1.0f, piece->getTransform().m_scale.y);
    EXPECT_EQ(1.0f, piece->getTransform().m_scale.z);
    EXPECT_EQ(2, piece->getControllerCount());

    std::vector<DebrisKey> x = debrisKeys(piece, 0), y = debrisKeys(piece, 1), z = debrisKeys(piece, 2);
    EXPECT_FALSE(y.empty());
    // Stops here, before the loops below index x and z by the length of y.
    if (y.empty() || x.size() != y.size() || z.size() != y.size())
    {
        ADD_FAILURE() << "position channels of " << x.size() << ", " << y.size() << " and " << z.size() << " keys";
        return 0;
    }
    const float origins[3] = {origin.x, origin.y, origin.z};
    const std::vector<DebrisKey>* channels[3] = {&x, &y, &z};
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_EQ(time + 0.125f, (*channels[c])[0].time);
        // The first key comes 0.125 after time at origin + 0.1 × start; an origin y of 2 with a
        // start draw of 0.5 gives 2.05.
        EXPECT_FLOAT_EQ(origins[c] + 0.1f * start[c], (*channels[c])[0].value);
    }
    size_t count = y.size();
    for (size_t k = 1; k < count; ++k)
    {
        EXPECT_NEAR(DEBRIS_STEP, y[k].time - y[k - 1].time, 1.0e-4f) << "key " << k;
        EXPECT_EQ(y[k].time, x[k].time);
        EXPECT_EQ(y[k].time, z[k].time);
        // Keys after the first are taken only while the piece is above the floor.
        EXPECT_GT(y[k].value, 0.0f) << "key " << k;
        // Each horizontal step is the same, 0.5 × velocity × step², so x and z move in straight
        // lines while y falls.
        EXPECT_NEAR(0.5f * velocity[0] * DEBRIS_DT2, x[k].value - x[k - 1].value, 1.0e-5f);
        EXPECT_NEAR(0.5f * velocity[1] * DEBRIS_DT2, z[k].value - z[k - 1].value, 1.0e-5f);
    }
    if (count > 1)
    {
        // The first vertical step is +step² (about 0.00111), and later steps turn negative, so the
        // piece rises slightly before it falls.
        EXPECT_NEAR(DEBRIS_DT2, y[1].value - y[0].value, 1.0e-5f);
        // One more step, a little faster than the last, would not be above the floor.
        float last = y[count - 1].value - y[count - 2].value;
        EXPECT_LT(last, 0.0f);
        EXPECT_LE(y[count - 1].value + last - DEBRIS_DT2 * DEBRIS_DT2, 1.0e-6f);
    }

    // The rotation: keyed at time and where the fall ends.
    float end = y[count - 1].time + DEBRIS_STEP;
    for (int c = 0; c < 3; ++c)
    {
        std::vector<DebrisKey> keys = debrisKeys(piece, 3 + c);
        EXPECT_EQ(2u, keys.size());
        if (keys.size() != 2)
            continue;
        EXPECT_EQ(time, keys[0].time);
        EXPECT_FLOAT_EQ(0.1f * turn[c], keys[0].value);
        EXPECT_EQ(end, keys[1].time);
        EXPECT_FLOAT_EQ(0.1f * turn[c] + 0.1f * turn[3 + c], keys[1].value);
    }

    // Shown from time to the end of the fall, where it rests on its last key.
    piece->update(std::nextafter(time, -1.0e9f));
    EXPECT_FALSE(piece->isEnabled());
    piece->update(time);
    EXPECT_TRUE(piece->isEnabled());
    piece->update(end);
    EXPECT_TRUE(piece->isEnabled());
    EXPECT_EQ(y[count - 1].value, piece->getTransform().m_translation.y);
    // The rotation read back at end is the negative of the last x rotation key, 0.1 × (turn[0] +
    // turn[3]).
    EXPECT_NEAR(-0.1f * (turn[0] + turn[3]), piece->getTransform().m_rotation.x, 1.0e-6f);
    piece->update(std::nextafter(end, 1.0e9f));
    EXPECT_FALSE(piece->isEnabled());
    return int(count);
}
}

TEST(TheFightDebrisTest, EightPiecesFallToTheFloorKeyedEveryThirtiethBeat)
{
    DebrisMesh mesh(3);
    const float time = 480.0f;
    for (const V3& origin : {V3(1.0f, 2.0f, -3.0f), V3(0.0f, 0.0f, 0.0f), V3(-4.0f, 12.0f, 6.0f)})
    {
        SCOPED_TRACE(origin.y);
        std::vector<Reference<Node>> pieces;
        TheFight::createDebris(pieces, origin, time);
        ASSERT_EQ(8u, pieces.size());
        // A fresh generator for each origin matches three separate createDebris calls only if
        // every call starts from the same seed.
        RandomGenerator draws(1);
        for (const Reference<Node>& piece : pieces)
        {
            int keys = checkDebrisPiece(piece, draws, origin, time, 3);
            EXPECT_LT(keys, DEBRIS_MAX_KEYS);
        }
    }
}

TEST(TheFightDebrisTest, EveryOriginEnds)
{
    DebrisMesh mesh(1);
    struct Case
    {
        const char* name;
        float y;
        // Below the floor only the first key is taken; at 1e30 or infinity a step cannot move y,
        // so each piece reaches the cap.
        int keys; // per piece; 0 for "some, below the cap"
        bool logged;
    } cases[] = {
        {"below the floor: one key", -5.0f, 1, false},
        {"100 above the floor: lands", 100.0f, 0, false},
        {"too far up for a step to move it", 1.0e30f, DEBRIS_MAX_KEYS, true},
        {"infinitely far up", INFINITY, DEBRIS_MAX_KEYS, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        testsupport::LogCapture log;
        std::vector<Reference<Node>> pieces;
        TheFight::createDebris(pieces, V3(0.0f, c.y, 0.0f), 20.0f);
        ASSERT_EQ(8u, pieces.size());
        for (const Reference<Node>& piece : pieces)
        {
            size_t keys = debrisKeys(piece, 1).size();
            if (c.keys > 0)
            {
                EXPECT_EQ(size_t(c.keys), keys);
            }
            else
            {
                EXPECT_LT(keys, size_t(DEBRIS_MAX_KEYS));
            }
        }
        // Only piece 7, the last of the eight, is looked for in the log, for the capped cases.
        EXPECT_EQ(c.logged, log.contains("TheFight::createDebris() piece 7 is still above the floor after 16384 keys"))
            << testsupport::readFile(log.getPath());
    }
}

TEST(TheFightDebrisTest, SameInputsGiveTheSamePiecesAndNoMeshGivesNone)
{
    std::vector<Reference<Node>> pieces;
    {
        DebrisMesh mesh(5);
        TheFight::createDebris(pieces, V3(0.5f, 1.5f, 0.0f), 500.0f);
        // createDebris appends to the vector, so two calls give 16 pieces, and piece i must equal
        // piece i + 8.
        TheFight::createDebris(pieces, V3(0.5f, 1.5f, 0.0f), 500.0f);
    }
    ASSERT_EQ(16u, pieces.size());
    for (size_t i = 0; i < 8; ++i)
    {
        std::vector<float> first = debrisRecord(pieces[i]);
        EXPECT_GT(first.size(), 20u);
        EXPECT_EQ(first, debrisRecord(pieces[i + 8])) << "piece " << i;
    }
    // The pieces differ from one another.
    EXPECT_NE(debrisRecord(pieces[0]), debrisRecord(pieces[1]));

    struct Case
    {
        const char* name;
        int bins; // -1: no mesh
        const char* logged;
    } cases[] = {
        {"no mesh", -1, "TheFight::createDebris() unable to find mesh: debris"},
        {"no index bins", 0, "TheFight::createDebris() mesh debris has 0 index bins, needs 1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // No object for the no-mesh case, so the registry holds no "debris" while createDebris
        // runs.
        std::unique_ptr<DebrisMesh> mesh(c.bins >= 0 ? new DebrisMesh(c.bins) : nullptr);
        testsupport::LogCapture log;
        TheFight::createDebris(pieces, V3(0.0f, 1.0f, 0.0f), 500.0f);
        // Both failures append nothing, leaving the 16 pieces from before.
        EXPECT_EQ(16u, pieces.size());
        EXPECT_TRUE(log.contains(c.logged)) << testsupport::readFile(log.getPath());
    }
}
