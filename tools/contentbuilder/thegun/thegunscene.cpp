#include "thegunscene.h"

#include "thegunlayout.h"

#include "materialpainting.h"
#include "lightwavecameras.h"
#include "math/randomgenerator.h"

#include <cmath>
#include <cstdio>

namespace thegunscene
{
using namespace thegunlayout;

const float CAMERA_CUT_BEATS[CAMERA_COUNT] = {360.0f, 380.0f, 400.0f, 424.0f};

namespace
{
const float PI = 3.14159265f;

float seconds(float beats)
{
    return lightwaveSecondsFromBeats(beats);
}

void unitScale(LightwaveItem& item)
{
    for (int c = 6; c < 9; ++c)
        item.channels[c] = LightwaveEnvelope::constant(1.0f);
}

// A camera flying from eye to eye while it looks from target to target,
// eased, with a key every keyStep beats.
struct CameraMove
{
    float start, stop;
    V3 eyeFrom, eyeTo;
    V3 targetFrom, targetTo;
    float sway; // sideways arc of the eye, in units
};

LightwaveItem makeCamera(const char* name, const CameraMove& move)
{
    LightwaveItem item = makeCameraItem(name);
    const int keys = 5;
    float heading = 0.0f;
    for (int k = 0; k < keys; ++k)
    {
        float f = float(k) / float(keys - 1);
        float e = f * f * (3.0f - 2.0f * f);
        float t = move.start + (move.stop - move.start) * f;
        V3 eye = move.eyeFrom + (move.eyeTo - move.eyeFrom) * e;
        eye.z += move.sway * std::sin(f * PI);
        V3 target = move.targetFrom + (move.targetTo - move.targetFrom) * e;
        addCameraKey(item, t, eye, target, heading);
    }
    return item;
}

// A fire at the foot of the statues: red, flickering on its own curve.
LightwaveItem makeFire(const char* name, const V3& position, unsigned seed)
{
    LightwaveItem item = makeLightItem(name, LLT_POINT, V3(1.0f, 0.16f, 0.04f), 1.0f, 9.0f);
    item.setStaticTransform(position, V3(0.0f, 0.0f, 0.0f));
    RandomGenerator random(seed);
    LightwaveEnvelope flicker;
    for (float t = 356.0f; t <= 440.0f; t += 0.25f)
        flicker.key(seconds(t), 0.6f + 0.25f * random.nextFloat(), LST_TCB);
    item.intensityEnvelope = flicker;
    return item;
}

LightwaveItem nullObject(const std::string& name, const V3& position, const V3& scale)
{
    LightwaveItem item;
    item.kind = LIK_NULL_OBJECT;
    item.name = name;
    item.setStaticTransform(position, V3(0.0f, 0.0f, 0.0f), scale);
    return item;
}

// The sentinel drifts down the tunnel, turning slowly as it goes.
LightwaveItem makeSentinel()
{
    LightwaveItem item;
    item.kind = LIK_OBJECT_LAYER;
    item.name = "Objects/sentinel.lwo";
    item.layer = 1;
    item.channels.resize(9);
    for (float t = 352.0f; t <= 440.0f + 0.001f; t += 2.0f)
    {
        V3 p = sentinelPosition(t);
        item.channels[0].key(seconds(t), p.x, LST_TCB);
        item.channels[1].key(seconds(t), p.y, LST_TCB);
        item.channels[2].key(seconds(t), p.z, LST_TCB);
        item.channels[3].key(seconds(t), 0.35f * std::sin(t * 0.11f), LST_TCB);
        item.channels[4].key(seconds(t), 0.08f * std::sin(t * 0.23f + 1.0f), LST_TCB);
    }
    item.channels[5] = LightwaveEnvelope::constant(0.0f);
    unitScale(item);
    return item;
}
}

LightwaveScene buildTheGunScene()
{
    LightwaveScene scene;
    const float floorY = FLOOR_Y;
    const V3 last = sentinelPosition(438.0f);
    const CameraMove moves[CAMERA_COUNT] = {
        // Down the tunnel past the statues towards the sentinel.
        {360.0f, 380.0f, V3(-23.0f, floorY + 3.0f, 1.2f), V3(-28.0f, floorY + 3.4f, -0.8f),
         V3(-46.0f, floorY + 3.5f, 0.0f), V3(-46.0f, floorY + 4.5f, 0.0f), 0.6f},
        // Low among the near statues, looking up at the tentacles reaching down.
        {380.0f, 400.0f, V3(-33.5f, floorY + 1.0f, 2.0f), V3(-35.5f, floorY + 1.2f, -1.5f),
         V3(-42.0f, floorY + 5.8f, 0.0f), V3(-44.0f, floorY + 6.0f, 0.0f), 0.4f},
        // From the far wall back up the tunnel: the sentinel and its tentacles
        // against the key light, between the rows of statues.
        {400.0f, 424.0f, V3(-57.0f, floorY + 1.0f, 1.9f), V3(-56.0f, floorY + 1.4f, -1.9f),
         V3(-45.0f, floorY + 4.5f, 0.0f), V3(-47.0f, floorY + 4.2f, 0.0f), 0.0f},
        // The roll: a rush in at the sentinel from below.
        {424.0f, 438.0f, V3(-29.0f, floorY + 1.5f, 0.3f), V3(last.x + 9.0f, floorY + 2.4f, 0.0f),
         V3(-44.0f, floorY + 5.0f, 0.0f), V3(last.x, last.y - 0.8f, 0.0f), 0.4f},
    };
    const char* cameraNames[CAMERA_COUNT] = {"Approach", "AmongStatues", "AcrossRow", "Rush"};
    // 0 .. 3: the cameras.
    for (int i = 0; i < CAMERA_COUNT; ++i)
        scene.add(makeCamera(cameraNames[i], moves[i]));
    // 4: the amber key light from high under the vault; it throws the
    // statues' and tentacles' shadows over the floor.
    {
        LightwaveItem key = makeLightItem("GunKey", LLT_SPOT, V3(1.0f, 0.6f, 0.26f), 1.1f, 34.0f);
        V3 position(-32.0f, floorY + 8.5f, 0.0f);
        key.setStaticTransform(position, lookAngles(V3(CENTRE_X - 1.0f, floorY, 0.0f) - position));
        key.coneAngle = 40.0f;
        key.edgeAngle = 12.0f;
        key.shadowType = 1;
        scene.add(key);
    }
    // 5: the sentinel.
    scene.add(makeSentinel());
    // 6 .. 11: the statues, facing the aisle.
    for (int i = 0; i < STATUE_COUNT; ++i)
    {
        LightwaveItem statue;
        statue.kind = LIK_OBJECT_LAYER;
        statue.name = STATUE_OBJECT;
        statue.layer = statueLayer(i);
        V3 base = statueBase(i);
        V3 facing = lookAngles(V3(0.0f, 0.0f, base.z > 0.0f ? -1.0f : 1.0f));
        statue.setStaticTransform(base, V3(facing.x, 0.0f, 0.0f));
        scene.add(statue);
    }
    // 12 .. 17: a box round each statue's body; 18 .. 23: a sphere round each head.
    for (int i = 0; i < STATUE_COUNT; ++i)
    {
        V3 base = statueBase(i);
        float half = STATUE_BODY_TOP * 0.5f;
        scene.add(nullObject("Statue" + std::to_string(i + 1) + "-intersectionbox",
                             V3(base.x, base.y + half, base.z),
                             V3(STATUE_BODY_HALF_WIDTH, half, STATUE_BODY_HALF_DEPTH)));
    }
    for (int i = 0; i < STATUE_COUNT; ++i)
    {
        V3 base = statueBase(i);
        float r = STATUE_HEAD_RADIUS;
        scene.add(nullObject("Statue" + std::to_string(i + 1) + "-intersectionsphere",
                             V3(base.x, base.y + STATUE_HEAD_HEIGHT, base.z), V3(r, r, r)));
    }
    // 24 .. 26: the floor and the two walls, slabs whose faces lie on them.
    scene.add(nullObject("Floor-intersectionbox", V3(CENTRE_X, floorY - 1.0f, 0.0f), V3(14.0f, 1.0f, WALL_Z)));
    scene.add(nullObject("WallLeft-intersectionbox", V3(CENTRE_X, floorY + 5.0f, WALL_Z + 1.0f), V3(14.0f, 5.0f, 1.0f)));
    scene.add(nullObject("WallRight-intersectionbox", V3(CENTRE_X, floorY + 5.0f, -WALL_Z - 1.0f),
                         V3(14.0f, 5.0f, 1.0f)));
    // 27 .. 30: fires on the floor between the statues; 31: an ember glow at the far wall.
    scene.add(makeFire("FireNearLeft", V3(-42.0f, floorY + 0.4f, 1.3f), 0x361u));
    scene.add(makeFire("FireNearRight", V3(-42.0f, floorY + 0.4f, -1.3f), 0x362u));
    scene.add(makeFire("FireFarLeft", V3(-50.0f, floorY + 0.4f, 1.3f), 0x363u));
    scene.add(makeFire("FireFarRight", V3(-50.0f, floorY + 0.4f, -1.3f), 0x364u));
    {
        LightwaveItem ember = makeLightItem("EmberFar", LLT_POINT, V3(1.0f, 0.35f, 0.1f), 0.9f, 14.0f);
        ember.setStaticTransform(V3(-56.5f, floorY + 3.0f, 0.0f), V3(0.0f, 0.0f, 0.0f));
        scene.add(ember);
    }
    return scene;
}

bool writeTheGunScene(const std::string& dataDirectory)
{
    std::string dir = dataDirectory + "/scenes";
    if (!materialpainting::makeDirectory(dir))
        return false;
    return writeLightwaveScene(buildTheGunScene(), dir + "/thegun.lwz");
}
}
