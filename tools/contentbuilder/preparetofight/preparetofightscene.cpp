/*
 * Builds the animated scene that PrepareToFight and TheSkies both open and writes it as
 * scenes/preparetofight.lwz. The fighter is posed once per key beat with fighterwalk::fighterPose,
 * and those poses feed the root's position curves and every part's angle curves. Records are added
 * in a fixed order because preparetofightlayout names them by index and scene.add returns the
 * index children take as parent: the first camera, the sun, the fighter chain as records 2 to 22,
 * the sky tentacles and pipe, eight more cameras, then three lights.
 */
#include "preparetofightscene.h"

#include "../fighter/fightermesh.h"
#include "fighterwalk.h"
#include "preparetofightlayout.h"

#include "lightwavecameras.h"
#include "math/randomgenerator.h"
#include "materialpainting.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace preparetofightscene
{
using namespace preparetofightlayout;
using namespace fightermesh;
using fighterwalk::FighterPose;

namespace
{
const float PI = 3.14159265f;

float seconds(float beats)
{
    return lightwaveSecondsFromBeats(beats);
}

LightwaveEnvelope constant(float value)
{
    return LightwaveEnvelope::constant(value);
}

LightwaveItem nullObject(const char* name, int parent = -1)
{
    LightwaveItem item;
    item.kind = LIK_NULL_OBJECT;
    item.name = name;
    item.parent = parent;
    return item;
}

LightwaveItem fighterLayer(int layer, int parent)
{
    LightwaveItem item;
    item.kind = LIK_OBJECT_LAYER;
    item.name = "Objects/fighter.lwo";
    item.layer = layer;
    item.parent = parent;
    return item;
}

// The beats at which the fighter's channels are keyed: every half beat of
// the part and exactly on every touch-down, so each sole is on the ground on
// its beat whatever the curves do between keys.
std::vector<float> fighterKeyBeats()
{
    std::vector<float> beats;
    // 0.5 steps add exactly in float, so the loop yields all 225 half beats from 132 to 244
    // inclusive.
    for (float t = 132.0f; t <= 244.0f; t += 0.5f)
        beats.push_back(t);
    for (float t : TOUCH_DOWN_BEATS)
        beats.push_back(t);
    std::sort(beats.begin(), beats.end());
    std::vector<float> unique;
    // After sorting, a beat within 0.05 of the last kept one is dropped unless it is a touch-down,
    // which then takes that slot. Ten touch-downs (164.0, 200.5, …) coincide with half beats and
    // collapse; the other ten, such as 155.94 beside 156.0 (0.06 apart), survive, giving 235 key
    // beats.
    for (float t : beats)
        if (unique.empty() || t - unique.back() > 0.05f)
            unique.push_back(t);
        else if (std::find(std::begin(TOUCH_DOWN_BEATS), std::end(TOUCH_DOWN_BEATS), t) != std::end(TOUCH_DOWN_BEATS))
            unique.back() = t;
    return unique;
}

// A fighter part turning about its joint; the angles keyed through the part
// when any of them moves, else constant.
LightwaveItem makeFighterPart(int layer, int parent, const std::vector<FighterPose>& poses,
                              const std::vector<float>& beats)
{
    LightwaveItem item = fighterLayer(layer, parent);
    V3 joint = partJoint(layer);
    // As in fighterwalk's partTransform, the part is placed at its joint and pivots there, so the
    // scene turns it about the same point the pose maths used.
    item.setStaticTransform(joint, V3(0.0f, 0.0f, 0.0f));
    item.pivot = joint;
    for (int axis = 0; axis < 3; ++axis)
    {
        // Picks the x, y or z angle of this layer from a pose; each feeds channel 3 + axis, after
        // the three position channels.
        auto angle = [&](const FighterPose& pose) {
            const V3& a = pose.partAngles[layer];
            return axis == 0 ? a.x : (axis == 1 ? a.y : a.z);
        };
        // A channel moves if any pose differs from the first by more than 1e-4; otherwise one
        // constant replaces 235 identical keys, as for the hip, crest and back unit, whose angles
        // fighterPose never sets.
        bool moves = false;
        for (const FighterPose& pose : poses)
            moves = moves || std::fabs(angle(pose) - angle(poses[0])) > 1.0e-4f;
        if (!moves)
        {
            item.channels[3 + axis] = constant(angle(poses[0]));
            continue;
        }
        LightwaveEnvelope curve;
        // Linear keys at every sampled beat put the curve exactly on each pose, including those on
        // touch-down beats.
        for (size_t i = 0; i < beats.size(); ++i)
            curve.key(seconds(beats[i]), angle(poses[i]), LST_LINEAR);
        item.channels[3 + axis] = curve;
    }
    return item;
}

LightwaveItem makeFighterRoot(const std::vector<FighterPose>& poses, const std::vector<float>& beats)
{
    // Only the position channels are keyed: fighterPose holds rootHeading at PI and the scale is
    // fixed, so their static values stand for every beat.
    LightwaveItem item = nullObject("Fighter");
    item.setStaticTransform(poses[0].rootPosition, V3(poses[0].rootHeading, 0.0f, 0.0f),
                            V3(FIGHTER_SCALE, FIGHTER_SCALE, FIGHTER_SCALE));
    for (int c = 0; c < 3; ++c)
    {
        LightwaveEnvelope curve;
        for (size_t i = 0; i < beats.size(); ++i)
        {
            const V3& p = poses[i].rootPosition;
            curve.key(seconds(beats[i]), c == 0 ? p.x : (c == 1 ? p.y : p.z), LST_LINEAR);
        }
        item.channels[c] = curve;
    }
    return item;
}

// A blaster path: from a gun muzzle at the window's first beat out along the
// gun and up into the sky, drawn as a beam of scale 3 (a tube radius of
// about 0.1).
LightwaveItem makeBlasterPath(const char* name, int forearmLayer, float side)
{
    // Beat 228 is four beats into the aim, so smooth((228 − 224) / 4) = 1 and the arms are fully
    // raised; the walking rock is zero by then too.
    FighterPose pose = fighterwalk::fighterPose(BLASTER_START);
    V3 start = fighterwalk::muzzle(pose, forearmLayer);
    Matrix4<float> world = fighterwalk::partWorldMatrix(pose, forearmLayer);
    // The gun's barrel runs along the forearm's outward x axis.
    V3 along(world(0, 0) * side, world(1, 0) * side, world(2, 0) * side);
    // Normalising strips the fighter scale the matrix carries, so reach is in world units; side
    // flips the axis for the left arm.
    along.normalize();
    V3 up(0.0f, 1.0f, 0.0f);
    LightwaveItem item = nullObject(name);
    item.setStaticTransform(start, V3(0.0f, 0.0f, 0.0f));
    LightwaveEnvelope x, y, z;
    const int keys = 17;
    for (int k = 0; k < keys; ++k)
    {
        float u = float(k) / float(keys - 1);
        float t = BLASTER_START + (BLASTER_STOP - BLASTER_START) * u;
        // Reach grows as 90·u^1.4: about 34 units half way and 90 at the end, so the path starts
        // slowly and speeds up.
        float reach = 90.0f * std::pow(u, 1.4f);
        V3 p = start + along * reach + up * (30.0f * u * u) +
               V3(side * 3.0f * std::sin(u * PI * 3.0f) * u, 2.0f * std::sin(u * PI * 2.0f) * u, 0.0f);
        x.key(seconds(t), p.x, LST_TCB);
        y.key(seconds(t), p.y, LST_TCB);
        z.key(seconds(t), p.z, LST_TCB);
    }
    item.channels[0] = x;
    item.channels[1] = y;
    item.channels[2] = z;
    item.channels[6] = constant(3.0f);
    return item;
}

LightwaveItem makeSpringNode(int parent, const V3& place)
{
    LightwaveItem item = nullObject("SpringNode", parent);
    item.setStaticTransform(place, V3(0.0f, 0.0f, 0.0f));
    return item;
}

// A camera keyed every two beats of its shot from eye and target functions.
LightwaveItem makeCamera(const char* name, float start, float stop, const std::function<V3(float)>& eye,
                         const std::function<V3(float)>& target)
{
    LightwaveItem item = makeCameraItem(name);
    float heading = 0.0f;
    // min clamps the last step so the final key lands exactly on stop; 132 to 150 gives keys at
    // 132, 134, …, 150, ten in all, and start equal to stop gives a single key.
    for (float t = start;; t = std::min(stop, t + 2.0f))
    {
        addCameraKey(item, t, eye(t), target(t), heading);
        if (t >= stop)
            break;
    }
    return item;
}

V3 fighterCentre(float t)
{
    return fighterwalk::fighterPose(t).rootPosition + V3(0.0f, 2.2f * FIGHTER_SCALE, 0.0f);
}

// The sky tentacles of TheSkies: record 23 drifts high over the northern
// plaza; its children hang chains of items that sway in slow waves.
void addSkyTentacles(LightwaveScene& scene)
{
    LightwaveItem root = nullObject("SkyTentacles");
    root.setStaticTransform(V3(0.0f, 44.0f, 36.0f), V3(0.0f, 0.0f, 0.0f));
    LightwaveEnvelope drift[3];
    // Keys every 8 beats from 236 to 300, nine in all, reaching past TheSkies' 244..292; u runs
    // from −1/6 to 7/6, so x drifts from about −7.7 to 5.7 and z from 37 to 29.
    for (float t = 236.0f; t <= 300.0f; t += 8.0f)
    {
        float u = (t - 244.0f) / 48.0f;
        drift[0].key(seconds(t), -6.0f + 10.0f * u, LST_TCB);
        drift[1].key(seconds(t), 44.0f + 3.0f * std::sin(u * PI * 2.0f), LST_TCB);
        drift[2].key(seconds(t), 36.0f - 6.0f * u, LST_TCB);
    }
    for (int c = 0; c < 3; ++c)
        root.channels[c] = drift[c];
    int rootIndex = scene.add(root);
    RandomGenerator rng(0x5c1e5u);
    for (int i = 0; i < SKY_TENTACLE_COUNT; ++i)
    {
        // Five heads 72° apart on a circle of radius 9 round the root, each turned in heading by
        // its own angle.
        float a = float(i) / float(SKY_TENTACLE_COUNT) * 2.0f * PI;
        LightwaveItem head = nullObject("SkyTentacle", rootIndex);
        head.setStaticTransform(V3(std::cos(a) * 9.0f, 0.0f, std::sin(a) * 9.0f), V3(a, 0.0f, 0.0f));
        // Each add returns the new record's index and the chain hangs from it next; with lengths
        // 6, 8, 5, 7, 4 the heads land at records 24, 31, 40, 46 and 54, and the pipe at 59.
        int parent = scene.add(head);
        float phase = rng.nextFloat() * PI;
        for (int j = 0; j < SKY_TENTACLE_CHAIN_LENGTHS[i]; ++j)
        {
            LightwaveItem node = nullObject("SkyTentacleNode", parent);
            // The first node sits on its head and each later one 4 units below its parent; x and z
            // are keyed, y keeps this static drop.
            node.setStaticTransform(V3(0.0f, j == 0 ? 0.0f : -4.0f, 0.0f), V3(0.0f, 0.0f, 0.0f));
            // Each link swings a little further than the one above it.
            float amplitude = 0.6f + 0.5f * float(j);
            LightwaveEnvelope x, z;
            for (float t = 236.0f; t <= 300.0f; t += 2.0f)
            {
                // Keys every 2 beats, 33 from 236 to 300; w gains 0.7 rad per key and each link
                // leads its parent by 0.6 rad, so neighbouring links swing out of step.
                float w = t * 0.35f + phase + float(j) * 0.6f;
                x.key(seconds(t), amplitude * std::sin(w), LST_TCB);
                z.key(seconds(t), amplitude * 0.6f * std::cos(w * 0.7f), LST_TCB);
            }
            node.channels[0] = x;
            node.channels[2] = z;
            parent = scene.add(node);
        }
    }
}

LightwaveItem makePipe()
{
    LightwaveItem item = nullObject("Pipe");
    item.setStaticTransform(V3(-34.0f, 36.0f, 52.0f), V3(0.0f, 0.0f, 0.0f));
    LightwaveEnvelope x, y, z;
    const int keys = 9;
    for (int k = 0; k < keys; ++k)
    {
        float u = float(k) / float(keys - 1);
        // Nine keys, one every 2 beats across 246..262: x runs from −34 to 28, y arcs up to 53 at
        // the middle, and z goes from 52 to 22 with a sideways sway.
        float t = PIPE_START + (PIPE_STOP - PIPE_START) * u;
        x.key(seconds(t), -34.0f + 62.0f * u, LST_TCB);
        y.key(seconds(t), 36.0f + 14.0f * std::sin(u * PI) + 6.0f * u, LST_TCB);
        z.key(seconds(t), 52.0f - 30.0f * u + 8.0f * std::sin(u * PI * 2.0f), LST_TCB);
    }
    item.channels[0] = x;
    item.channels[1] = y;
    item.channels[2] = z;
    item.channels[6] = constant(1.0f);
    return item;
}
}

LightwaveScene buildPrepareToFightScene()
{
    LightwaveScene scene;
    // The poses are computed once and kept index-aligned with beats, since the root and every part
    // read poses[i] as the pose at beats[i].
    std::vector<float> beats = fighterKeyBeats();
    std::vector<FighterPose> poses;
    for (float t : beats)
        poses.push_back(fighterwalk::fighterPose(t));

    // 0: the first camera, low on the plaza, looking up as the fighter comes down.
    scene.add(makeCamera(
        "Arrival", 132.0f, 150.0f, [](float t) { return V3(39.0f - (t - 132.0f) * 0.1f, 1.8f, -7.0f); },
        [](float t) { return fighterCentre(t) * 0.8f + V3(30.0f, 4.0f, -20.0f) * 0.2f; }));
    // 1: the setting sun, low in the west, casting the scene's shadows onto the fighter's ground.
    {
        LightwaveItem sun = makeLightItem("Sun", LLT_SPOT, V3(1.0f, 0.58f, 0.30f), 1.6f, 420.0f);
        V3 position(-170.0f, 48.0f, 70.0f);
        // The spot is aimed from (−170, 48, 70) at (20, 0, −22), beside the landing spot (30, 0,
        // −20), with a 22° cone and a 6° soft edge.
        sun.setStaticTransform(position, lookAngles(V3(20.0f, 0.0f, -22.0f) - position));
        sun.coneAngle = 22.0f;
        sun.edgeAngle = 6.0f;
        sun.shadowType = 1;
        scene.add(sun);
    }
    // 2 .. 22: the fighter.
    int root = scene.add(makeFighterRoot(poses, beats));                       // 2
    int hip = scene.add(makeFighterPart(FL_HIP, root, poses, beats));          // 3
    int torso = scene.add(makeFighterPart(FL_TORSO, hip, poses, beats));       // 4
    scene.add(makeFighterPart(FL_CREST, torso, poses, beats));                 // 5
    scene.add(makeFighterPart(FL_BACK_UNIT, torso, poses, beats));             // 6
    int leftArm = scene.add(makeFighterPart(FL_LEFT_UPPER_ARM, torso, poses, beats));   // 7
    scene.add(makeFighterPart(FL_LEFT_FOREARM, leftArm, poses, beats));                 // 8
    int rightArm = scene.add(makeFighterPart(FL_RIGHT_UPPER_ARM, torso, poses, beats)); // 9
    scene.add(makeFighterPart(FL_RIGHT_FOREARM, rightArm, poses, beats));               // 10
    int leftThigh = scene.add(makeFighterPart(FL_LEFT_THIGH, hip, poses, beats));       // 11
    scene.add(makeFighterPart(FL_LEFT_SHIN, leftThigh, poses, beats));                  // 12
    int rightThigh = scene.add(makeFighterPart(FL_RIGHT_THIGH, hip, poses, beats));     // 13
    // The blaster paths go between the right thigh and its shin so the records match the layout:
    // left shin 12, blasters 14 and 15, right shin 16; moving any add shifts every later record.
    scene.add(makeBlasterPath("BlasterLeft", FL_LEFT_FOREARM, -1.0f));                  // 14
    scene.add(makeBlasterPath("BlasterRight", FL_RIGHT_FOREARM, 1.0f));                 // 15
    scene.add(makeFighterPart(FL_RIGHT_SHIN, rightThigh, poses, beats));                // 16
    // 17 .. 22: the tentacles' roots under the cockpit, the belly and the back.
    const V3 springs[SPRING_ITEM_COUNT] = {V3(-0.16f, 2.05f, 1.1f), V3(0.16f, 2.05f, 1.1f),
                                           V3(-0.2f, 2.02f, 0.35f),  V3(0.2f, 2.02f, 0.35f),
                                           V3(-0.12f, 2.3f, -0.55f), V3(0.12f, 2.3f, -0.55f)};
    for (const V3& place : springs)
        scene.add(makeSpringNode(torso, place));
    // 23 ..: TheSkies' tentacles, then its pipe.
    addSkyTentacles(scene);
    scene.add(makePipe());

    // PrepareToFight's other cameras.
    scene.add(makeCamera(
        "Landing", 150.0f, 168.0f,
        [](float t) { return fighterwalk::fighterPose(t).rootPosition + V3(6.5f + (t - 150.0f) * 0.05f, 1.4f, 6.0f); },
        [](float t) { return fighterwalk::fighterPose(t).rootPosition + V3(0.0f, 2.4f, 0.0f); }));
    scene.add(makeCamera(
        "Walk", 168.0f, 188.0f,
        [](float t) {
            float a = 0.2f + (t - 168.0f) * 0.07f;
            return fighterCentre(t) + V3(9.0f * std::cos(a), -0.8f, 9.0f * std::sin(a));
        },
        [](float t) { return fighterCentre(t) + V3(0.0f, -1.0f, 0.0f); }));
    scene.add(makeCamera(
        "Tentacles", 188.0f, 206.0f,
        [](float t) { return fighterCentre(t) + V3(-4.0f + (t - 188.0f) * 0.05f, -2.5f, -3.0f); },
        [](float t) { return fighterCentre(t) + V3(0.6f, 0.2f, 0.5f); }));
    // The fighter striding on, and behind it the tracks climbing into the air
    // in front of the great pyramid.
    scene.add(makeCamera(
        "Stride", 206.0f, 226.0f, [](float t) { return V3(45.0f - (t - 206.0f) * 0.15f, 4.0f, 2.0f); },
        [](float t) { return V3(16.0f, 6.0f, -20.0f) * 0.6f + fighterCentre(t) * 0.4f; }));
    // Eye and target are anchored to the fighter at beat 226, after its last touch-down at 223;
    // the target climbs 0.7 per beat, 12.6 units over the shot.
    scene.add(makeCamera(
        "Blasters", 226.0f, 244.0f,
        [](float t) { return fighterCentre(226.0f) + V3(4.5f, 1.0f + (t - 226.0f) * 0.08f, 8.0f); },
        [](float t) { return fighterCentre(226.0f) + V3(0.0f, 3.0f + (t - 226.0f) * 0.7f, -22.0f); }));
    // TheSkies' cameras: up at the tentacles, along the pipe, wide over the clouds.
    scene.add(makeCamera(
        "SkyTentacles", 244.0f, 292.0f, [](float t) { return V3(-18.0f + (t - 244.0f) * 0.3f, 14.0f, 70.0f); },
        [](float) { return V3(-2.0f, 38.0f, 34.0f); }));
    scene.add(makeCamera(
        "SkyPipe", 244.0f, 292.0f, [](float t) { return V3(-40.0f + (t - 244.0f) * 0.5f, 24.0f, 78.0f); },
        [](float t) { return V3(-10.0f + (t - 244.0f) * 0.6f, 44.0f, 36.0f); }));
    scene.add(makeCamera(
        "Clouds", 244.0f, 292.0f, [](float t) { return V3(20.0f, 6.0f + (t - 244.0f) * 0.3f, 90.0f); },
        [](float) { return V3(-10.0f, 70.0f, 0.0f); }));

    // Lights: the cool dusk sky from above, the temple fire, and a warm lamp
    // that rides with the fighter.
    {
        LightwaveItem sky = makeLightItem("Sky", LLT_DIRECTIONAL, V3(0.45f, 0.45f, 0.75f), 0.35f, 1000.0f);
        sky.setStaticTransform(V3(0.0f, 100.0f, 0.0f), lookAngles(V3(0.3f, -1.0f, -0.2f)));
        scene.add(sky);
    }
    {
        LightwaveItem fire = makeLightItem("TempleFire", LLT_POINT, V3(1.0f, 0.55f, 0.22f), 1.0f, 30.0f);
        fire.setStaticTransform(V3(0.0f, 26.5f, -33.0f), V3(0.0f, 0.0f, 0.0f));
        scene.add(fire);
    }
    {
        LightwaveItem lamp = makeLightItem("FighterLamp", LLT_POINT, V3(1.0f, 0.62f, 0.3f), 1.2f, 14.0f);
        lamp.setStaticTransform(fighterCentre(132.0f), V3(0.0f, 0.0f, 0.0f));
        for (int c = 0; c < 3; ++c)
        {
            LightwaveEnvelope curve;
            // Keys every 2 beats from 132 to 244, 57 in all, keep the lamp at (3, 3, 4) from the
            // fighter's centre.
            for (float t = 132.0f; t <= 244.0f; t += 2.0f)
            {
                V3 p = fighterCentre(t) + V3(3.0f, 3.0f, 4.0f);
                curve.key(seconds(t), c == 0 ? p.x : (c == 1 ? p.y : p.z), LST_LINEAR);
            }
            lamp.channels[c] = curve;
        }
        scene.add(lamp);
    }
    return scene;
}

bool writePrepareToFightScene(const std::string& dataDirectory)
{
    std::string dir = dataDirectory + "/scenes";
    // Without the scenes directory nothing is built and the result is false.
    if (!materialpainting::makeDirectory(dir))
        return false;
    return writeLightwaveScene(buildPrepareToFightScene(), dir + "/preparetofight.lwz");
}
}
