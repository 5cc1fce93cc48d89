/*
 * Tests the LightWave scene writer against what the scene loader expects. makeSampleScene builds
 * five items in a fixed order, with two of them parented to the first. buildLines renders the
 * scene through buildLightwaveSceneText and splits the result into lines. The tests look for exact
 * lines, parse a key line the way the loader does, spoil the sample one aspect at a time to check
 * refusals, and write the scene to disk as gzip or plain text. A refusal must return false, set
 * the error and leave the output text empty.
 */
#include "lightwavescenewriter.h"

#include "lightwavekeywords.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace
{
// scene.add returns the new item's index, so the items are 0 ship, 1 Turret, 2 Spot, 3 Arm and 4
// camera. The refusal cases below address items by these indices.
LightwaveScene makeSampleScene()
{
    LightwaveScene scene;

    LightwaveItem ship;
    ship.kind = LIK_OBJECT_LAYER;
    ship.name = "Objects/ship.lwo";
    ship.layer = 2;
    ship.setStaticTransform(Vector3<float>(1.0f, 2.0f, 3.0f), Vector3<float>(0.5f, 0.0f, 0.0f));
    // key takes time first and then value, so the second key is value 4 at time 3 with a TCB span.
    // The envelope test reads this key back.
    ship.channels[0] = LightwaveEnvelope().key(0.0f, 1.0f).key(3.0f, 4.0f, LST_TCB);
    ship.pivot = Vector3<float>(0.0f, 1.0f, 0.0f);
    // Both dissolve keys are stepped, and the second appears in the text as value 1 at 1.5 seconds
    // with span type 4.
    ship.dissolve = LightwaveEnvelope().key(0.0f, 0.0f, LST_STEPPED).key(1.5f, 1.0f, LST_STEPPED);
    int shipIndex = scene.add(ship);

    LightwaveItem pivot;
    pivot.kind = LIK_NULL_OBJECT;
    pivot.name = "Turret";
    pivot.parent = shipIndex;
    pivot.setStaticTransform(Vector3<float>(0.0f, 0.0f, 0.0f), Vector3<float>(0.0f, 0.0f, 0.0f));
    scene.add(pivot);

    LightwaveItem lamp;
    lamp.kind = LIK_LIGHT;
    lamp.name = "Spot";
    lamp.lightType = LLT_SPOT;
    lamp.lightColor = Vector3<float>(1.0f, 0.5f, 0.25f);
    // Giving the intensity an envelope makes the writer emit an envelope block instead of a plain
    // LightIntensity line.
    lamp.intensityEnvelope = LightwaveEnvelope().key(0.0f, 0.0f).key(2.0f, 1.0f);
    lamp.shadowType = 1;
    lamp.setStaticTransform(Vector3<float>(0.0f, 5.0f, 0.0f), Vector3<float>(0.0f, 1.5707964f, 0.0f));
    scene.add(lamp);

    LightwaveItem bone;
    bone.kind = LIK_BONE;
    bone.name = "Arm";
    bone.parent = shipIndex;
    bone.boneRestDirection = Vector3<float>(90.0f, 0.0f, 0.0f);
    bone.scaleBoneStrength = 0.0f;
    bone.setStaticTransform(Vector3<float>(0.0f, 0.0f, 0.0f), Vector3<float>(0.0f, 0.0f, 0.0f));
    scene.add(bone);

    LightwaveItem camera;
    camera.kind = LIK_CAMERA;
    camera.setStaticTransform(Vector3<float>(0.0f, 1.0f, -10.0f), Vector3<float>(0.0f, 0.0f, 0.0f));
    // Resizing to six channels makes this the only item written with "NumChannels 6"; the other
    // four expect nine.
    camera.channels.resize(6);
    scene.add(camera);

    return scene;
}

// This uses EXPECT rather than ASSERT because gtest's ASSERT macros cannot be used in a function
// that returns a value. A failed build still returns the split lines of whatever text came back.
std::vector<std::string> buildLines(const LightwaveScene& scene)
{
    std::string text;
    std::string error;
    EXPECT_TRUE(buildLightwaveSceneText(scene, text, error)) << error;
    return testsupport::splitLines(text);
}

// Index of the first line that equals text, -1 when there is none.
int findLine(const std::vector<std::string>& lines, const std::string& text, int from = 0)
{
    // from lets a caller start after an earlier match; a from at or past the end returns -1
    // straight away.
    for (int i = from; i < static_cast<int>(lines.size()); ++i)
        if (lines[i] == text)
            return i;
    return -1;
}
}

TEST(LightwaveSceneWriter, ItemLinesCarryIdsNamesAndParentsAsTheLoaderScansThem)
{
    LightwaveScene scene = makeSampleScene();
    std::vector<std::string> lines = buildLines(scene);
    // The text starts with the LWSC tag and then 5 on its own line.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ("LWSC", lines[0]);
    EXPECT_EQ("5", lines[1]);

    // The expected ids have the kind digit first. The object layer and null object share prefix 1
    // and count 0 and 1; the light, camera and bone get 2, 3 and 4. getLightwaveItemId confirms
    // 0x10000001 for item 1 and returns 0 for index 5, which is past the last item.
    EXPECT_NE(-1, findLine(lines, "LoadObjectLayer 2 10000000 Objects/ship.lwo"));
    EXPECT_NE(-1, findLine(lines, "AddNullObject 10000001 Turret"));
    EXPECT_NE(-1, findLine(lines, "AddLight 20000000"));
    EXPECT_NE(-1, findLine(lines, "LightName Spot"));
    EXPECT_NE(-1, findLine(lines, "AddBone 40000000"));
    EXPECT_NE(-1, findLine(lines, "BoneName Arm"));
    EXPECT_NE(-1, findLine(lines, "AddCamera 30000000"));
    // Turret and Arm both name the ship as parent, so its id appears on exactly two ParentItem
    // lines.
    EXPECT_EQ(2, std::count(lines.begin(), lines.end(), std::string("ParentItem 10000000")));
    EXPECT_NE(-1, findLine(lines, "PivotPosition 0 1 0"));
    EXPECT_NE(-1, findLine(lines, "BoneRestDirection 90 0 0"));
    EXPECT_NE(-1, findLine(lines, "ScaleBoneStrength 0"));
    EXPECT_NE(-1, findLine(lines, "LightColor 1 0.5 0.25"));
    EXPECT_NE(-1, findLine(lines, "LightType 2"));
    EXPECT_NE(-1, findLine(lines, "ShadowType 1"));
    EXPECT_EQ(0x10000001u, getLightwaveItemId(scene, 1));
    EXPECT_EQ(0u, getLightwaveItemId(scene, 5));

    // Every line outside a block is claimed by the keyword the writer meant,
    // or by none: the light's colour, the camera's six channels and so on.
    EXPECT_EQ(4, std::count(lines.begin(), lines.end(), std::string("NumChannels 9")));
    EXPECT_EQ(1, std::count(lines.begin(), lines.end(), std::string("NumChannels 6")));
    int channelLines = 0;
    for (const std::string& line : lines)
        if (findLightwaveKeyword(line.c_str(), true, nullptr) == LK_CHANNEL)
            ++channelLines;
    EXPECT_EQ(9 + 9 + 9 + 9 + 6, channelLines);
}

TEST(LightwaveSceneWriter, EnvelopeBlocksHoldKeysInSecondsWithAllTenFieldsAndTheBehaviours)
{
    LightwaveScene scene = makeSampleScene();
    std::vector<std::string> lines = buildLines(scene);

    // The first "Channel 0" belongs to the ship, item 0. Its block is the opening line, the key
    // count 2, two key lines, a Behaviors line and the closing brace, so the second key sits four
    // lines down.
    int channel = findLine(lines, "Channel 0");
    ASSERT_NE(-1, channel);
    ASSERT_LT(channel + 5, static_cast<int>(lines.size()));
    EXPECT_EQ("{ Envelope", lines[channel + 1]);
    EXPECT_EQ("  2", lines[channel + 2]);

    // Scanned from the keyword as the loader does.
    const std::string& keyLine = lines[channel + 4];
    size_t at = keyLine.find("Key ");
    ASSERT_NE(std::string::npos, at);
    // The -1 sentinels make sure a field the scan left unread cannot pass as a written 0.
    float value = 0, time = 0, tension = -1, continuity = -1, bias = -1, p[4] = {-1, -1, -1, -1};
    short span = -1;
    // %*s skips the Key word. Then come value, time, the span type as a short, tension,
    // continuity, bias and four parameters, ten fields in all.
    int scanned = std::sscanf(keyLine.c_str() + at, "%*s %f %f %hd %f %f %f %f %f %f %f", &value, &time, &span,
                              &tension, &continuity, &bias, &p[0], &p[1], &p[2], &p[3]);
    EXPECT_EQ(10, scanned);
    EXPECT_FLOAT_EQ(4.0f, value);
    EXPECT_FLOAT_EQ(3.0f, time);
    EXPECT_EQ(LST_TCB, span);
    // A key built without tension or parameters writes them as 0.
    EXPECT_EQ(0.0f, tension);
    EXPECT_EQ(0.0f, p[3]);

    EXPECT_EQ("  Behaviors 1 1", lines[channel + 5]);
    EXPECT_EQ("}", lines[channel + 6]);

    int dissolve = findLine(lines, "ObjectDissolve (envelope)");
    ASSERT_NE(-1, dissolve);
    EXPECT_EQ("{ Envelope", lines[dissolve + 1]);
    // The second dissolve key gives value 1, time 1.5, span type 4, then seven zeros.
    EXPECT_EQ("  Key 1 1.5 4 0 0 0 0 0 0 0", lines[dissolve + 4]);

    int intensity = findLine(lines, "LightIntensity (envelope)");
    ASSERT_NE(-1, intensity);
    EXPECT_EQ("{ Envelope", lines[intensity + 1]);
    EXPECT_EQ(-1, findLine(lines, "LightIntensity 1"));

    // Beats convert to seconds at 140 beats a minute: 7 beats is 7 * 60 / 140 = 3 seconds.
    EXPECT_FLOAT_EQ(7.0f * 60.0f / 140.0f, lightwaveSecondsFromBeats(7.0f));

    // A 2D Bezier key holds its in- and out-handles in the first four parameters.
    LightwaveKey bezier;
    bezier.value = 3.0f;
    bezier.time = 3.0f;
    bezier.spanType = LST_BEZIER2;
    const float handles[4] = {-1.0f, -1.0f, 0.5f, -1.5f};
    std::copy(handles, handles + 4, bezier.params);
    // The key is appended to Turret's channel 2. The expected line shows span 5, then the four
    // handles in the slots that come right after the span type, then three zeros.
    scene.items[1].channels[2].keys.push_back(bezier);
    lines = buildLines(scene);
    EXPECT_NE(-1, findLine(lines, "  Key 3 3 5 -1 -1 0.5 -1.5 0 0 0"));
}

TEST(LightwaveSceneWriter, ProjectionImageIsABlockWithTheQuotedPath)
{
    LightwaveScene scene;
    LightwaveItem lamp;
    lamp.kind = LIK_LIGHT;
    lamp.name = "Logo";
    lamp.lightType = LLT_PROJECTIVE;
    lamp.projectionImage = "Images/logo.png";
    lamp.setStaticTransform(Vector3<float>(0.0f, 0.0f, 0.0f), Vector3<float>(0.0f, 0.0f, 0.0f));
    scene.add(lamp);
    std::vector<std::string> lines = buildLines(scene);
    int block = findLine(lines, "LightProjImage");
    ASSERT_NE(-1, block);
    ASSERT_LT(block + 3, static_cast<int>(lines.size()));
    EXPECT_EQ("{", lines[block + 1]);
    // The image path is quoted and indented by two spaces between the braces.
    EXPECT_EQ("  \"Images/logo.png\"", lines[block + 2]);
    EXPECT_EQ("}", lines[block + 3]);
}

TEST(LightwaveSceneWriter, RefusesDescriptionsTheLoaderWouldReadOtherwise)
{
    struct Case
    {
        const char* what;
        std::function<void(LightwaveScene&)> spoil;
    };
    // Each case spoils one aspect of a fresh sample. The refused cases cover bad names, channel
    // counts other than nine or six, empty envelopes, span types and behaviours out of range, bad
    // parent or target indices, layer 0, a projection image without an extension or on a spot
    // light, an over-long line and zero frames per second.
    const Case cases[] = {
        {"empty name", [](LightwaveScene& s) { s.items[1].name = ""; }},
        {"blank in a name", [](LightwaveScene& s) { s.items[1].name = "Gun Turret"; }},
        {"quote in a name", [](LightwaveScene& s) { s.items[2].name = "Sp\"ot"; }},
        {"keyword inside a path", [](LightwaveScene& s) { s.items[0].name = "Objects/AddBone.lwo"; }},
        {"earlier keyword inside a bone name", [](LightwaveScene& s) { s.items[3].name = "xAddBone"; }},
        {"five channels", [](LightwaveScene& s) { s.items[1].channels.resize(5); }},
        {"seven channels", [](LightwaveScene& s) { s.items[1].channels.resize(7); }},
        {"no channels", [](LightwaveScene& s) { s.items[4].channels.clear(); }},
        {"envelope without keys", [](LightwaveScene& s) { s.items[1].channels[3].keys.clear(); }},
        {"span type 7", [](LightwaveScene& s) { s.items[1].channels[3].keys[0].spanType = 7; }},
        {"tension on a 2D Bezier key",
         [](LightwaveScene& s) {
             s.items[1].channels[3].keys[0].spanType = LST_BEZIER2;
             s.items[1].channels[3].keys[0].tension = 0.5f;
         }},
        {"behaviour 6", [](LightwaveScene& s) { s.items[1].channels[3].postBehavior = 6; }},
        {"parent outside the scene", [](LightwaveScene& s) { s.items[1].parent = 5; }},
        {"own parent", [](LightwaveScene& s) { s.items[1].parent = 1; }},
        {"target outside the scene", [](LightwaveScene& s) { s.items[1].target = -2; }},
        {"layer 0", [](LightwaveScene& s) { s.items[0].layer = 0; }},
        {"image without extension",
         [](LightwaveScene& s) {
             s.items[2].lightType = LLT_PROJECTIVE;
             s.items[2].projectionImage = "Images/logo";
         }},
        {"image on a spot light", [](LightwaveScene& s) { s.items[2].projectionImage = "Images/logo.png"; }},
        {"line of 255 characters", [](LightwaveScene& s) { s.items[1].name = std::string(240, 'n'); }},
        {"no frames per second", [](LightwaveScene& s) { s.framesPerSecond = 0.0f; }},
    };
    for (const Case& c : cases)
    {
        LightwaveScene scene = makeSampleScene();
        c.spoil(scene);
        // Presetting "stale" shows that a refused build clears the output rather than leaving it
        // untouched.
        std::string text = "stale";
        std::string error;
        EXPECT_FALSE(buildLightwaveSceneText(scene, text, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_TRUE(text.empty()) << c.what;
    }
    // A later keyword inside a name is harmless: the earlier row wins.
    {
        LightwaveScene scene = makeSampleScene();
        scene.items[2].name = "xAddCamera";
        std::string text;
        std::string error;
        EXPECT_TRUE(buildLightwaveSceneText(scene, text, error)) << error;
    }
    // The longest name that still fits the loader's line buffer.
    LightwaveScene scene = makeSampleScene();
    // A name of 254 - 23 = 231 characters after that 23-character prefix gives a line of exactly
    // 254 characters, which must still be accepted.
    scene.items[1].name = std::string(254 - 23, 'n');
    std::string text;
    std::string error;
    EXPECT_TRUE(buildLightwaveSceneText(scene, text, error)) << error;
}

TEST(LightwaveSceneWriter, WritesGzipForLwzAndPlainTextOtherwise)
{
    std::string dir = testsupport::makeTempDir("lwswriter");
    LightwaveScene scene = makeSampleScene();
    std::string text;
    std::string error;
    ASSERT_TRUE(buildLightwaveSceneText(scene, text, error));

    ASSERT_TRUE(writeLightwaveScene(scene, dir + "/scene.lwz"));
    std::string compressed = testsupport::readFile(dir + "/scene.lwz");
    // 0x1f 0x8b are the gzip magic bytes, and the decompressed file must equal the text
    // buildLightwaveSceneText produced.
    ASSERT_GE(compressed.size(), 2u);
    EXPECT_EQ('\x1f', compressed[0]);
    EXPECT_EQ('\x8b', compressed[1]);
    EXPECT_LT(compressed.size(), text.size());
    EXPECT_EQ(text, testsupport::readGzipFile(dir + "/scene.lwz"));

    ASSERT_TRUE(writeLightwaveScene(scene, dir + "/scene.lws"));
    EXPECT_EQ(text, testsupport::readFile(dir + "/scene.lws"));

    // A missing directory makes the write fail for both extensions.
    EXPECT_FALSE(writeLightwaveScene(scene, dir + "/missing/scene.lwz"));
    EXPECT_FALSE(writeLightwaveScene(scene, dir + "/missing/scene.lws"));
    // Layer 0 is refused, so the write fails and the target reads back empty.
    scene.items[0].layer = 0;
    EXPECT_FALSE(writeLightwaveScene(scene, dir + "/refused.lws"));
    EXPECT_TRUE(testsupport::readFile(dir + "/refused.lws").empty());
}
