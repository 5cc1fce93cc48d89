#include "thefightscene.h"

#include "thefightlayout.h"

#include "../fighter/fightermesh.h"

#include "lightwavecameras.h"
#include "math/randomgenerator.h"
#include "materialpainting.h"

#include <cmath>

namespace thefightscene
{
using namespace thefightlayout;

const float CAMERA_CUT_BEATS[CAMERA_COUNT] = {438.0f, 456.0f, 470.0f, 482.0f, 497.0f, 512.0f, 524.0f, 545.0f, 566.0f};

namespace
{
const float PI = 3.14159265f;
const float PART_START = 438.0f;
const float PART_END = 591.0f;
const float FIGHTERS_END = 524.0f;

float seconds(float beats)
{
    return lightwaveSecondsFromBeats(beats);
}

LightwaveEnvelope constant(float value)
{
    return LightwaveEnvelope::constant(value);
}

// Where each body part turns: the fighter mesh's joint of its layer.
V3 joint(int layer)
{
    return fightermesh::partJoint(layer);
}
// The parent layer of each layer (0: the hips are the root).
const int PARENT_LAYERS[FIGHTER_PART_COUNT] = {2, 5, 4, 5, 6, 0, 6, 7, 6, 9, 5, 5};

// A body part: its joint as pivot, placed at the joint in its parent's
// space; swing gives its rotation curves.
LightwaveItem bodyPart(int layer, int firstItem)
{
    LightwaveItem item;
    item.kind = LIK_OBJECT_LAYER;
    item.name = "Objects/fighter.lwo";
    item.layer = layer;
    int parentLayer = PARENT_LAYERS[layer - 1];
    item.parent = parentLayer > 0 ? firstItem + parentLayer - 1 : -1;
    item.pivot = joint(layer);
    item.channels.resize(9);
    for (int c = 0; c < 3; ++c)
        item.channels[c] = constant(c == 0 ? joint(layer).x : (c == 1 ? joint(layer).y : joint(layer).z));
    for (int c = 3; c < 9; ++c)
        item.channels[c] = constant(c < 6 ? 0.0f : 1.0f);
    return item;
}

// One fighter: the hips hover and sidestep facing the other fighter; arms
// and legs swing; the right arm points at the other fighter for each launch.
void addFighter(LightwaveScene& scene, int firstItem, const V3& home, const V3& opponent, const float launches[2],
                unsigned seed)
{
    std::vector<LightwaveItem> parts;
    for (int layer = 1; layer <= FIGHTER_PART_COUNT; ++layer)
        parts.push_back(bodyPart(layer, firstItem));

    RandomGenerator rng(seed);
    float facing = lookAngles(opponent - home).x;
    LightwaveItem& hips = parts[5];
    for (int c = 0; c < 6; ++c)
        hips.channels[c] = LightwaveEnvelope();
    for (float t = PART_START; t <= FIGHTERS_END + 0.01f; t += 4.0f)
    {
        // Circling slowly, bobbing on the beat, leaning into the fight.
        float phase = (t - PART_START) / 32.0f * PI;
        V3 offset(0.35f * rng.nextFloat(), 0.18f + 0.12f * std::sin(phase * 4.0f), 0.9f * std::sin(phase + float(seed)));
        V3 p = home + joint(6) + offset;
        hips.channels[0].key(seconds(t), p.x, LST_TCB);
        hips.channels[1].key(seconds(t), p.y, LST_TCB);
        hips.channels[2].key(seconds(t), p.z, LST_TCB);
        hips.channels[3].key(seconds(t), facing + 0.18f * rng.nextFloat(), LST_TCB);
        hips.channels[4].key(seconds(t), 0.06f + 0.04f * rng.nextFloat(), LST_TCB);
        hips.channels[5].key(seconds(t), 0.06f * rng.nextFloat(), LST_TCB);
    }

    // Arms: a slow guard swing; legs: a walking sway.
    for (int layer : {2, 4, 7, 9})
    {
        LightwaveItem& limb = parts[layer - 1];
        float side = (layer == 2 || layer == 7) ? -1.0f : 1.0f;
        bool arm = layer <= 4;
        limb.channels[5] = LightwaveEnvelope();
        limb.channels[4] = LightwaveEnvelope();
        for (float t = PART_START; t <= FIGHTERS_END + 0.01f; t += 2.0f)
        {
            float s = std::sin((t - PART_START) * PI * 0.25f + (arm ? 0.0f : PI * 0.5f));
            if (arm)
            {
                limb.channels[5].key(seconds(t), side * (0.9f + 0.15f * s), LST_TCB);
                limb.channels[4].key(seconds(t), -0.3f + 0.1f * s, LST_TCB);
            }
            else
            {
                limb.channels[5].key(seconds(t), 0.0f, LST_TCB);
                limb.channels[4].key(seconds(t), 0.25f * s * side, LST_TCB);
            }
        }
    }
    // The right upper arm (layer 4) swings forward for each launch: heading
    // -pi/2 turns the arm from +x to the fighter's front.
    LightwaveItem& rightArm = parts[3];
    rightArm.channels[3] = LightwaveEnvelope();
    rightArm.channels[3].key(seconds(PART_START), 0.0f, LST_TCB);
    for (int k = 0; k < 2; ++k)
    {
        float s = launches[k];
        rightArm.channels[3].key(seconds(s - 2.0f), 0.0f, LST_TCB);
        rightArm.channels[3].key(seconds(s - 0.5f), -1.35f, LST_TCB);
        rightArm.channels[3].key(seconds(s + 2.5f), -1.35f, LST_TCB);
        rightArm.channels[3].key(seconds(s + 4.5f), 0.0f, LST_TCB);
    }
    rightArm.channels[5] = LightwaveEnvelope();
    rightArm.channels[5].key(seconds(PART_START), -0.9f, LST_TCB);
    for (int k = 0; k < 2; ++k)
    {
        float s = launches[k];
        rightArm.channels[5].key(seconds(s - 2.0f), -0.9f, LST_TCB);
        rightArm.channels[5].key(seconds(s - 0.5f), 0.0f, LST_TCB);
        rightArm.channels[5].key(seconds(s + 2.5f), 0.0f, LST_TCB);
        rightArm.channels[5].key(seconds(s + 4.5f), -0.9f, LST_TCB);
    }
    // The head looks about.
    LightwaveItem& head = parts[10];
    head.channels[3] = LightwaveEnvelope();
    for (float t = PART_START; t <= FIGHTERS_END + 0.01f; t += 6.0f)
        head.channels[3].key(seconds(t), 0.3f * rng.nextFloat(), LST_TCB);

    for (int k = 0; k < FIGHTER_PART_COUNT; ++k)
    {
        int index = scene.add(parts[k]);
        (void)index;
    }
}

LightwaveItem makeLight(const char* name, int type, const V3& colour, float intensity, float range, const V3& position)
{
    LightwaveItem item = makeLightItem(name, type, colour, intensity, range);
    item.setStaticTransform(position, V3(0.0f, 0.0f, 0.0f));
    return item;
}

// A fire light: hot orange, flickering, brightest while the tubes burn.
LightwaveItem makeFireLight(const char* name, const V3& position, float from, float to, unsigned seed)
{
    LightwaveItem item = makeLight(name, LLT_POINT, V3(1.0f, 0.45f, 0.12f), 1.0f, 7.0f, position);
    RandomGenerator rng(seed);
    LightwaveEnvelope flicker;
    flicker.key(seconds(PART_START), 0.0f, LST_LINEAR);
    flicker.key(seconds(from - 1.0f), 0.0f, LST_LINEAR);
    for (float t = from; t <= to; t += 0.5f)
        flicker.key(seconds(t), 0.85f + 0.25f * rng.nextFloat(), LST_LINEAR);
    flicker.key(seconds(to + 2.0f), 0.0f, LST_LINEAR);
    item.intensityEnvelope = flicker;
    return item;
}

LightwaveItem makeNull(const std::string& name, const V3& position, const V3& scale = V3(1.0f, 1.0f, 1.0f))
{
    LightwaveItem item;
    item.kind = LIK_NULL_OBJECT;
    item.name = name;
    item.setStaticTransform(position, V3(0.0f, 0.0f, 0.0f), scale);
    return item;
}

// A floor ball: on the floor round the ring, circling it a quarter turn
// from 524 to the end.
LightwaveItem makeBall(int i)
{
    LightwaveItem item;
    item.kind = LIK_NULL_OBJECT;
    item.name = "FloorBall" + std::to_string(i + 1);
    item.channels.resize(9);
    for (float t = FIGHTERS_END; t <= PART_END + 0.01f; t += 8.5f)
    {
        float a = (float(i) + 0.5f) / float(FLOOR_BALL_COUNT) * 2.0f * PI + (t - FIGHTERS_END) / 67.0f * PI * 0.5f;
        item.channels[0].key(seconds(t), FLOOR_BALL_RING * std::cos(a), LST_TCB);
        item.channels[1].key(seconds(t), FLOOR_BALL_RADIUS, LST_TCB);
        item.channels[2].key(seconds(t), FLOOR_BALL_RING * 0.62f * std::sin(a), LST_TCB);
    }
    for (int c = 3; c < 9; ++c)
        item.channels[c] = constant(c < 6 ? 0.0f : 1.0f);
    return item;
}
}

LightwaveScene buildTheFightScene()
{
    LightwaveScene scene;
    // 0: the opening camera, over the credits end looking down the nave.
    scene.add(makeLinearCamera("CameraHall", {438.0f, 456.0f, V3(15.0f, 6.5f, 6.0f), V3(11.0f, 5.0f, 4.0f),
                                        V3(-4.0f, 2.0f, 0.0f), V3(-6.0f, 2.2f, 0.0f)}));
    // 1..12 the second fighter, 13..24 the first, facing each other.
    addFighter(scene, SECOND_FIGHTER_FIRST_ITEM, FIGHTER2_POSITION, FIGHTER1_POSITION, SECOND_FIGHTER_LAUNCHES, 0x2201u);
    addFighter(scene, FIRST_FIGHTER_FIRST_ITEM, FIGHTER1_POSITION, FIGHTER2_POSITION, FIRST_FIGHTER_LAUNCHES, 0x1101u);

    // 25..32 the other cameras, in cut order.
    scene.add(makeLinearCamera("CameraCircle", {456.0f, 470.0f, V3(-1.0f, 1.6f, 7.5f), V3(-9.0f, 2.4f, 5.5f),
                                          V3(-4.5f, 2.6f, 0.0f), V3(-3.0f, 2.5f, 0.0f)}));
    scene.add(makeLinearCamera("CameraSide", {470.0f, 482.0f, V3(-1.0f, 2.8f, 5.9f), V3(1.0f, 2.4f, 5.6f),
                                        V3(0.0f, 2.4f, 0.0f), V3(0.0f, 2.2f, 0.0f)}));
    scene.add(makeLinearCamera("CameraFire", {482.0f, 497.0f, V3(-2.5f, 5.5f, 5.9f), V3(2.5f, 4.8f, 5.7f),
                                        V3(0.5f, 1.5f, 0.0f), V3(-0.5f, 1.2f, 0.0f)}));
    scene.add(makeLinearCamera("CameraHit", {497.0f, 512.0f, V3(10.0f, 2.5f, 6.0f), V3(11.0f, 3.0f, -5.0f),
                                       V3(3.0f, 2.0f, 0.0f), V3(2.0f, 1.8f, 0.0f)}));
    scene.add(makeLinearCamera("CameraHigh", {512.0f, 524.0f, V3(-12.0f, 10.5f, 0.5f), V3(-8.0f, 9.0f, -3.0f),
                                        V3(0.0f, 0.5f, 0.0f), V3(0.0f, 0.5f, 0.0f)}));
    scene.add(makeLinearCamera("CameraBalls", {524.0f, 545.0f, V3(0.5f, 1.4f, 9.0f), V3(-5.0f, 2.2f, 8.0f),
                                         V3(0.0f, 0.6f, 0.0f), V3(0.0f, 0.8f, 0.0f)}));
    scene.add(makeLinearCamera("CameraGreetings", {545.0f, 566.0f, V3(9.0f, 2.2f, 4.0f), V3(4.0f, 2.8f, 3.0f),
                                             V3(-20.0f, 3.9f, 0.0f), V3(-20.0f, 3.9f, 0.0f)}));
    // The last shot looks up the credits wall from low in the nave: the
    // credits at the top of their slab fill the lower third of the frame, the
    // end card lies over the wall and the lunette above them.
    scene.add(makeLinearCamera("CameraCredits", {566.0f, 591.0f, V3(3.0f, 2.0f, 0.0f), V3(2.5f, 2.2f, 0.0f),
                                           V3(20.0f, 9.8f, 0.0f), V3(20.0f, 9.8f, 0.0f)}));

    // 33..39 lights: a shadowed key spot over the fight, pale fill along the
    // aisles and at both panels, the fire light at each fighter.
    {
        LightwaveItem key = makeLight("KeySpot", LLT_SPOT, V3(1.0f, 0.9f, 0.78f), 1.0f, 40.0f, V3(0.0f, 13.0f, 3.0f));
        V3 angles = lookAngles(V3(0.0f, 0.0f, 0.0f) - V3(0.0f, 13.0f, 3.0f));
        key.setStaticTransform(V3(0.0f, 13.0f, 3.0f), angles);
        key.coneAngle = 42.0f;
        key.edgeAngle = 10.0f;
        key.shadowType = 1;
        scene.add(key);
    }
    scene.add(makeLight("AisleNorth", LLT_POINT, V3(0.95f, 0.85f, 0.7f), 0.9f, 12.0f, V3(-9.0f, 5.5f, 7.5f)));
    scene.add(makeLight("AisleSouth", LLT_POINT, V3(0.95f, 0.85f, 0.7f), 0.9f, 12.0f, V3(9.0f, 5.5f, -7.5f)));
    scene.add(makeLight("GreetingsLight", LLT_POINT, V3(1.0f, 0.88f, 0.7f), 1.2f, 9.0f, V3(-15.5f, 5.0f, 0.0f)));
    scene.add(makeLight("CreditsLight", LLT_POINT, V3(1.0f, 0.88f, 0.7f), 1.2f, 9.0f, V3(15.5f, 5.0f, 0.0f)));
    scene.add(makeFireLight("FireWest", V3(-3.0f, 1.8f, 1.0f), 491.0f, 518.0f, 0x51u));
    scene.add(makeFireLight("FireEast", V3(3.0f, 1.8f, -1.0f), 483.0f, 512.0f, 0x52u));

    // 40..43 the room's collision boxes: the benches and blocks of the hall.
    for (int i = 0; i < ROOM_BOX_COUNT; ++i)
    {
        const RoomBox& box = ROOM_BOXES[i];
        scene.add(makeNull("Hall.intersectionbox." + std::to_string(i + 1), box.centre,
                           box.halfExtents - V3(0.025f, 0.025f, 0.025f)));
    }
    // Markers of the column rows (not read by the part) up to 53.
    for (int i = 0; int(scene.items.size()) < FIRST_BALL_ITEM - 1; ++i)
        scene.add(makeNull("Column" + std::to_string(i + 1),
                           V3((float(i) - 4.0f) * 2.5f, 0.0f, (i % 2) ? COLUMN_Z : -COLUMN_Z)));
    // 54: the ember light over the ring, lit when the floor balls come.
    {
        LightwaveItem ember = makeLight("RingEmbers", LLT_POINT, V3(1.0f, 0.5f, 0.16f), 1.0f, 10.0f,
                                        V3(0.0f, 1.5f, 0.0f));
        LightwaveEnvelope glow;
        glow.key(seconds(PART_START), 0.0f, LST_LINEAR).key(seconds(523.0f), 0.0f, LST_LINEAR);
        glow.key(seconds(526.0f), 1.6f, LST_LINEAR).key(seconds(560.0f), 1.2f, LST_LINEAR);
        glow.key(seconds(PART_END), 0.6f, LST_LINEAR);
        ember.intensityEnvelope = glow;
        scene.add(ember);
    }
    // 55..60 the floor balls.
    for (int i = 0; i < BALL_COUNT; ++i)
        scene.add(makeBall(i));
    return scene;
}

bool writeTheFightScene(const std::string& dataDirectory)
{
    std::string dir = dataDirectory + "/scenes";
    if (!materialpainting::makeDirectory(dir))
        return false;
    return writeLightwaveScene(buildTheFightScene(), dir + "/thefight.lwz");
}
}
