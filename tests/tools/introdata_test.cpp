// The intro's generated data set in the build's data directory: the scene's
// items where the part looks for them, meshes with the bins it draws and
// within the frame's triangle budget, the outline profiles, the parameter
// file's record sequence, and every name the part looks up registered.
#include "lightwavesceneloader.h"
#include "testsupport.h"

#include "core/gzstream.h"
#include "io/rmshformat.h"
#include "math/envelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace
{
const std::string DATA = QV_BUILD_DATA_DIR;

class IntroSceneTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The scene is opened once for the whole suite; SetUp asserts on the stored result, so a
        // failed open fails every test.
        s_loader = new LightwaveSceneLoader(140.0f);
        s_opened = s_loader->open(DATA + "/scenes/intro.lwz");
    }
    static void TearDownTestSuite()
    {
        // Drops the suite's reference to the loader.
        s_loader = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_opened); }

    // Indexes the node list without a bounds check.
    static const LightwaveSceneLoader::Node& item(int index) { return s_loader->getNodes()[index]; }

    static Reference<LightwaveSceneLoader> s_loader;
    static bool s_opened;
};
Reference<LightwaveSceneLoader> IntroSceneTest::s_loader;
bool IntroSceneTest::s_opened = false;

bool readMesh(const std::string& name, rmsh::MeshData& mesh)
{
    std::ifstream file(DATA + "/models/" + name + ".rmsh", std::ios::binary);
    // False when the file is missing or the read ends in anything but a complete result.
    return file && rmsh::readMeshData(file, mesh) == rmsh::RS_COMPLETE;
}

int triangles(const rmsh::MeshData& mesh)
{
    return int(mesh.indexCount / 3);
}

// A bin's triangle count, from its index count.
int binTriangles(const rmsh::MeshData& mesh, int bin)
{
    return mesh.bins[bin].indexCount / 3;
}
}

TEST_F(IntroSceneTest, ItemsStandWhereThePartLooksForThem)
{
    const auto& nodes = s_loader->getNodes();
    // At least 129 items, since the highest index read below is 128.
    ASSERT_GE(nodes.size(), 129u);
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        SCOPED_TRACE(i);
        // Every item carries nine channels, and none of them is null.
        EXPECT_EQ(9, nodes[i].channelCount) << nodes[i].name;
        for (int c = 0; c < 9; ++c)
            ASSERT_TRUE(nodes[i].channels[c] != nullptr);
    }
    // These letter items use the text mesh, each on a layer from 1 to 8.
    const int letters[7] = {1, 2, 3, 4, 12, 13, 14};
    for (int index : letters)
    {
        EXPECT_EQ(LightwaveSceneLoader::NK_OBJECT_LAYER, item(index).kind) << index;
        EXPECT_EQ("intro-text.lwo", item(index).name);
        EXPECT_GE(item(index).layer, 1);
        EXPECT_LE(item(index).layer, 8);
    }
    EXPECT_EQ("aeroplane.lwo", item(5).name);
    EXPECT_EQ("aeroplane.lwo", item(6).name);
    // The second aeroplane item hangs from the first.
    EXPECT_EQ(&item(5), item(6).parent);
    for (int i = 8; i < 12; ++i)
        EXPECT_EQ("clouds.lwo", item(i).name) << i;
    for (int i = 15; i < 24; ++i)
        EXPECT_EQ("intro-text-outlines.lwo", item(i).name) << i;
    for (int i = 33; i < 129; ++i)
    {
        EXPECT_EQ("intro-walker.lwo", item(i).name) << i;
        // A walker's parts hang from records inside the chain.
        if (item(i).parent != nullptr)
        {
            // The parent's index is found by pointer difference into the node array.
            ptrdiff_t parent = item(i).parent - &nodes[0];
            EXPECT_GE(parent, 33);
            EXPECT_LT(parent, 129);
        }
    }
    int cameras = 0;
    for (const auto& node : nodes)
        cameras += node.kind == LightwaveSceneLoader::NK_CAMERA ? 1 : 0;
    EXPECT_GE(cameras, 1);
}

TEST_F(IntroSceneTest, OutlinePathsFallInsideTheirWindowsAndAreLongEnoughToSweep)
{
    for (int i = 15; i < 24; ++i)
    {
        SCOPED_TRACE(i);
        const Envelope& path = *item(i).channels[0];
        ASSERT_GE(path.getNumKeys(), 2);
        // The start and end times of channel 0 give the outline path's span in beats; with eight
        // rings per beat it must last at least a quarter beat.
        float start = path.getStartTime(), stop = path.getEndTime();
        // Eight rings per beat; the sweep needs two.
        EXPECT_GE(8.0f * (stop - start), 2.0f);
        // Each path lies wholly in one of two windows, beats 56 to 80 or 95 to 110, with the start
        // inclusive and the stop exclusive.
        bool first = start >= 56.0f && stop < 80.0f;
        bool second = start >= 95.0f && stop < 110.0f;
        EXPECT_TRUE(first || second) << start << " .. " << stop;
    }
}

TEST_F(IntroSceneTest, PipesGrowWhileTheirMeshIsShown)
{
    // The search starts from the given index, and -1 means no further item has the name.
    int index = s_loader->findNodeByName("ExtrudePipe", 0);
    ASSERT_GE(index, 0);
    int pipes = 0;
    while (index != -1)
    {
        SCOPED_TRACE(index);
        const Envelope& path = *item(index).channels[0];
        float start = path.getStartTime(), stop = path.getEndTime();
        // Six times the span must reach two, so a path lasts at least a third of a beat.
        EXPECT_GE(6.0f * (stop - start), 2.0f);
        EXPECT_GE(start, 80.0f - 1.0e-3f); // key times pass through seconds
        // Branches run eight beats from stop - 1 and are shown until 108.
        EXPECT_LE(stop + 7.0f, 108.0f);
        ++pipes;
        // The next search starts one past the last item found, so each pipe is counted once.
        index = s_loader->findNodeByName("ExtrudePipe", unsigned(index + 1));
    }
    // 136 point lights each: keep the light pass affordable.
    EXPECT_LE(pipes, 2);
}

TEST_F(IntroSceneTest, ShadowCastingLightsHaveMapsToDrawInto)
{
    int casters = 0;
    for (const auto& node : s_loader->getNodes())
        if (node.kind == LightwaveSceneLoader::NK_LIGHT && node.shadowType > 0 &&
            (node.lightType == 2 || node.lightType == 5))
            ++casters;
    // Exactly one such light, matching the single shadow map framebuffer the content list
    // registers.
    EXPECT_GE(casters, 1);
    EXPECT_LE(casters, 1) << "only spotlight_sm_01 is registered";
}

TEST(IntroMeshTest, MeshesHoldTheBinsThePartDraws)
{
    // The least number of bins each mesh must hold.
    const std::map<std::string, int> bins = {{"ground", 1},     {"clouds", 4},    {"pyramid-1", 9},
                                             {"intro-text", 8}, {"aeroplane", 2}, {"intro-text-outlines", 9},
                                             {"intro-walker", 3}, {"cracks", 1}};
    for (const auto& entry : bins)
    {
        SCOPED_TRACE(entry.first);
        rmsh::MeshData mesh;
        ASSERT_TRUE(readMesh(entry.first, mesh));
        EXPECT_GE(int(mesh.bins.size()), entry.second);
        EXPECT_TRUE(mesh.attributes & rmsh::AF_NORMAL);
        EXPECT_TRUE(mesh.attributes & rmsh::AF_TEXCOORD);
        for (const IndexBin& bin : mesh.bins)
            EXPECT_GT(bin.indexCount, 0);
        // Every index must name an existing vertex.
        for (uint32_t i = 0; i < mesh.indexCount; ++i)
            ASSERT_LT(mesh.getIndex(i), mesh.vertexCount);
        // Normals are unit vectors.
        int stride = rmsh::getVertexSize(mesh.attributes);
        for (uint32_t v = 0; v < mesh.vertexCount; ++v)
        {
            float n[3];
            // The normal starts after the position's three floats, twelve bytes into the vertex.
            std::memcpy(n, &mesh.vertices[size_t(v) * stride + 12], sizeof(n));
            ASSERT_NEAR(1.0f, std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1.0e-3f) << v;
        }
    }
}

TEST(IntroMeshTest, AFrameStaysWithinTheTriangleBudget)
{
    std::map<std::string, rmsh::MeshData> meshes;
    for (const char* name : {"ground", "clouds", "pyramid-1", "intro-text", "aeroplane", "intro-text-outlines",
                             "intro-walker"})
        ASSERT_TRUE(readMesh(name, meshes[name])) << name;
    const rmsh::MeshData& walker = meshes["intro-walker"];
    // 16 walkers of a body, a head and four legs.
    int walkers = 16 * (binTriangles(walker, 0) + binTriangles(walker, 1) + 4 * binTriangles(walker, 2));
    const rmsh::MeshData& plane = meshes["aeroplane"];
    // The shadow casters are the text, the aeroplane and all the walkers.
    int casters = triangles(meshes["intro-text"]) + triangles(plane) + walkers;
    // The sky dome is drawn in the forward pass: a few hundred triangles.
    int gbuffer = triangles(meshes["ground"]) + triangles(meshes["clouds"]) + triangles(meshes["pyramid-1"]) +
                  triangles(meshes["intro-text-outlines"]) + casters;
    // The swept letters and pipes come on top (about 15k at most); one shadow pass draws the casters.
    EXPECT_LT(gbuffer + casters, 35000) << "G-buffer " << gbuffer << ", shadow casters " << casters;
}

TEST(IntroOutlineFileTest, NineClosedConvexProfilesWithUnitNormals)
{
    // Raw bytes: an int shape count, then for each shape an int point count followed by four
    // floats per point.
    std::string bytes = testsupport::readFile(DATA + "/models/intro-outlines.ol");
    ASSERT_GE(bytes.size(), 4u);
    size_t at = 0;
    // readInt fails the test on a short read but still advances, so a truncated file also fails
    // the final size check.
    auto readInt = [&]() {
        int32_t v = 0;
        EXPECT_LE(at + 4, bytes.size());
        if (at + 4 <= bytes.size())
            std::memcpy(&v, bytes.data() + at, 4);
        at += 4;
        return v;
    };
    // readFloat leaves zero on a short read without failing; the final size check catches the
    // truncation.
    auto readFloat = [&]() {
        float v = 0.0f;
        if (at + 4 <= bytes.size())
            std::memcpy(&v, bytes.data() + at, 4);
        at += 4;
        return v;
    };
    int shapes = readInt();
    EXPECT_EQ(9, shapes);
    for (int s = 0; s < shapes; ++s)
    {
        SCOPED_TRACE(s);
        int count = readInt();
        ASSERT_GE(count, 4);
        // Four floats per point: x and y, then the normal's x and y.
        std::vector<float> p(size_t(count) * 4);
        for (float& f : p)
            f = readFloat();
        // Closed: the last point repeats the first, for the texture seam.
        EXPECT_FLOAT_EQ(p[0], p[(count - 1) * 4]);
        EXPECT_FLOAT_EQ(p[1], p[(count - 1) * 4 + 1]);
        for (int i = 0; i < count; ++i)
        {
            float nx = p[i * 4 + 2], ny = p[i * 4 + 3];
            EXPECT_NEAR(1.0f, std::sqrt(nx * nx + ny * ny), 1.0e-4f);
            // Outwards: the normal points away from the centre.
            EXPECT_GT(nx * p[i * 4] + ny * p[i * 4 + 1], 0.0f) << i;
        }
        // Convex, so the caps fanned from the centre cover the profile exactly.
        for (int i = 0; i + 2 < count; ++i)
        {
            // Edge vectors from point i to i + 1 and from i + 1 to i + 2; the z of their cross
            // product must not turn negative, so every turn is counter-clockwise.
            float ax = p[(i + 1) * 4] - p[i * 4], ay = p[(i + 1) * 4 + 1] - p[i * 4 + 1];
            float bx = p[(i + 2) * 4] - p[(i + 1) * 4], by = p[(i + 2) * 4 + 1] - p[(i + 1) * 4 + 1];
            // A small negative slack lets collinear points pass.
            EXPECT_GE(ax * by - ay * bx, -1.0e-6f) << i;
        }
    }
    EXPECT_EQ(bytes.size(), at) << "nothing after the last shape";
}

TEST(IntroParameterFileTest, BlitBlockThenCameraGammaAndDecalCurves)
{
    // The file is gzip-compressed, and its first 243 bytes are a fixed block ahead of the curves.
    std::string bytes = testsupport::readGzipFile(DATA + "/intro.dat");
    ASSERT_GE(bytes.size(), 243u);
    EXPECT_EQ(0, bytes.compare(0, 4, "BLIT"));
    // The seven enable flags are bytes 0 or 1; the pass counts positive.
    for (int i = 0; i < 7; ++i)
        EXPECT_LE(static_cast<unsigned char>(bytes[60 + i]), 1) << i;
    for (int i = 0; i < 7; ++i)
    {
        int32_t passes;
        std::memcpy(&passes, bytes.data() + 67 + i * 4, 4);
        EXPECT_GT(passes, 0) << i;
    }
    float gamma;
    std::memcpy(&gamma, bytes.data() + 44, 4);
    EXPECT_FLOAT_EQ(2.2f, gamma);
    const char* tags[6] = {"BLUR", "GLOW", "LSTK", "MSAO", "MOTB", "RADB"};
    // The block's tags sit at fixed offsets, so any shift in the layout fails here.
    const int offsets[6] = {95, 99, 119, 187, 203, 207};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(0, bytes.compare(offsets[i], 4, tags[i])) << tags[i];

    // The three curves follow right after the fixed block and are read in order.
    std::istringstream rest(bytes.substr(243), std::ios::binary);
    Reference<Envelope> cameras(new Envelope()), gammaFactor(new Envelope()), decalAlpha(new Envelope());
    ASSERT_TRUE(cameras->readFromStream(rest));
    ASSERT_TRUE(gammaFactor->readFromStream(rest));
    ASSERT_TRUE(decalAlpha->readFromStream(rest));
    EXPECT_EQ(rest.peek(), std::char_traits<char>::eof()) << "nothing after the third curve";

    // Cuts land on whole cameras, in order, within the part.
    float previous = -1.0f;
    // Samples every half beat across the part's 132 beats.
    for (float beat = 0.0f; beat < 132.0f; beat += 0.5f)
    {
        float value = cameras->evaluate(beat);
        // The camera value must be a whole number and must never decrease.
        EXPECT_FLOAT_EQ(std::floor(value), value) << beat;
        EXPECT_GE(value, previous) << beat;
        previous = value;
        EXPECT_GE(gammaFactor->evaluate(beat), 0.0f);
        EXPECT_LE(gammaFactor->evaluate(beat), 1.0f);
    }
    // The gamma factor is near full by beat 60.
    EXPECT_GT(gammaFactor->evaluate(60.0f), 0.9f);
}

TEST(IntroContentListTest, EveryNameThePartLooksUpIsRegisteredAndItsFilesExist)
{
    std::string xml = testsupport::readFile(DATA + "/demo.xml");
    // Matches the opening tag only when the name attribute comes first in it.
    auto registered = [&](const std::string& element, const std::string& name) {
        return xml.find("<" + element + " name=\"" + name + "\"") != std::string::npos;
    };
    for (const char* program : {"terrain/geometry", "terrain/cubed", "terrain/aeroplane", "terrain/decal",
                                "terrain/dome", "terrain/particle", "deferred/geometry_dot3", "deferred/decals",
                                "vegetation/shrubs", "sentinel/particle", "forward/emissive"})
    {
        // Each program needs its registration plus a vertex and a fragment shader file, neither
        // empty.
        EXPECT_TRUE(registered("program", program)) << program;
        EXPECT_FALSE(testsupport::readFile(DATA + "/shaders/" + program + ".vert").empty()) << program;
        EXPECT_FALSE(testsupport::readFile(DATA + "/shaders/" + program + ".frag").empty()) << program;
    }
    for (const char* mesh : {"ground", "clouds", "pyramid-1", "intro-text", "aeroplane", "intro-text-outlines",
                             "intro-walker", "cracks", "dome"})
        EXPECT_TRUE(registered("mesh", mesh)) << mesh;
    std::set<std::string> textures = {"stone1-diffuse", "stone1-dot3", "stone2-diffuse", "stone2-dot3",
                                      "stone3-diffuse", "stone3-dot3", "snow", "simple-dot3",
                                      "terrain-detail-diffuse", "terrain-detail-dot3", "diffuse", "normal",
                                      "roads-opacity", "cube-diffuse", "cube-specular", "cube-dot3",
                                      "cube2-specular", "mud", "black", "roads-diffuse", "roads-dot3",
                                      "shrubs01-diffuse", "shrubs02-diffuse", "shrubs03-diffuse",
                                      "vines01-diffuse", "dirt-decal-02", "cracks", "pointlight", "clouds"};
    // Each of these stone sets adds diffuse, specular and dot3 textures to the set.
    for (const char* stone : {"aztec7", "aztec15", "aztec29", "stone2"})
        for (const char* kind : {"-diffuse", "-specular", "-dot3"})
            textures.insert(std::string(stone) + kind);
    for (const std::string& name : textures)
    {
        EXPECT_TRUE(registered("image", name)) << name;
        EXPECT_FALSE(testsupport::readFile(DATA + "/textures/" + name + ".png").empty()) << name;
    }
    // The single shadow map framebuffer that the shadow-casting light test relies on.
    EXPECT_TRUE(registered("fbo", "spotlight_sm_01"));
}
