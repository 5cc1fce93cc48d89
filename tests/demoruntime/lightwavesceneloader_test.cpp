/*
 * Checks the LightWave scene reader: the keyword table, readSceneLine, and
 * LightwaveSceneLoader::open, which parses a plain or gzip scene file into Record entries linked
 * by parent, first child and next sibling. The fixture writes files into a temporary directory and
 * opens the log there, so tests can search the log for messages. The helpers write channel blocks
 * of constant keys. The tests cover keyword priority, field parsing and defaults, key times
 * converted from seconds to beats at the loader's tempo, Bezier handles, and header checks. They
 * also show that a second open appends records, that a failing one clears them, and how overlong
 * lines, gzip, damaged files and writer round trips are read.
 */
#include "lightwavekeywords.h"
#include "lightwavesceneloader.h"
#include "lightwavescenewriter.h"
#include "testsupport.h"

#include "core/logger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sys/stat.h>
#include <zlib.h>

namespace
{
// More digits than the float holds; the radian checks compare with EXPECT_FLOAT_EQ.
const float PI = 3.14159265f;
typedef LightwaveSceneLoader::Node Record;

class LightwaveSceneLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = testsupport::makeTempDir("lwsloader");
        Logger::getInstance()->open(m_dir + "/log.txt");
    }

    std::string writePlain(const std::string& name, const std::string& text)
    {
        std::string path = m_dir + "/" + name;
        std::ofstream(path.c_str(), std::ios::binary) << text;
        return path;
    }

    std::string writeGzip(const std::string& name, const std::string& text)
    {
        std::string path = m_dir + "/" + name;
        // gzopen with wb writes a gzip stream, so the loader's compressed path is used.
        gzFile file = gzopen(path.c_str(), "wb");
        EXPECT_NE(nullptr, file);
        gzwrite(file, text.data(), static_cast<unsigned>(text.size()));
        gzclose(file);
        return path;
    }

    // "LWSC" / "5" and the given body.
    std::string writeScene(const std::string& body) { return writePlain("scene.lws", "LWSC\n5\n\n" + body); }

    std::string log() const { return testsupport::readFile(m_dir + "/log.txt"); }

    std::string m_dir;
};

// A channel block of constant value, as the scene files hold it.
std::string channel(int number, float value)
{
    // A key's fields are value, time, span type, tension, continuity, bias, then parameters; this
    // writes the value at time 0 with span type 0.
    char text[200];
    std::snprintf(text, sizeof(text), "Channel %d\n{ Envelope\n  1\n  Key %g 0 0 0 0 0 0 0 0 0\n  Behaviors 1 1\n}\n",
                  number, value);
    return text;
}

std::string channels(int count)
{
    std::string text = "NumChannels " + std::to_string(count) + "\n";
    // Channels 6 and later, the scale channels, get 1 and the rest 0, so for example channel 7
    // evaluates to 1.
    for (int i = 0; i < count; ++i)
        text += channel(i, i >= 6 ? 1.0f : 0.0f);
    return text;
}
}

TEST(LightwaveKeywords, EveryRowIsFoundAnywhereInTheLine)
{
    for (int row = 0; row < LK_MAX_KEYWORDS; ++row)
    {
        // The keyword is preceded by x and followed directly by 12, so the match is found anywhere
        // in the line, at offset 3.
        std::string line = std::string("  x") + getLightwaveKeyword(row) + "12 ab";
        int position = -1;
        EXPECT_EQ(row, findLightwaveKeyword(line.c_str(), true, &position)) << line;
        EXPECT_EQ(3, position) << line;
    }
    EXPECT_EQ(LK_NONE, findLightwaveKeyword("ShowObject 6 7", true, nullptr));
    // Without its trailing blank the text matches no row.
    EXPECT_EQ(LK_NONE, findLightwaveKeyword("AddNullObject", true, nullptr)); // its trailing blank is missing
    // A null line or an out-of-range row gives LK_NONE or an empty string rather than failing.
    EXPECT_EQ(LK_NONE, findLightwaveKeyword(nullptr, true, nullptr));
    EXPECT_STREQ("", getLightwaveKeyword(LK_MAX_KEYWORDS));
}

TEST(LightwaveKeywords, ALineWithTwoKeywordsBelongsToTheEarlierRowOfTheTable)
{
    // Over every pair of rows, the earlier row of the table wins wherever it stands in the line,
    // and the position reported is where that row's keyword starts.
    for (int first = 0; first < LK_MAX_KEYWORDS; ++first)
    {
        for (int second = first + 1; second < LK_MAX_KEYWORDS; ++second)
        {
            // The later row stands first in the line.
            std::string line = std::string(getLightwaveKeyword(second)) + " 1 " + getLightwaveKeyword(first) + " 2";
            int position = -1;
            EXPECT_EQ(first, findLightwaveKeyword(line.c_str(), true, &position)) << line;
            EXPECT_EQ(static_cast<int>(line.find(getLightwaveKeyword(first))), position) << line;
        }
    }
    // The colour row is not tested before the first item.
    EXPECT_EQ(LK_LIGHT_INTENSITY, findLightwaveKeyword("LightColor LightIntensity 1", false, nullptr));
    EXPECT_EQ(LK_LIGHT_COLOR, findLightwaveKeyword("LightColor LightIntensity 1", true, nullptr));
    // Before the first item a line holding only the colour keyword matches nothing.
    EXPECT_EQ(LK_NONE, findLightwaveKeyword("LightColor 1 1 1", false, nullptr));
}

TEST_F(LightwaveSceneLoaderTest, ReadsEveryRowIntoTheCurrentRecord)
{
    std::string path = writeScene("FirstFrame 0\n"
                                  "LoadObjectLayer 2 10000003 Objects/ship.lwo\n" +
                                  channels(9) +
                                  "PivotPosition 1 2 3\n"
                                  "ObjectDissolve (envelope)\n{ Envelope\n  2\n  Key 0 0 4 0 0 0 0 0 0 0\n"
                                  "  Key 1 1.5 4 0 0 0 0 0 0 0\n  Behaviors 1 1\n}\n"
                                  "AddNullObject 10000004 Hull stray words\n" +
                                  channels(6) +
                                  "ParentItem 10000003\n"
                                  "TargetItem 30000000\n"
                                  "AddBone 40000000\n"
                                  "BoneName Arm\n"
                                  "BoneRestPosition 1 2 3\n"
                                  "BoneRestDirection 90 45 180\n"
                                  "BoneRestLength 2.5\n"
                                  "ScaleBoneStrength 0\n"
                                  "AddLight 20000000\n"
                                  "LightName Key_Light\n"
                                  "LightColor 1 0.5 0.25\n"
                                  "LightIntensity 0.75\n"
                                  "LightType 2\n"
                                  "LightFalloffType 1\n"
                                  "LightRange 12\n"
                                  "LightConeAngle 30\n"
                                  "LightEdgeAngle 5\n"
                                  "ShadowType 1\n"
                                  "AddCamera 30000000\n"
                                  "CameraName Main\n");
    LightwaveSceneLoader loader(140.0f);
    ASSERT_TRUE(loader.open(path));
    const std::vector<Record>& nodes = loader.getNodes();
    // The layer, null, bone, light and camera: one record for each line that adds an item.
    ASSERT_EQ(5u, nodes.size());

    const Record& ship = nodes[0];
    EXPECT_EQ(LightwaveSceneLoader::NK_OBJECT_LAYER, ship.kind);
    // The name is the object's file name without its directory, and for an object layer the source
    // line is that same text.
    EXPECT_EQ("ship.lwo", ship.name);
    EXPECT_EQ("ship.lwo", ship.sourceLine);
    EXPECT_EQ(2, ship.layer);
    EXPECT_EQ(9, ship.channelCount);
    for (int i = 0; i < 9; ++i)
        ASSERT_NE(nullptr, ship.channels[i].get()) << i;
    // Channel 7 was written as the constant 1 by the channels helper.
    EXPECT_FLOAT_EQ(1.0f, ship.channels[7]->evaluate(0.0f));
    EXPECT_FLOAT_EQ(2.0f, ship.pivot.y);
    ASSERT_NE(nullptr, ship.dissolveEnvelope.get());
    EXPECT_EQ(2, ship.dissolveEnvelope->getNumKeys());
    // Each channel here has a single key, so no transform group is marked animated; the three-key
    // channel in the next test does mark group 0.
    EXPECT_FALSE(ship.animated[0] || ship.animated[1] || ship.animated[2]);

    const Record& hull = nodes[1];
    EXPECT_EQ(LightwaveSceneLoader::NK_NULL_OBJECT, hull.kind);
    EXPECT_EQ("Hull", hull.name);
    EXPECT_EQ("AddNullObject 10000004 Hull stray words", hull.sourceLine);
    // Item ids in the file are read as hexadecimal.
    EXPECT_EQ(0x10000003, hull.parentId);
    EXPECT_EQ(0x30000000, hull.targetId);
    EXPECT_EQ(-1, hull.layer);
    // After open the records are linked: the null names the ship's id as parent, so it is the
    // ship's first child and has no sibling.
    EXPECT_EQ(&nodes[0], hull.parent);
    EXPECT_EQ(&nodes[1], ship.firstChild);
    EXPECT_EQ(nullptr, hull.nextSibling);

    const Record& bone = nodes[2];
    EXPECT_EQ(LightwaveSceneLoader::NK_BONE, bone.kind);
    EXPECT_EQ("Arm", bone.name);
    EXPECT_FLOAT_EQ(3.0f, bone.boneRestPosition[2]);
    // BoneRestDirection is read in degrees and stored in radians: 90, 45 and 180 become PI / 2, PI
    // / 4 and PI.
    EXPECT_FLOAT_EQ(PI / 2, bone.boneRestDirection[0]);
    EXPECT_FLOAT_EQ(PI / 4, bone.boneRestDirection[1]);
    EXPECT_FLOAT_EQ(PI, bone.boneRestDirection[2]);
    EXPECT_FLOAT_EQ(2.5f, bone.boneRestLength);
    EXPECT_EQ(0.0f, bone.scaleBoneStrength);
    // BoneStrength never appears, so it keeps 1.
    EXPECT_EQ(1.0f, bone.boneStrength);

    const Record& light = nodes[3];
    EXPECT_EQ(LightwaveSceneLoader::NK_LIGHT, light.kind);
    EXPECT_EQ("Key_Light", light.name);
    EXPECT_EQ("LightName Key_Light", light.sourceLine);
    EXPECT_FLOAT_EQ(0.5f, light.lightColor.y);
    EXPECT_FLOAT_EQ(0.75f, light.lightIntensity);
    EXPECT_EQ(nullptr, light.intensityEnvelope.get());
    EXPECT_EQ(2, light.lightType);
    EXPECT_EQ(1, light.falloffType);
    EXPECT_FLOAT_EQ(12.0f, light.lightRange);
    // Cone 30 and edge 5 degrees become PI / 6 and PI / 36.
    EXPECT_FLOAT_EQ(PI / 6, light.coneAngle);
    EXPECT_FLOAT_EQ(PI / 36, light.edgeAngle);
    EXPECT_EQ(1, light.shadowType);

    EXPECT_EQ(LightwaveSceneLoader::NK_CAMERA, nodes[4].kind);
    // The camera's record carries the name Camera, not the Main from the CameraName row.
    EXPECT_EQ("Camera", nodes[4].name);

    // The search starts at the given index: starting at or before 3 finds the light, starting
    // after it or past the end gives -1, and the match is case-sensitive.
    EXPECT_EQ(3, loader.findNodeByName("Key_Light", 0));
    EXPECT_EQ(3, loader.findNodeByName("Key_Light", 3));
    EXPECT_EQ(-1, loader.findNodeByName("Key_Light", 4));
    EXPECT_EQ(-1, loader.findNodeByName("Key_Light", 100));
    EXPECT_EQ(-1, loader.findNodeByName("key_light", 0));
}

TEST_F(LightwaveSceneLoaderTest, KeyTimesBecomeBeatsOfTheSong)
{
    // Three keys given out of time order, at 0, 3 and 1.5 seconds.
    std::string path = writeScene("AddNullObject 10000000 Mover\nNumChannels 1\n"
                                  "Channel 0\n{ Envelope\n  3\n"
                                  "  Key 0 0 3 0 0 0 0 0 0 0\n"
                                  "  Key 7 3 3 0.5 -0.5 0.25 1 2 3 4\n"
                                  "  Key 1 1.5\n"
                                  "  Behaviors 2 3\n}\n");
    LightwaveSceneLoader loader(140.0f);
    ASSERT_TRUE(loader.open(path));
    ASSERT_EQ(1u, loader.getNodes().size());
    const Reference<Envelope>& envelope = loader.getNodes()[0].channels[0];
    ASSERT_NE(nullptr, envelope.get());
    ASSERT_EQ(3, envelope->getNumKeys());
    EXPECT_TRUE(loader.getNodes()[0].animated[0]);
    // Sorted by time: 0 s, 1.5 s, 3 s -> 0, 3.5 and 7 beats.
    EnvelopeKey* key = envelope->getKey(2);
    EXPECT_NEAR(7.0f, key->m_time, 1e-5f);
    EXPECT_FLOAT_EQ(7.0f, key->m_value);
    // Span type 3 in the file is ST_LINEAR, and the key's fourth to sixth numbers are its tension,
    // continuity and bias.
    EXPECT_EQ(EnvelopeKey::ST_LINEAR, key->m_spantype);
    EXPECT_FLOAT_EQ(0.5f, key->m_tension);
    EXPECT_FLOAT_EQ(-0.5f, key->m_continuity);
    EXPECT_FLOAT_EQ(0.25f, key->m_bias);
    EXPECT_FLOAT_EQ(4.0f, key->m_params[3]);
    EXPECT_NEAR(3.5f, envelope->getKey(1)->m_time, 1e-5f);
    EXPECT_EQ(0.0f, envelope->getKey(1)->m_tension); // missing fields keep their defaults
    // Behaviors 2 3 sets the pre- and post-behaviour.
    EXPECT_EQ(2, envelope->getPreBehavior());
    EXPECT_EQ(3, envelope->getPostBehavior());
    // Linear at 3.5 beats between keys 1 (at 3.5) and 7 (at 7): halfway at 5.25.
    EXPECT_NEAR(4.0f, envelope->evaluate(5.25f), 1e-4f);

    // Another tempo scales the same file differently.
    LightwaveSceneLoader slow(60.0f);
    ASSERT_TRUE(slow.open(path));
    // At 60 bpm one second is one beat, so the 3 s key sits at beat 3 rather than 7.
    EXPECT_FLOAT_EQ(3.0f, slow.getNodes()[0].channels[0]->getKey(2)->m_time);
}

TEST_F(LightwaveSceneLoaderTest, BezierKeysHoldTheirHandlesInTheFirstFourParametersInSeconds)
{
    // As LightWave writes them: handles a third of the way along straight
    // spans, (0 s, 0) to (3 s, 3) to (4.5 s, -1.5). The curve is those lines.
    std::string path = writeScene("AddNullObject 10000000 Mover\nNumChannels 1\n"
                                  "Channel 0\n{ Envelope\n  3\n"
                                  "  Key 0 0 5 0 0 1 1 0 0\n"
                                  "  Key 3 3 5 -1 -1 0.5 -1.5 0 0\n"
                                  "  Key -1.5 4.5 5 -0.5 1.5 0 0 0 0\n"
                                  "  Behaviors 1 1\n}\n");
    // Key and handle times are multiplied by 140 / 60 beats per second; values stay as they are.
    const float bpm = 140.0f;
    const float beatsPerSecond = bpm / 60.0f;
    LightwaveSceneLoader loader(bpm);
    ASSERT_TRUE(loader.open(path));
    const Reference<Envelope>& envelope = loader.getNodes()[0].channels[0];
    ASSERT_NE(nullptr, envelope.get());
    const EnvelopeKey* middle = envelope->getKey(1);
    ASSERT_NE(nullptr, middle);
    // Span type 5 in the file is ST_BEZIER2.
    EXPECT_EQ(EnvelopeKey::ST_BEZIER2, middle->m_spantype);
    // The middle key's handles in beats and values: in at -1 s and -1, out at 0.5 s and -1.5, so
    // only the times are scaled.
    const float handles[4] = {-1.0f * beatsPerSecond, -1.0f, 0.5f * beatsPerSecond, -1.5f};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(handles[i], middle->m_params[i]) << i;
    // A Bezier key's numbers fill the parameters, so tension, continuity and bias stay 0.
    EXPECT_EQ(0.0f, middle->m_tension);
    EXPECT_EQ(0.0f, middle->m_continuity);
    EXPECT_EQ(0.0f, middle->m_bias);
    for (float seconds = 0.0f; seconds <= 4.5f; seconds += 0.125f)
    {
        // The expected straight lines: slope 1 up to 3 s, then falling 3 per second to -1.5 at 4.5
        // s.
        float line = seconds <= 3.0f ? seconds : 3.0f - 3.0f * (seconds - 3.0f);
        EXPECT_NEAR(line, envelope->evaluate(seconds * beatsPerSecond), 1e-3f) << "at " << seconds << " s";
    }
}

TEST_F(LightwaveSceneLoaderTest, EarlierRowsWinAndMissingNumbersKeepDefaults)
{
    // Each line tests which row a line is taken for and what happens when numbers are missing.
    std::string path = writeScene("LightColor 0 0 0\n" // no item yet: not tested, nothing else matches
                                  "AddLight 20000000\n"
                                  "LightType 3 LightRange 7\n"
                                  "LightName Lamp LightIntensity 5\n"
                                  "ShadowType 2\n"
                                  "ShadowType\n"
                                  "LightRange\n"
                                  "LightColor 0.5\n"
                                  "LightIntensity (envelope)\n{ Envelope\n  1\n  Key 2 0 3 0 0 0 0 0 0 0\n"
                                  "  Behaviors 1 1\n}\n"
                                  "LoadObjectLayer \n"
                                  "NumChannels 9\n"
                                  "Channel \n{ Envelope\n  1\n  Key 4 0 3 0 0 0 0 0 0 0\n  Behaviors 1 1\n}\n");
    LightwaveSceneLoader loader(140.0f);
    ASSERT_TRUE(loader.open(path));
    ASSERT_EQ(2u, loader.getNodes().size());
    const Record& light = loader.getNodes()[0];
    // The line holding LightType 3 and LightRange 7 is read as the type row only, so the range
    // stays 0.
    EXPECT_EQ(3, light.lightType);
    EXPECT_EQ(0.0f, light.lightRange);
    // The name is the first word after LightName; the 5 on that line is not taken as intensity.
    EXPECT_EQ("Lamp", light.name);
    EXPECT_EQ(0.0f, light.lightIntensity);
    EXPECT_EQ(0, light.shadowType); // "ShadowType" without a number stores 0
    EXPECT_EQ(1.0f, light.lightColor.x); // an incomplete colour keeps the default white
    ASSERT_NE(nullptr, light.intensityEnvelope.get());
    // The envelope block after LightIntensity (envelope) holds one key of value 2.
    EXPECT_FLOAT_EQ(2.0f, light.intensityEnvelope->evaluate(0.0f));

    const Record& layer = loader.getNodes()[1];
    EXPECT_EQ(LightwaveSceneLoader::NK_OBJECT_LAYER, layer.kind);
    // LoadObjectLayer with nothing after it gives layer 0.
    EXPECT_EQ(0, layer.layer);
    EXPECT_EQ(9, layer.channelCount); // "NumChannels " is not taken for "Channel "
    ASSERT_NE(nullptr, layer.channels[0].get()); // "Channel" without a number is channel 0
    EXPECT_FLOAT_EQ(4.0f, layer.channels[0]->evaluate(0.0f));
}

TEST_F(LightwaveSceneLoaderTest, RowsThatNeedAnItemAreSkippedBeforeTheFirst)
{
    // Channels, pivot, light type and parent all come before any item and are skipped, so the item
    // that follows keeps its defaults.
    std::string path = writeScene("NumChannels 9\n" + channel(0, 5.0f) +
                                  "PivotPosition 1 1 1\nLightType 2\nParentItem 10000000\n"
                                  "AddNullObject 10000000 First\n");
    LightwaveSceneLoader loader(140.0f);
    ASSERT_TRUE(loader.open(path));
    ASSERT_EQ(1u, loader.getNodes().size());
    const Record& first = loader.getNodes()[0];
    EXPECT_EQ(0, first.channelCount);
    EXPECT_EQ(nullptr, first.channels[0].get());
    EXPECT_EQ(0.0f, first.pivot.x);
    // An unset parent id is -1.
    EXPECT_EQ(-1, first.parentId);
}

TEST_F(LightwaveSceneLoaderTest, ProjectionImageBlockNamesTheImageAndMakesTheLightProjective)
{
    struct Case
    {
        const char* block;
        const char* image;
        int type;
    };
    // The image name is the text after the last slash and before the extension, so sky.map keeps
    // its inner full stop; an image also turns the light's type into 5, and an empty block leaves
    // type 2 with no name.
    const Case cases[] = {
        {"{\n  \"Images/logo.png\"\n}\n", "logo", 5},
        {"{\n  { Clip\n  \"C:/art/Images/sky.map.jpg\"\n  }\n}\n", "sky.map", 5},
        {"{\n  \"logo.png\"\n}\n", "logo", 5},
        {"{\n  \"logo\"\n}\n", "logo\"", 5},
        {"{\n  \"../logo\"\n}\n", "logo\"", 5}, // a full stop before the name is not its extension
        {"{\n}\n", "", 2},
    };
    for (const Case& c : cases)
    {
        std::string path = writeScene(std::string("AddLight 20000000\nLightType 2\nLightProjImage\n") + c.block +
                                      "LightRange 3\n");
        LightwaveSceneLoader loader(140.0f);
        ASSERT_TRUE(loader.open(path)) << c.block;
        ASSERT_EQ(1u, loader.getNodes().size());
        EXPECT_EQ(c.image, loader.getNodes()[0].projectionImage) << c.block;
        EXPECT_EQ(c.type, loader.getNodes()[0].lightType) << c.block;
        EXPECT_FLOAT_EQ(3.0f, loader.getNodes()[0].lightRange) << c.block; // the line after the block is read
    }
}

TEST_F(LightwaveSceneLoaderTest, HeaderDecidesWhetherTheFileIsAScene)
{
    LightwaveSceneLoader loader(140.0f);
    // A missing file, version 4, a header other than LWSC, a header with no version line, and an
    // empty file all fail.
    EXPECT_FALSE(loader.open(m_dir + "/missing.lws"));
    EXPECT_FALSE(loader.open(writePlain("a.lws", "LWSC\n4\nAddNullObject 10000000 N\n")));
    EXPECT_FALSE(loader.open(writePlain("b.lws", "LWMO\n5\nAddNullObject 10000000 N\n")));
    EXPECT_FALSE(loader.open(writePlain("c.lws", "LWSC")));
    EXPECT_FALSE(loader.open(writePlain("d.lws", "")));
    EXPECT_EQ(std::string::npos, log().find("LightwaveSceneLoader")); // nothing logged for these

    // A scene without items, CR LF line ends and no final newline.
    EXPECT_TRUE(loader.open(writePlain("e.lws", "LWSC\r\n5\r\n\r\nFirstFrame 0")));
    EXPECT_TRUE(loader.getNodes().empty());
    EXPECT_TRUE(loader.open(writePlain("f.lws", "LWSC\r\n5\r\nAddNullObject 10000000 Crlf\r\n")));
    ASSERT_EQ(1u, loader.getNodes().size());
    EXPECT_EQ("Crlf", loader.getNodes()[0].name);
}

TEST_F(LightwaveSceneLoaderTest, SecondOpenAddsRecordsAndRelinksThemAll)
{
    LightwaveSceneLoader loader(140.0f);
    // Child is parented within the first file.
    ASSERT_TRUE(loader.open(writePlain("one.lws", "LWSC\n5\nAddNullObject 10000000 Root\n"
                                                  "AddNullObject 10000001 Child\nParentItem 10000000\n")));
    // The second open appends: Other names an item of the first file and is linked after Child,
    // while Third has no parent.
    ASSERT_TRUE(loader.open(writePlain("two.lws", "LWSC\n5\nAddNullObject 10000002 Other\nParentItem 10000000\n"
                                                  "AddNullObject 10000003 Third\nAddNullObject 10000004 Fourth\n")));
    const std::vector<Record>& nodes = loader.getNodes();
    ASSERT_EQ(5u, nodes.size());
    EXPECT_EQ(&nodes[1], nodes[0].firstChild);
    EXPECT_EQ(&nodes[2], nodes[1].nextSibling);
    EXPECT_EQ(nullptr, nodes[2].nextSibling);
    EXPECT_EQ(&nodes[0], nodes[2].parent);
    EXPECT_EQ(nullptr, nodes[3].parent);

    // A failing open drops every record, earlier ones included.
    EXPECT_FALSE(loader.open(writePlain("bad.lws", "LWSC\n4\n")));
    EXPECT_TRUE(loader.getNodes().empty());
    // A missing file fails as well, but leaves the records as they are, as the directory test
    // shows.
    EXPECT_FALSE(loader.open(m_dir + "/missing.lws"));
}

TEST_F(LightwaveSceneLoaderTest, ParentIdThatNamesNoItemIsReportedAndLeftUnlinked)
{
    LightwaveSceneLoader loader(140.0f);
    // Orphan's parent id matches no item and Self names its own id; both stay unlinked, and only
    // the Orphan case's message is checked.
    ASSERT_TRUE(loader.open(writeScene("AddNullObject 10000000 Orphan\nParentItem 1000BEEF\n"
                                       "AddNullObject 10000001 Self\nParentItem 10000001\n")));
    ASSERT_EQ(2u, loader.getNodes().size());
    EXPECT_EQ(0x1000BEEF, loader.getNodes()[0].parentId);
    EXPECT_EQ(nullptr, loader.getNodes()[0].parent);
    EXPECT_EQ(nullptr, loader.getNodes()[1].parent);
    EXPECT_EQ(nullptr, loader.getNodes()[1].firstChild);
    EXPECT_NE(std::string::npos, log().find("Orphan names a parent id that is no item"));
}

TEST_F(LightwaveSceneLoaderTest, MalformedFilesFailWithAMessageAndDropTheRecords)
{
    struct Case
    {
        std::string body;
        const char* message;
    };
    const std::string item = "AddNullObject 10000000 N\n";
    // Each body fails with its message; every case first opens a good file so the check can show
    // that its records are dropped as well.
    const Case cases[] = {
        {item + "Channel 0\n{ Envelope\n  2\n  Key 0 0 3 0 0 0 0 0 0 0\n", "ends inside an envelope block"},
        {item + "Channel 0\n", "ends inside an envelope block"},
        {item + "Channel 0\n{ Envelope\n", "ends inside an envelope block"},
        {item + "ObjectDissolve (envelope)\n{ Envelope\n  1\n  Behaviors 1 1\n", "ends inside an envelope block"},
        {"AddLight 20000000\nLightIntensity (envelope)\n{ Envelope\n", "ends inside an envelope block"},
        {"AddLight 20000000\nLightProjImage\n{\n  \"Images/logo.png\"\n", "ends inside a projection-image block"},
        {"AddLight 20000000\nLightProjImage\n", "ends inside a projection-image block"},
        {item + "Channel 9\n{ Envelope\n  1\n  Key 0 0 3 0 0 0 0 0 0 0\n}\n", "channel 9 outside 0 to 8"},
        {item + "Channel -1\n{ Envelope\n  1\n  Key 0 0 3 0 0 0 0 0 0 0\n}\n", "channel -1 outside 0 to 8"},
        {item + "Channel 2\n{ Envelope\n  1\n  Key 0 0 7 0 0 0 0 0 0 0\n}\n", "key span type outside 0 to 6"},
        {item + "Channel 2\n{ Envelope\n  1\n  Key 0 0 -1 0 0 0 0 0 0 0\n}\n", "key span type outside 0 to 6"},
        {item + "Channel 2\n{ Envelope\n  1\n  Key 0 inf 3 0 0 0 0 0 0 0\n}\n", "key time is not a finite number"},
        {item + "Channel 2\n{ Envelope\n  1\n  Key nan 0 3 0 0 0 0 0 0 0\n}\n", "key value is not a finite number"},
        {item + "Channel 2\n{ Envelope\n  1\n  Key -inf 0 3 0 0 0 0 0 0 0\n}\n", "key value is not a finite number"},
        {"AddLight 20000000\nLightIntensity (envelope)\n{ Envelope\n  1\n  Key inf 0 3 0 0 0 0 0 0 0\n}\n",
         "key value is not a finite number"},
        {item + "Channel 2\n{ Envelope\n  1\n  Key 0 0 0 nan 0 0 0 0 0 0\n}\n", "key parameter is not a finite number"},
        {item + "Channel 2\n{ Envelope\n  1\n  Key 0 0 5 0 0 0 inf 0 0 0\n}\n", "key parameter is not a finite number"},
    };
    for (const Case& c : cases)
    {
        LightwaveSceneLoader loader(140.0f);
        ASSERT_TRUE(loader.open(writePlain("good.lws", "LWSC\n5\nAddNullObject 10000009 Earlier\n")));
        EXPECT_FALSE(loader.open(writeScene(c.body))) << c.body;
        EXPECT_TRUE(loader.getNodes().empty()) << c.body;
        EXPECT_NE(std::string::npos, log().find(c.message)) << c.body;
    }
    // The message names the file and the line.
    EXPECT_NE(std::string::npos, log().find("scene.lws: line 5: the file ends inside an envelope block"));
    EXPECT_NE(std::string::npos, log().find("scene.lws: line 8: key value is not a finite number"));
}

TEST_F(LightwaveSceneLoaderTest, ADirectoryInPlaceOfTheSceneIsRefusedAndNamed)
{
    LightwaveSceneLoader loader(140.0f);
    ASSERT_TRUE(loader.open(writePlain("good.lws", "LWSC\n5\nAddNullObject 10000009 Earlier\n")));
    const std::string path = m_dir + "/intro.lwz";
    // A directory under a scene file's name.
    ASSERT_EQ(0, mkdir(path.c_str(), 0700));
    EXPECT_FALSE(loader.open(path));
    EXPECT_NE(std::string::npos, log().find(path + ": not a regular file (a directory)"));
    // As for a missing file, the earlier records stay.
    EXPECT_EQ(1u, loader.getNodes().size());
}

TEST_F(LightwaveSceneLoaderTest, OverlongLinesStayTerminatedAndTheirRestIsDropped)
{
    std::string longName(300, 'n');
    // The name runs past the line buffer, the 260 blanks push AddCamera beyond it so no camera is
    // made, and 1000 x characters end the file without a newline.
    std::string path = writeScene("AddNullObject 10000000 " + longName + "\n" + std::string(260, ' ') +
                                  "AddCamera 30000000\n"
                                  "AddNullObject 10000001 After\n" +
                                  std::string(1000, 'x'));
    LightwaveSceneLoader loader(140.0f);
    ASSERT_TRUE(loader.open(path));
    ASSERT_EQ(2u, loader.getNodes().size());
    // 255 characters are kept per line; the 23 of "AddNullObject 10000000 " leave 232 for the
    // name.
    EXPECT_EQ(std::string(255 - 23, 'n'), loader.getNodes()[0].name);
    EXPECT_EQ("After", loader.getNodes()[1].name);

    // readSceneLine itself.
    gzFile file = gzopen(path.c_str(), "rb");
    ASSERT_NE(nullptr, file);
    char buffer[8];
    // A null buffer or a size of 0 reads nothing and returns 0.
    EXPECT_EQ(0, readSceneLine(file, nullptr, 8));
    EXPECT_EQ(0, readSceneLine(file, buffer, 0));
    // The return counts the newline consumed, so LWSC gives 5, while the buffer holds only the
    // text.
    EXPECT_EQ(5, readSceneLine(file, buffer, sizeof(buffer)));
    EXPECT_STREQ("LWSC", buffer);
    EXPECT_EQ(2, readSceneLine(file, buffer, sizeof(buffer)));
    EXPECT_STREQ("5", buffer);
    EXPECT_EQ(1, readSceneLine(file, buffer, sizeof(buffer)));
    EXPECT_STREQ("", buffer);
    // The count covers the whole line, 23 + 300 + 1 characters, but an 8-byte buffer keeps 7 and
    // the terminator.
    EXPECT_EQ(static_cast<int>(24 + longName.size()), readSceneLine(file, buffer, sizeof(buffer)));
    EXPECT_STREQ("AddNull", buffer);
    gzclose(file);
}

TEST_F(LightwaveSceneLoaderTest, ReadsGzipFilesAndReportsDamagedOnes)
{
    std::string body = "LWSC\n5\n";
    // 400 items, each with six channel blocks, give a compressed file far larger than one line.
    for (int i = 0; i < 400; ++i)
        body += "AddNullObject " + std::to_string(10000000 + i) + " Item" + std::to_string(i) + "\n" + channels(6);
    std::string path = writeGzip("scene.lwz", body);
    LightwaveSceneLoader loader(140.0f);
    ASSERT_TRUE(loader.open(path));
    ASSERT_EQ(400u, loader.getNodes().size());
    EXPECT_EQ("Item399", loader.getNodes()[399].name);

    // Cut the compressed file in the middle.
    std::string bytes = testsupport::readFile(path);
    // The first half of the compressed bytes: the open fails, its records are dropped, and the log
    // names the function and the line reached.
    std::string cut = writePlain("cut.lwz", bytes.substr(0, bytes.size() / 2));
    EXPECT_FALSE(loader.open(cut));
    EXPECT_TRUE(loader.getNodes().empty());
    EXPECT_NE(std::string::npos, log().find("LightwaveSceneLoader::open"));
    EXPECT_NE(std::string::npos, log().find("cut.lwz: line "));
}

TEST_F(LightwaveSceneLoaderTest, WrittenScenesReadBackAsDescribed)
{
    LightwaveScene scene;
    LightwaveItem ship;
    ship.kind = LIK_OBJECT_LAYER;
    ship.name = "Objects/ship.lwo";
    ship.layer = 3;
    ship.setStaticTransform(Vector3<float>(1.0f, 2.0f, 3.0f), Vector3<float>(0.5f, -0.25f, 0.125f),
                            Vector3<float>(2.0f, 2.0f, 2.0f));
    // The second rotation channel rises from 0 to 1 at beat 2, so at beat 1 it is 0.5.
    ship.channels[4] = LightwaveEnvelope().key(0.0f, 0.0f).key(lightwaveSecondsFromBeats(2.0f), 1.0f);
    // A straight line from (0, 0.125) to (4 beats, 2.125) in 2D Bezier keys, handles a third of the way.
    const float third = lightwaveSecondsFromBeats(4.0f) / 3.0f;
    ship.channels[5] = LightwaveEnvelope().key(0.0f, 0.125f, LST_BEZIER2).key(3.0f * third, 2.125f, LST_BEZIER2);
    const float straight[2][4] = {{0.0f, 0.0f, third, 2.0f / 3.0f}, {-third, -2.0f / 3.0f, 0.0f, 0.0f}};
    for (int k = 0; k < 2; ++k)
        std::copy(straight[k], straight[k] + 4, ship.channels[5].keys[k].params);
    ship.pivot = Vector3<float>(0.0f, 1.0f, 0.0f);
    // Stepped keys hold 0 until beat 4 and then jump to 1.
    ship.dissolve = LightwaveEnvelope().key(0.0f, 0.0f, LST_STEPPED).key(lightwaveSecondsFromBeats(4.0f), 1.0f,
                                                                         LST_STEPPED);
    int shipIndex = scene.add(ship);

    LightwaveItem spot;
    spot.kind = LIK_LIGHT;
    spot.name = "Spot";
    spot.parent = shipIndex;
    spot.lightType = LLT_SPOT;
    spot.lightColor = Vector3<float>(0.25f, 0.5f, 1.0f);
    spot.intensityEnvelope = LightwaveEnvelope().key(0.0f, 0.0f).key(lightwaveSecondsFromBeats(4.0f), 2.0f);
    spot.lightRange = 20.0f;
    spot.coneAngle = 40.0f;
    spot.edgeAngle = 10.0f;
    spot.shadowType = 1;
    // With no scale given and the channels cut to six, the light is written without scale
    // channels.
    spot.setStaticTransform(Vector3<float>(0.0f, 5.0f, 0.0f), Vector3<float>(0.0f, 0.0f, 0.0f));
    spot.channels.resize(6);
    scene.add(spot);

    LightwaveItem bone;
    bone.kind = LIK_BONE;
    bone.name = "Arm";
    bone.parent = shipIndex;
    bone.boneRestLength = 3.0f;
    bone.boneStrength = 0.5f;
    bone.setStaticTransform(Vector3<float>(0.0f, 0.0f, 0.0f), Vector3<float>(0.0f, 0.0f, 0.0f));
    scene.add(bone);

    LightwaveItem camera;
    camera.kind = LIK_CAMERA;
    camera.setStaticTransform(Vector3<float>(0.0f, 1.0f, -10.0f), Vector3<float>(0.0f, 0.0f, 0.0f));
    camera.channels.resize(6);
    scene.add(camera);

    std::string path = m_dir + "/written.lwz";
    ASSERT_TRUE(writeLightwaveScene(scene, path));
    LightwaveSceneLoader loader(140.0f);
    ASSERT_TRUE(loader.open(path));
    const std::vector<Record>& nodes = loader.getNodes();
    ASSERT_EQ(4u, nodes.size());

    EXPECT_EQ(LightwaveSceneLoader::NK_OBJECT_LAYER, nodes[0].kind);
    EXPECT_EQ("ship.lwo", nodes[0].name);
    EXPECT_EQ(3, nodes[0].layer);
    EXPECT_EQ(9, nodes[0].channelCount);
    // Position 1, 2, 3; rotation 0.5, the keyed 0, and 0.125; scale 2 each.
    const float expected[9] = {1.0f, 2.0f, 3.0f, 0.5f, 0.0f, 0.125f, 2.0f, 2.0f, 2.0f};
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(expected[i], nodes[0].channels[i]->evaluate(0.0f)) << i;
    EXPECT_FALSE(nodes[0].animated[0]);
    // Only the rotation group is animated, having keys at more than one time.
    EXPECT_TRUE(nodes[0].animated[1]);
    EXPECT_FALSE(nodes[0].animated[2]);
    EXPECT_NEAR(0.5f, nodes[0].channels[4]->evaluate(1.0f), 1e-5f); // keyed at 2 beats
    for (float beat : {0.5f, 1.0f, 2.0f, 3.5f})
        EXPECT_NEAR(0.125f + 0.5f * beat, nodes[0].channels[5]->evaluate(beat), 1e-4f) << "at beat " << beat;
    EXPECT_FLOAT_EQ(1.0f, nodes[0].pivot.y);
    EXPECT_FLOAT_EQ(0.0f, nodes[0].dissolveEnvelope->evaluate(3.99f));
    EXPECT_FLOAT_EQ(1.0f, nodes[0].dissolveEnvelope->evaluate(4.01f));
    EXPECT_EQ(&nodes[1], nodes[0].firstChild);
    EXPECT_EQ(&nodes[2], nodes[1].nextSibling);

    EXPECT_EQ(LightwaveSceneLoader::NK_LIGHT, nodes[1].kind);
    EXPECT_EQ("Spot", nodes[1].name);
    // The light's parent id is the id the writer gave the ship.
    EXPECT_EQ(static_cast<int32_t>(getLightwaveItemId(scene, shipIndex)), nodes[1].parentId);
    EXPECT_EQ(2, nodes[1].lightType);
    EXPECT_FLOAT_EQ(0.25f, nodes[1].lightColor.x);
    EXPECT_FLOAT_EQ(1.0f, nodes[1].intensityEnvelope->evaluate(2.0f));
    EXPECT_FLOAT_EQ(20.0f, nodes[1].lightRange);
    // Angles written in degrees are read back in radians.
    EXPECT_FLOAT_EQ(40.0f * PI / 180.0f, nodes[1].coneAngle);
    EXPECT_FLOAT_EQ(10.0f * PI / 180.0f, nodes[1].edgeAngle);
    EXPECT_EQ(1, nodes[1].shadowType);
    EXPECT_EQ(6, nodes[1].channelCount);
    // Six channels written, so channel 6 has no envelope.
    EXPECT_EQ(nullptr, nodes[1].channels[6].get());

    EXPECT_EQ(LightwaveSceneLoader::NK_BONE, nodes[2].kind);
    EXPECT_EQ("Arm", nodes[2].name);
    EXPECT_FLOAT_EQ(3.0f, nodes[2].boneRestLength);
    EXPECT_FLOAT_EQ(0.5f, nodes[2].boneStrength);
    // The bone sets no scale strength and reads back 1.
    EXPECT_FLOAT_EQ(1.0f, nodes[2].scaleBoneStrength);

    EXPECT_EQ(LightwaveSceneLoader::NK_CAMERA, nodes[3].kind);
    EXPECT_FLOAT_EQ(-10.0f, nodes[3].channels[2]->evaluate(0.0f));

    // The plain form reads the same.
    ASSERT_TRUE(writeLightwaveScene(scene, m_dir + "/written.lws"));
    LightwaveSceneLoader plain(140.0f);
    ASSERT_TRUE(plain.open(m_dir + "/written.lws"));
    EXPECT_EQ(4u, plain.getNodes().size());
}
