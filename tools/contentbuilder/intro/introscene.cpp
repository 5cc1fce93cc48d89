#include "introscene.h"

#include "introlayout.h"

#include "lightwavecameras.h"
#include "math/randomgenerator.h"
#include "materialpainting.h"

#include <cmath>
#include <cstring>

namespace introscene
{
using namespace introlayout;

const float CAMERA_CUT_BEATS[CAMERA_COUNT] = {0.0f, 16.0f, 32.0f, 56.0f, 80.0f, 95.0f, 110.0f};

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

// Nine channels: position, rotation and scale, all constant.
void setStatic(LightwaveItem& item, const V3& position, const V3& rotation = V3(0, 0, 0), float scale = 1.0f)
{
    item.setStaticTransform(position, rotation, V3(scale, scale, scale));
}

LightwaveItem objectLayer(const char* object, int layer)
{
    LightwaveItem item;
    item.kind = LIK_OBJECT_LAYER;
    item.name = std::string("Objects/") + object + ".lwo";
    item.layer = layer;
    return item;
}

LightwaveItem nullObject(const char* name)
{
    LightwaveItem item;
    item.kind = LIK_NULL_OBJECT;
    item.name = name;
    return item;
}

// A torch: a warm point light whose intensity flickers on its own curve.
LightwaveItem makeTorch(const char* name, const V3& position, unsigned seed)
{
    LightwaveItem item = makeLightItem(name, LLT_POINT, V3(1.0f, 0.55f, 0.22f), 1.0f, 16.0f);
    setStatic(item, position);
    RandomGenerator rng(seed);
    LightwaveEnvelope flicker;
    for (float t = 0.0f; t <= 132.0f; t += 0.5f)
        flicker.key(seconds(t), 0.85f + 0.25f * rng.nextFloat(), LST_TCB);
    item.intensityEnvelope = flicker;
    return item;
}

// The stone letter i rises out of the sand in front of the great pyramid.
LightwaveItem makeStoneLetter(int i)
{
    static const int LAYERS[7] = {1, 3, 4, 5, 6, 7, 8};
    LightwaveItem item = objectLayer("intro-text", LAYERS[i]);
    V3 base = stoneLetterBase(i);
    float start = 30.0f + 3.0f * float(i);
    item.channels.resize(9);
    item.channels[0] = constant(base.x);
    item.channels[1].key(seconds(start), -5.5f, LST_TCB).key(seconds(start + 5.0f), 0.25f, LST_TCB)
        .key(seconds(start + 6.5f), 0.0f, LST_TCB);
    item.channels[2] = constant(base.z);
    // A slight twist that settles as the letter comes up.
    item.channels[3].key(seconds(start), 0.25f * ((i % 2) ? 1.0f : -1.0f), LST_TCB).key(seconds(start + 6.5f), 0.0f, LST_TCB);
    item.channels[4] = constant(0.0f);
    item.channels[5] = constant(0.0f);
    for (int c = 6; c < 9; ++c)
        item.channels[c] = constant(1.0f);
    return item;
}

// One outline stroke: the item runs through the letter's corners at even
// speed; its bank turns the swept ring across the stroke; its scale shows the
// pen only while it draws.
LightwaveItem makeOutlineStroke(int letter)
{
    LightwaveItem item = objectLayer("intro-text-outlines", letter + 1);
    bool first = letter < 4;
    const char* word = first ? OUTLINE_WORD_1 : OUTLINE_WORD_2;
    int index = first ? letter : letter - 4;
    int count = int(std::strlen(word));
    float pitch = 0.7f + 0.38f;
    V3 origin = OUTLINE_WORD_CENTRE +
                V3((float(index) - float(count - 1) * 0.5f) * pitch * OUTLINE_HEIGHT - 0.35f * OUTLINE_HEIGHT,
                   -0.5f * OUTLINE_HEIGHT, 0.0f);
    std::vector<float> stroke = outlineStroke(word[index]);
    size_t corners = stroke.size() / 2;
    std::vector<float> lengths(corners, 0.0f);
    for (size_t k = 1; k < corners; ++k)
    {
        float dx = stroke[k * 2] - stroke[k * 2 - 2], dy = stroke[k * 2 + 1] - stroke[k * 2 - 1];
        lengths[k] = lengths[k - 1] + std::sqrt(dx * dx + dy * dy);
    }
    Window window = outlineStrokeWindow(letter);
    item.channels.resize(9);
    float bank = 0.0f;
    for (size_t k = 0; k < corners; ++k)
    {
        float t = window.start + (window.stop - window.start) * lengths[k] / lengths[corners - 1];
        V3 p = origin + V3(stroke[k * 2], stroke[k * 2 + 1], 0.0f) * OUTLINE_HEIGHT;
        item.channels[0].key(seconds(t), p.x, LST_LINEAR);
        item.channels[1].key(seconds(t), p.y, LST_LINEAR);
        item.channels[2].key(seconds(t), p.z, LST_LINEAR);
        // The ring faces along the segment that starts here (the last key
        // keeps the last segment's direction).
        size_t from = k + 1 < corners ? k : k - 1;
        float dx = stroke[from * 2 + 2] - stroke[from * 2], dy = stroke[from * 2 + 3] - stroke[from * 2 + 1];
        bank = unwrapAngle(std::atan2(dy, dx) - PI * 0.5f, bank);
        item.channels[5].key(seconds(t), bank, LST_STEPPED);
    }
    item.channels[3] = constant(0.0f);
    item.channels[4] = constant(0.0f);
    for (int c = 6; c < 9; ++c)
        item.channels[c]
            .key(seconds(window.start - 0.5f), 0.0f, LST_LINEAR)
            .key(seconds(window.start), 1.0f, LST_LINEAR)
            .key(seconds(window.stop), 1.0f, LST_LINEAR)
            .key(seconds(window.stop + 0.5f), 0.0f, LST_LINEAR);
    return item;
}

// The aeroplane circles the plaza all through the part, nose first.
LightwaveItem makeAeroplane()
{
    LightwaveItem item = objectLayer("aeroplane", 1);
    item.channels.resize(9);
    float heading = 0.0f;
    for (float t = 0.0f; t <= 136.0f; t += 4.0f)
    {
        float a = t / 48.0f * 2.0f * PI;
        V3 p(std::cos(a) * 78.0f, 30.0f + 4.0f * std::sin(a * 2.0f), std::sin(a) * 60.0f - 20.0f);
        V3 velocity(-std::sin(a) * 78.0f, 0.0f, std::cos(a) * 60.0f);
        V3 angles = lookAngles(-velocity);
        heading = unwrapAngle(angles.x, heading);
        item.channels[0].key(seconds(t), p.x, LST_TCB);
        item.channels[1].key(seconds(t), p.y, LST_TCB);
        item.channels[2].key(seconds(t), p.z, LST_TCB);
        item.channels[3].key(seconds(t), heading, LST_TCB);
    }
    item.channels[4] = constant(0.0f);
    item.channels[5] = constant(0.0f);
    for (int c = 6; c < 9; ++c)
        item.channels[c] = constant(1.0f);
    return item;
}

LightwaveItem makePropeller(int parent)
{
    LightwaveItem item = objectLayer("aeroplane", 2);
    item.parent = parent;
    item.channels.resize(9);
    item.channels[0] = constant(0.0f);
    item.channels[1] = constant(0.0f);
    item.channels[2] = constant(-8.6f);
    item.channels[3] = constant(0.0f);
    item.channels[4] = constant(0.0f);
    item.channels[5].key(seconds(0.0f), 0.0f, LST_LINEAR).key(seconds(1.0f), 2.0f * PI * 2.5f, LST_LINEAR);
    item.channels[5].postBehavior = LB_OFFSET_REPEAT;
    for (int c = 6; c < 9; ++c)
        item.channels[c] = constant(1.0f);
    return item;
}

// The pipe winds through the air over the plaza while the hats come in.
LightwaveItem makePipe()
{
    LightwaveItem item = nullObject("ExtrudePipe");
    item.channels.resize(9);
    float start = PIPE_WINDOW.start, stop = PIPE_WINDOW.stop;
    for (float t = start; t <= stop + 0.001f; t += 1.0f)
    {
        float f = (t - start) / (stop - start);
        V3 p(-38.0f + 76.0f * f, 27.0f + 3.0f * std::sin(f * 9.0f), 6.0f + 12.0f * std::sin(f * 6.0f + 0.5f));
        item.channels[0].key(seconds(t), p.x, LST_TCB);
        item.channels[1].key(seconds(t), p.y, LST_TCB);
        item.channels[2].key(seconds(t), p.z, LST_TCB);
    }
    for (int c = 3; c < 6; ++c)
        item.channels[c] = constant(0.0f);
    for (int c = 6; c < 9; ++c)
        item.channels[c] = constant(1.0f);
    return item;
}

// The walkers' records: per walker its body (layer 1), head (layer 2) and four
// legs (layer 3), the body following the road, the legs swinging in pairs.
void addWalkers(LightwaveScene& scene)
{
    for (int w = 0; w < WALKER_COUNT; ++w)
    {
        LightwaveItem body = objectLayer("intro-walker", 1);
        body.channels.resize(9);
        float heading = 0.0f;
        for (float t = 0.0f; t <= 136.0f; t += 4.0f)
        {
            float s = walkerDistance(w, t);
            V3 p = roadPoint(s);
            V3 angles = lookAngles(-roadDirection(s));
            heading = unwrapAngle(angles.x, heading);
            body.channels[0].key(seconds(t), p.x, LST_TCB);
            body.channels[2].key(seconds(t), p.z, LST_TCB);
            body.channels[3].key(seconds(t), heading, LST_TCB);
        }
        // A bob at every step.
        float phase = float(w % 4) * 0.25f;
        body.channels[1]
            .key(seconds(phase), WALKER_BODY_HEIGHT, LST_TCB)
            .key(seconds(phase + 0.5f), WALKER_BODY_HEIGHT + 0.18f, LST_TCB)
            .key(seconds(phase + 1.0f), WALKER_BODY_HEIGHT, LST_TCB);
        body.channels[1].preBehavior = LB_REPEAT;
        body.channels[1].postBehavior = LB_REPEAT;
        body.channels[4] = constant(0.0f);
        body.channels[5] = constant(0.0f);
        for (int c = 6; c < 9; ++c)
            body.channels[c] = constant(1.0f);
        int bodyIndex = scene.add(body);

        LightwaveItem head = objectLayer("intro-walker", 2);
        head.parent = bodyIndex;
        setStatic(head, V3(0.0f, 0.9f, -2.6f));
        scene.add(head);

        const V3 hips[4] = {V3(-1.0f, -0.6f, -1.8f), V3(1.0f, -0.6f, -1.8f), V3(-1.0f, -0.6f, 1.8f),
                            V3(1.0f, -0.6f, 1.8f)};
        for (int l = 0; l < 4; ++l)
        {
            LightwaveItem leg = objectLayer("intro-walker", 3);
            leg.parent = bodyIndex;
            leg.channels.resize(9);
            leg.channels[0] = constant(hips[l].x);
            leg.channels[1] = constant(hips[l].y);
            leg.channels[2] = constant(hips[l].z);
            leg.channels[3] = constant(0.0f);
            // Diagonal pairs swing together, a stride every two beats.
            float swing = (l == 0 || l == 3) ? 0.45f : -0.45f;
            leg.channels[4]
                .key(seconds(phase), swing, LST_TCB)
                .key(seconds(phase + 1.0f), -swing, LST_TCB)
                .key(seconds(phase + 2.0f), swing, LST_TCB);
            leg.channels[4].preBehavior = LB_REPEAT;
            leg.channels[4].postBehavior = LB_REPEAT;
            leg.channels[5] = constant(0.0f);
            for (int c = 6; c < 9; ++c)
                leg.channels[c] = constant(1.0f);
            scene.add(leg);
        }
    }
}
}

Window outlineStrokeWindow(int letter)
{
    // "DUSK" while the pulse builds (56..80), "FALLS" after the pipes (95..110).
    static const Window windows[OUTLINE_COUNT] = {{57.0f, 66.0f},   {61.0f, 70.0f},   {65.0f, 74.0f},
                                                  {69.0f, 78.0f},   {96.0f, 102.5f},  {97.5f, 104.0f},
                                                  {99.0f, 105.0f},  {100.5f, 106.5f}, {102.0f, 109.0f}};
    return windows[letter];
}

LightwaveScene buildIntroScene()
{
    LightwaveScene scene;
    const V3 pyramidTop(0.0f, 14.0f, -35.0f);
    const LinearCameraMove moves[CAMERA_COUNT] = {
        // Over the dunes towards the plaza at dusk.
        {0.0f, 16.0f, V3(-20.0f, 34.0f, 175.0f), V3(-6.0f, 24.0f, 120.0f), V3(0.0f, 10.0f, -30.0f), V3(0.0f, 10.0f, -30.0f)},
        // Low along the road beside the walkers.
        {16.0f, 32.0f, V3(24.0f, 4.5f, 96.0f), V3(20.0f, 5.5f, 70.0f), V3(-2.0f, 4.0f, 60.0f), V3(0.0f, 8.0f, 0.0f)},
        // The stone letters breaking out of the sand.
        {32.0f, 56.0f, V3(-6.0f, 3.5f, 50.0f), V3(5.0f, 5.0f, 44.0f), V3(0.0f, 2.5f, 18.0f), V3(0.0f, 3.0f, 18.0f)},
        // The first outline word being drawn.
        {56.0f, 80.0f, V3(-9.0f, 13.0f, 40.0f), V3(8.0f, 14.0f, 37.0f), V3(0.0f, 15.0f, 8.0f), V3(0.0f, 15.0f, 8.0f)},
        // The pipe growing and dropping its branches.
        {80.0f, 95.0f, V3(-34.0f, 20.0f, 62.0f), V3(14.0f, 24.0f, 58.0f), V3(-10.0f, 22.0f, 8.0f), V3(18.0f, 20.0f, 8.0f)},
        // The second word.
        {95.0f, 110.0f, V3(8.0f, 12.0f, 40.0f), V3(-6.0f, 14.0f, 37.0f), V3(0.0f, 15.0f, 8.0f), V3(0.0f, 15.0f, 8.0f)},
        // Rising away over the whole valley for the riser.
        {110.0f, 132.0f, V3(16.0f, 9.0f, 46.0f), V3(40.0f, 46.0f, 130.0f), V3(0.0f, 12.0f, 0.0f), pyramidTop},
    };
    static const char* cameraNames[CAMERA_COUNT] = {"Dunes", "Road", "Letters", "Dusk", "Pipes", "Falls", "Valley"};

    // 0: the first camera.
    scene.add(makeLinearCamera(cameraNames[0], moves[0]));
    // 1 .. 4: the first four stone letters.
    for (int i = 0; i < 4; ++i)
        scene.add(makeStoneLetter(i));
    // 5, 6: the aeroplane and its propeller.
    int aeroplane = scene.add(makeAeroplane());
    scene.add(makePropeller(aeroplane));
    // 7: the setting sun, low in the west, casting the scene's shadows.
    {
        LightwaveItem sun = makeLightItem("Sun", LLT_SPOT, V3(1.0f, 0.58f, 0.30f), 1.5f, 420.0f);
        V3 position(-170.0f, 48.0f, 70.0f);
        setStatic(sun, position, lookAngles(V3(0.0f, 0.0f, -10.0f) - position));
        sun.coneAngle = 32.0f;
        sun.edgeAngle = 8.0f;
        sun.shadowType = 1;
        scene.add(sun);
    }
    // 8 .. 11: the cube clouds.
    const V3 clouds[4] = {V3(-70.0f, 52.0f, -60.0f), V3(45.0f, 58.0f, -80.0f), V3(95.0f, 50.0f, 10.0f),
                          V3(-40.0f, 60.0f, 40.0f)};
    for (int i = 0; i < 4; ++i)
    {
        LightwaveItem cloud = objectLayer("clouds", i + 1);
        setStatic(cloud, clouds[i], V3(float(i) * 0.7f, 0.0f, 0.0f));
        scene.add(cloud);
    }
    // 12 .. 14: the last three stone letters.
    for (int i = 4; i < 7; ++i)
        scene.add(makeStoneLetter(i));
    // 15 .. 23: the outline strokes.
    for (int i = 0; i < OUTLINE_COUNT; ++i)
        scene.add(makeOutlineStroke(i));
    // 24: the pipe.
    scene.add(makePipe());
    // 25 .. 30: the other cameras.
    for (int i = 1; i < CAMERA_COUNT; ++i)
        scene.add(makeLinearCamera(cameraNames[i], moves[i]));
    // 31: the dusk sky's cool light from above.
    {
        LightwaveItem sky = makeLightItem("Sky", LLT_DIRECTIONAL, V3(0.45f, 0.45f, 0.75f), 0.35f, 1000.0f);
        setStatic(sky, V3(0.0f, 100.0f, 0.0f), lookAngles(V3(0.3f, -1.0f, -0.2f)));
        scene.add(sky);
    }
    // 32: the fire in the great pyramid's temple.
    {
        LightwaveItem fire = makeTorch("TempleFire", V3(0.0f, 26.5f, -33.0f), 0x71u);
        fire.lightRange = 30.0f;
        scene.add(fire);
    }
    // 33 .. 128: the walkers.
    addWalkers(scene);
    // 129 .. 132: torches on the plaza.
    scene.add(makeTorch("TorchStairsLeft", V3(-5.5f, 2.5f, -8.0f), 0x72u));
    scene.add(makeTorch("TorchStairsRight", V3(5.5f, 2.5f, -8.0f), 0x73u));
    scene.add(makeTorch("TorchWest", V3(-40.0f, 2.5f, 10.0f), 0x74u));
    scene.add(makeTorch("TorchEast", V3(42.0f, 2.5f, 6.0f), 0x75u));
    return scene;
}

bool writeIntroScene(const std::string& dataDirectory)
{
    std::string dir = dataDirectory + "/scenes";
    if (!materialpainting::makeDirectory(dir))
        return false;
    return writeLightwaveScene(buildIntroScene(), dir + "/intro.lwz");
}
}
