#include "sentinelscene.h"

#include "sentinellayout.h"

#include "lightwavecameras.h"
#include "math/randomgenerator.h"
#include "materialpainting.h"

#include <cmath>
#include <cstdio>

namespace sentinelscene
{
using namespace sentinellayout;

const float CAMERA_CUT_BEATS[CAMERA_COUNT] = {292.0f, 308.0f, 324.0f, 338.0f, 350.0f};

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

LightwaveItem objectLayer(const char* object, int layer, int parent = -1)
{
    LightwaveItem item;
    item.kind = LIK_OBJECT_LAYER;
    item.name = std::string("Objects/") + object + ".lwo";
    item.layer = layer;
    item.parent = parent;
    return item;
}

// A shot: the eye and the point looked at, as functions of the beat, keyed
// every two beats over [start, stop].
template <typename Eye, typename Target>
LightwaveItem makeCamera(const char* name, float start, float stop, Eye eye, Target target)
{
    LightwaveItem item = makeCameraItem(name);
    float heading = 0.0f;
    for (float t = start - 2.0f; t <= stop + 2.01f; t += 2.0f)
        addCameraKey(item, t, eye(t), target(t), heading);
    return item;
}

// The sentinel glides down the tunnel and rolls slowly about its axis.
LightwaveItem makeSentinel()
{
    LightwaveItem item = objectLayer("sentinel", 1);
    item.channels.resize(9);
    for (float t = PART_START - 4.0f; t <= PART_STOP + 4.01f; t += 2.0f)
    {
        V3 p = sentinelPosition(t);
        item.channels[0].key(seconds(t), p.x, LST_TCB);
        item.channels[1].key(seconds(t), p.y, LST_TCB);
        item.channels[2].key(seconds(t), p.z, LST_TCB);
    }
    item.channels[3] = constant(0.0f);
    for (float t = PART_START; t <= PART_STOP + 0.01f; t += 4.0f)
        item.channels[4].key(seconds(t), 0.4f * std::sin((t - PART_START) * 0.2f), LST_TCB);
    item.channels[5] = constant(0.0f);
    for (int c = 6; c < 9; ++c)
        item.channels[c] = constant(1.0f);
    return item;
}

// A copy of the glowing parts, turned about the body's axis from angle
// offset at the part's start at rate radians per beat.
LightwaveItem makeMeshLight(int parent, float offset, float rate)
{
    LightwaveItem item = objectLayer("sentinel", 2, parent);
    item.channels.resize(9);
    for (int c = 0; c < 4; ++c)
        item.channels[c] = constant(0.0f);
    item.channels[4]
        .key(seconds(PART_START), offset, LST_LINEAR)
        .key(seconds(PART_STOP), offset + rate * (PART_STOP - PART_START), LST_LINEAR);
    item.channels[4].preBehavior = LB_LINEAR;
    item.channels[4].postBehavior = LB_LINEAR;
    item.channels[5] = constant(0.0f);
    for (int c = 6; c < 9; ++c)
        item.channels[c] = constant(1.0f);
    return item;
}

// A brazier on a bench: an amber point light whose intensity flickers.
LightwaveItem makeBrazier(const char* name, const V3& position, unsigned seed)
{
    LightwaveItem item = makeLightItem(name, LLT_POINT, V3(1.0f, 0.5f, 0.18f), 0.7f, 6.5f);
    item.setStaticTransform(position, V3(0.0f, 0.0f, 0.0f));
    RandomGenerator rng(seed);
    LightwaveEnvelope flicker;
    for (float t = PART_START - 2.0f; t <= PART_STOP + 2.0f; t += 0.5f)
        flicker.key(seconds(t), 0.8f + 0.3f * rng.nextFloat(), LST_TCB);
    item.intensityEnvelope = flicker;
    return item;
}
}

LightwaveScene buildSentinelScene()
{
    LightwaveScene scene;
    auto body = [](float t) { return sentinelPosition(t); };

    // 0: in front of the sentinel, low, watching it come down the tunnel.
    scene.add(makeCamera(
        "Approach", 292.0f, 308.0f, [](float t) { return V3(-1.5f - 0.5f * (t - 292.0f), -2.4f, 2.4f); },
        [body](float t) { return body(t) + V3(0.5f, 0.3f, 0.0f); }));

    // 1: the sentinel.
    int sentinel = scene.add(makeSentinel());

    // 2 .. 4: its glowing parts, three copies turning about its axis.
    const float offsets[MESH_LIGHT_COUNT] = {0.0f, 2.0f * PI / 3.0f, 4.0f * PI / 3.0f};
    const float rates[MESH_LIGHT_COUNT] = {0.3f, -0.22f, 0.16f};
    for (int i = 0; i < MESH_LIGHT_COUNT; ++i)
        scene.add(makeMeshLight(sentinel, offsets[i], rates[i]));

    // 5 .. 7: its lights: a red glow before its eyes, an ember glow at its
    // tail and a searchlight sweeping ahead down the tunnel.
    {
        LightwaveItem head = makeLightItem("SentinelEyes", LLT_POINT, V3(1.0f, 0.1f, 0.03f), 1.8f, 7.0f);
        head.parent = sentinel;
        head.setStaticTransform(V3(-2.8f, 0.0f, 0.0f), V3(0.0f, 0.0f, 0.0f));
        scene.add(head);
        LightwaveItem tail = makeLightItem("SentinelEmbers", LLT_POINT, V3(1.0f, 0.38f, 0.08f), 1.0f, 5.0f);
        tail.parent = sentinel;
        tail.setStaticTransform(V3(2.6f, 0.4f, 0.0f), V3(0.0f, 0.0f, 0.0f));
        scene.add(tail);
        LightwaveItem search = makeLightItem("SentinelSearch", LLT_SPOT, V3(1.0f, 0.12f, 0.04f), 2.2f, 24.0f);
        search.parent = sentinel;
        search.coneAngle = 18.0f;
        search.edgeAngle = 8.0f;
        search.setStaticTransform(V3(-2.3f, 0.0f, 0.0f), lookAngles(V3(-1.0f, -0.22f, 0.0f)));
        scene.add(search);
    }

    // 8 .. 11: the other cameras.
    // Along the left wall, from ahead of it to its side: it overtakes us.
    scene.add(makeCamera(
        "Flank", 308.0f, 324.0f, [body](float t) { return V3(body(t).x - 6.5f + 0.4f * (t - 308.0f), 0.9f, -4.0f); },
        [body](float t) { return body(t) + V3(0.4f, 0.0f, 0.0f); }));
    // Above and behind, looking down along the tentacles to the body.
    scene.add(makeCamera(
        "Tentacles", 324.0f, 338.0f, [body](float t) { return body(t) + V3(6.5f, 3.9f, 2.9f - 0.25f * (t - 324.0f)); },
        [body](float t) { return body(t) + V3(0.5f, -0.6f, 0.0f); }));
    // Close on the eyes.
    scene.add(makeCamera(
        "Eyes", 338.0f, 350.0f,
        [body](float t) { return body(t) + V3(-5.4f + 0.08f * (t - 338.0f), 0.9f - 0.05f * (t - 338.0f), 3.4f - 0.06f * (t - 338.0f)); },
        [body](float t) { return body(t) + V3(-1.1f, 0.0f, 0.0f); }));
    // Low by the right wall; the sentinel passes over.
    scene.add(makeCamera(
        "Passing", 350.0f, 360.0f, [](float t) { return V3(-36.0f - 0.05f * (t - 350.0f), -3.0f, 3.4f); },
        [body](float t) { return body(t); }));

    // 12 ..: the tunnel's lights. Braziers on the benches, alternating sides.
    for (int i = 0; i < 7; ++i)
    {
        float x = FIRST_RIB_X - RIB_SPACING * (float(i) + 0.5f) - 2.0f;
        float z = (i % 2 == 0) ? -(TUNNEL_HALF_WIDTH - 0.5f) : (TUNNEL_HALF_WIDTH - 0.5f);
        char name[32];
        std::snprintf(name, sizeof(name), "Brazier%d", i + 1);
        scene.add(makeBrazier(name, V3(x, TUNNEL_FLOOR_Y + 1.1f, z), 0x51u + unsigned(i)));
    }
    // A deep red light from the far end, over the sentinel's way; the scene
    // asks for its shadows.
    {
        LightwaveItem gate = makeLightItem("FarGate", LLT_SPOT, V3(0.9f, 0.12f, 0.06f), 0.3f, 70.0f);
        V3 position(TUNNEL_FAR_X + 2.0f, 4.5f, 0.0f);
        gate.setStaticTransform(position, lookAngles(V3(10.0f, 0.0f, 0.0f) - position));
        gate.coneAngle = 22.0f;
        gate.edgeAngle = 10.0f;
        gate.shadowType = 1;
        scene.add(gate);
    }
    return scene;
}

bool writeSentinelScene(const std::string& dataDirectory)
{
    std::string dir = dataDirectory + "/scenes";
    if (!materialpainting::makeDirectory(dir))
        return false;
    return writeLightwaveScene(buildSentinelScene(), dir + "/thesentinel.lwz");
}
}
