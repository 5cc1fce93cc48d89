// The gun's generated data set in the build's data directory: the sentinel
// and statue records where the part looks for them, collision shapes that
// enclose the statues and the floor, lights that a shadow map can serve, the
// statues mesh with outward faces, the parameter file's record sequence, and
// the statues registered.
#include "lightwavesceneloader.h"
#include "testsupport.h"

#include "io/rmshformat.h"
#include "math/envelope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

namespace
{
const std::string DATA = QV_BUILD_DATA_DIR;
// Every statue instance refers to this one object file and is found by repeated name lookup.
const char* const STATUE = "tarsen-statues.lwo";

// Opens the scene once for the whole suite; each test's SetUp asserts that the open succeeded, so
// a missing scene stops every test instead of crashing on empty data.
class TheGunDataTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_loader = new LightwaveSceneLoader(140.0f);
        s_opened = s_loader->open(DATA + "/scenes/thegun.lwz");
    }
    // Resetting the reference releases the fixture's hold on the loader.
    static void TearDownTestSuite() { s_loader = nullptr; }
    void SetUp() override { ASSERT_TRUE(s_opened); }

    static const std::vector<LightwaveSceneLoader::Node>& items() { return s_loader->getNodes(); }
    // Evaluates a channel at time 0 without a null check; the first test checks that every item
    // has nine channels.
    static float at0(const LightwaveSceneLoader::Node& node, int channel)
    {
        return node.channels[channel]->evaluate(0.0f);
    }

    static Reference<LightwaveSceneLoader> s_loader;
    static bool s_opened;
};
Reference<LightwaveSceneLoader> TheGunDataTest::s_loader;
bool TheGunDataTest::s_opened = false;

// Short-circuits: readMeshData is only called when the file opened, and anything other than a
// complete read is false.
bool readMesh(const std::string& name, rmsh::MeshData& mesh)
{
    std::ifstream file(DATA + "/models/" + name + ".rmsh", std::ios::binary);
    return file && rmsh::readMeshData(file, mesh) == rmsh::RS_COMPLETE;
}
}

TEST_F(TheGunDataTest, TheSentinelIsTheSixthRecordAndMovesThroughThePart)
{
    // Index 5 is read below, so more than five items are required.
    ASSERT_GT(items().size(), 5u);
    for (const auto& node : items())
    {
        SCOPED_TRACE(node.name);
        EXPECT_EQ(9, node.channelCount);
        // Only the sentinel part's own scene parents lights; here none would be created.
        if (node.kind == LightwaveSceneLoader::NK_LIGHT)
        {
            // A parented light here would be created by the loader, which the part does not
            // expect.
            EXPECT_TRUE(node.parent == nullptr);
        }
    }
    const LightwaveSceneLoader::Node& sentinel = items()[5];
    EXPECT_EQ("sentinel.lwo", sentinel.name);
    for (int c = 0; c < 3; ++c)
        EXPECT_GT(sentinel.channels[c]->getNumKeys(), 1) << c;
    // Keyed across the tentacles' growth and the whole part.
    EXPECT_LE(sentinel.channels[0]->getStartTime(), 356.0f);
    EXPECT_GE(sentinel.channels[0]->getEndTime(), 438.0f);
    float travelled = std::fabs(sentinel.channels[0]->evaluate(438.0f) - sentinel.channels[0]->evaluate(360.0f));
    // x at beat 438 must differ from x at beat 360 by more than 3 units.
    EXPECT_GT(travelled, 3.0f);
    int cameras = 0;
    for (const auto& node : items())
        cameras += node.kind == LightwaveSceneLoader::NK_CAMERA ? 1 : 0;
    // Exactly four cameras, which the parameter-file test's camera curve indexes as 0 to 3.
    EXPECT_EQ(4, cameras);
}

TEST_F(TheGunDataTest, SixStatuesEachUsingItsOwnBinAndEnclosedByABoxAndASphere)
{
    rmsh::MeshData mesh;
    ASSERT_TRUE(readMesh("statues", mesh));
    std::vector<int> statues;
    // findNodeByName returns -1 when no item from the start index on matches; restarting at index
    // + 1 steps through every match.
    for (int index = s_loader->findNodeByName(STATUE, 0); index != -1;
         index = s_loader->findNodeByName(STATUE, unsigned(index + 1)))
        statues.push_back(index);
    ASSERT_EQ(6u, statues.size());
    // Each statue's layer selects bin layer - 1; the flags check that the layer is within 1..bins
    // and that no two statues share a bin.
    std::vector<bool> used(mesh.bins.size(), false);
    for (int index : statues)
    {
        const auto& statue = items()[index];
        SCOPED_TRACE(index);
        ASSERT_GE(statue.layer, 1);
        ASSERT_LE(statue.layer, int(mesh.bins.size()));
        EXPECT_FALSE(used[statue.layer - 1]);
        used[statue.layer - 1] = true;
        // Upright, full size, placed at time 0.
        EXPECT_FLOAT_EQ(0.0f, at0(statue, 4));
        EXPECT_FLOAT_EQ(1.0f, at0(statue, 6));
        // Some box and some sphere hold the statue's body and head.
        const float x = at0(statue, 0), y = at0(statue, 1), z = at0(statue, 2);
        bool body = false, head = false;
        for (const auto& node : items())
        {
            float cx = at0(node, 0), cy = at0(node, 1), cz = at0(node, 2);
            // Channel 7 is used as the box's vertical half-size: a box at cy 2 with half-size 2
            // spans 0..4, which covers a statue at y 0 from 0.5 up to 3.
            if (node.name.find("intersectionbox") != std::string::npos)
                body = body || (std::fabs(cx - x) < 0.1f && std::fabs(cz - z) < 0.1f && cy - at0(node, 7) <= y + 0.5f &&
                                cy + at0(node, 7) >= y + 3.0f);
            else if (node.name.find("intersectionsphere") != std::string::npos)
                head = head || (std::fabs(cx - x) < 0.1f && std::fabs(cz - z) < 0.1f && cy > y + 3.0f);
        }
        EXPECT_TRUE(body);
        EXPECT_TRUE(head);
    }
}

TEST_F(TheGunDataTest, OneShadowCasterAndWarmLights)
{
    int casters = 0, lights = 0;
    for (const auto& node : items())
    {
        if (node.kind != LightwaveSceneLoader::NK_LIGHT)
            continue;
        ++lights;
        // A caster has a positive shadow type and light type 2 or 5; there must be exactly one,
        // matching the single spotlight_sm_01 fbo checked in the content list test.
        if (node.shadowType > 0 && (node.lightType == 2 || node.lightType == 5))
            ++casters;
        // Red and amber: red leads, blue trails.
        EXPECT_GE(node.lightColor.x, node.lightColor.y) << node.name;
        EXPECT_GE(node.lightColor.y, node.lightColor.z) << node.name;
    }
    EXPECT_GE(lights, 3);
    EXPECT_EQ(1, casters);
}

TEST(TheGunMeshTest, StatuesHaveSixBinsOfOutwardFacingTriangles)
{
    rmsh::MeshData mesh;
    ASSERT_TRUE(readMesh("statues", mesh));
    ASSERT_EQ(6u, mesh.bins.size());
    EXPECT_TRUE(mesh.attributes & rmsh::AF_NORMAL);
    EXPECT_TRUE(mesh.attributes & rmsh::AF_TEXCOORD);
    // Vertex stride in bytes; the lambda reads the position at offset 0 and the normal at offset
    // 12.
    const int stride = rmsh::getVertexSize(mesh.attributes);
    auto vec = [&](uint32_t v, int offset) {
        float f[3];
        std::memcpy(f, &mesh.vertices[size_t(v) * stride + offset], sizeof(f));
        return Vector3<float>(f[0], f[1], f[2]);
    };
    for (size_t b = 0; b < mesh.bins.size(); ++b)
    {
        SCOPED_TRACE(b);
        const IndexBin& bin = mesh.bins[b];
        ASSERT_GT(bin.indexCount, 0);
        float top = -1.0e9f, bottom = 1.0e9f;
        // Steps by whole triangles from the bin's first index to its end.
        for (int i = bin.firstIndex; i < bin.firstIndex + bin.indexCount; i += 3)
        {
            uint32_t a = mesh.getIndex(i), c1 = mesh.getIndex(i + 1), c2 = mesh.getIndex(i + 2);
            // All three indices must be below the vertex count before any vertex is read.
            ASSERT_LT(std::max(a, std::max(c1, c2)), mesh.vertexCount);
            Vector3<float> p0 = vec(a, 0), p1 = vec(c1, 0), p2 = vec(c2, 0);
            Vector3<float> n = vec(a, 12);
            ASSERT_NEAR(1.0f, n.length(), 1.0e-3f);
            // Counter-clockwise seen from the side the normal faces.
            ASSERT_GT(dot(cross(p1 - p0, p2 - p0), n), 0.0f) << i;
            for (const Vector3<float>& p : {p0, p1, p2})
            {
                top = std::max(top, p.y);
                bottom = std::min(bottom, p.y);
            }
        }
        // A figure a few units tall standing at the origin.
        EXPECT_GT(top, 4.0f);
        EXPECT_LT(top, 6.0f);
        EXPECT_LE(bottom, 0.0f);
    }
}

TEST(TheGunParameterFileTest, BlitBlockThenCameraCurveMeshLightValuesAndGammaCurve)
{
    // The decompressed bytes begin with a block tagged "BLIT" that the test treats as 243 bytes
    // long, with the gamma float at byte 44.
    std::string bytes = testsupport::readGzipFile(DATA + "/thegun.dat");
    ASSERT_GE(bytes.size(), 243u);
    EXPECT_EQ(0, bytes.compare(0, 4, "BLIT"));
    float gamma;
    std::memcpy(&gamma, bytes.data() + 44, 4);
    EXPECT_FLOAT_EQ(2.2f, gamma);
    std::istringstream rest(bytes.substr(243), std::ios::binary);
    Reference<Envelope> cameras(new Envelope()), gammaFactor(new Envelope());
    ASSERT_TRUE(cameras->readFromStream(rest));
    float raw[9];
    // The nine raw floats are read as one native-layout block.
    rest.read(reinterpret_cast<char*>(raw), sizeof(raw));
    ASSERT_TRUE(bool(rest));
    for (float v : raw)
        EXPECT_TRUE(std::isfinite(v));
    ASSERT_TRUE(gammaFactor->readFromStream(rest));
    // peek() hitting end of file proves that nothing follows the gamma curve.
    EXPECT_EQ(rest.peek(), std::char_traits<char>::eof()) << "nothing after the gamma curve";
    // Cuts land on whole cameras 0 to 3, in order, within the part.
    float previous = -1.0f;
    // Sampled every half beat, the camera curve must stay on whole numbers, never decrease and
    // never exceed 3, so a cut jumps from camera 1 to 2 without passing through 1.5.
    for (float beat = 360.0f; beat < 438.0f; beat += 0.5f)
    {
        float value = cameras->evaluate(beat);
        EXPECT_FLOAT_EQ(std::floor(value), value) << beat;
        EXPECT_GE(value, previous) << beat;
        EXPECT_LE(value, 3.0f) << beat;
        previous = value;
        EXPECT_GE(gammaFactor->evaluate(beat), 0.0f);
    }
    // The last sample must reach camera 3, so all four cameras are used.
    EXPECT_FLOAT_EQ(3.0f, previous);
    // The gamma factor must be non-negative throughout and above 0.5 mid-part.
    EXPECT_GT(gammaFactor->evaluate(400.0f), 0.5f);
}

TEST(TheGunContentListTest, TheStatuesAndTheirStoneAreRegistered)
{
    std::string xml = testsupport::readFile(DATA + "/demo.xml");
    // Matches the literal opening <element name="...", so a name registered under a different
    // element does not count.
    auto registered = [&](const std::string& element, const std::string& name) {
        return xml.find("<" + element + " name=\"" + name + "\"") != std::string::npos;
    };
    EXPECT_TRUE(registered("mesh", "statues"));
    for (const char* name : {"stone2-diffuse", "stone2-specular", "stone2-dot3", "tentacle-diffuse",
                             "tentacle-specular", "tentacle-dot3"})
        EXPECT_TRUE(registered("image", name)) << name;
    EXPECT_TRUE(registered("fbo", "spotlight_sm_01"));
}
