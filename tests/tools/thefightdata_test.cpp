// The last part's generated data set in the build's data directory: the
// scene's items where the part reads them (both fighters' body parts in one
// layer order, the floor balls at 55..60, the room's boxes), the hall's bins
// wound towards the inside, the parameter file's fourteen records in order,
// and every name the part looks up registered.
#include "lightwavesceneloader.h"
#include "testsupport.h"

#include "core/gzstream.h"
#include "core/streamhelpers.h"
#include "io/rmshformat.h"
#include "math/envelope.h"
#include "math/vector3.h"
#include "postprocessingblock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

namespace
{
// Every path below is built from the build's data directory given by QV_BUILD_DATA_DIR.
const std::string DATA = QV_BUILD_DATA_DIR;
typedef Vector3<float> V3;

// Uses EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function that
// returns a value; on failure it returns an empty mesh, and callers then fail on their bin-count
// asserts.
rmsh::MeshData readMesh(const std::string& name)
{
    rmsh::MeshData mesh;
    std::ifstream file(DATA + "/models/" + name + ".rmsh", std::ios::binary);
    EXPECT_TRUE(file) << name;
    EXPECT_EQ(rmsh::RS_COMPLETE, rmsh::readMeshData(file, mesh)) << name;
    return mesh;
}

V3 position(const rmsh::MeshData& mesh, uint32_t index)
{
    float f[3];
    // The position is the first 12 bytes of each vertex; the stride comes from the mesh's
    // attribute flags.
    std::memcpy(f, &mesh.vertices[size_t(index) * rmsh::getVertexSize(mesh.attributes)], sizeof(f));
    return V3(f[0], f[1], f[2]);
}

V3 normal(const rmsh::MeshData& mesh, uint32_t index)
{
    float f[3];
    // Takes the three floats 12 bytes into the vertex, right after the position.
    std::memcpy(f, &mesh.vertices[size_t(index) * rmsh::getVertexSize(mesh.attributes) + 12], sizeof(f));
    return V3(f[0], f[1], f[2]);
}
}

TEST(TheFightSceneDataTest, ItemsStandWhereThePartReadsThem)
{
    LightwaveSceneLoader loader(140.0f);
    ASSERT_TRUE(loader.open(DATA + "/scenes/thefight.lwz"));
    const std::vector<LightwaveSceneLoader::Node>& items = loader.getNodes();
    // Sixty-one items are the minimum, because the floor balls are read at indices up to 60.
    ASSERT_GE(items.size(), 61u);
    for (int k = 0; k < 12; ++k)
    {
        // Items 1..12 are the second fighter's parts and items 13..24 the first's, so part k has
        // the same layer in both; only the first fighter's file name is checked.
        const LightwaveSceneLoader::Node& second = items[1 + k];
        const LightwaveSceneLoader::Node& first = items[13 + k];
        EXPECT_EQ(LightwaveSceneLoader::NK_OBJECT_LAYER, second.kind) << k;
        EXPECT_EQ(LightwaveSceneLoader::NK_OBJECT_LAYER, first.kind) << k;
        // Layer order 1..12 for both, so body part k is layer k + 1 for both.
        EXPECT_EQ(k + 1, second.layer);
        EXPECT_EQ(k + 1, first.layer);
        EXPECT_EQ("fighter.lwo", first.name);
    }
    // The balls lie on the floor and keep their scale curves constant.
    for (int i = 55; i <= 60; ++i)
    {
        ASSERT_TRUE(items[i].channels[1] != nullptr) << i;
        // Channel 1 must evaluate to 0.65 at beat 530, and channel 2 must not be animated.
        EXPECT_NEAR(0.65f, items[i].channels[1]->evaluate(530.0f), 1.0e-3f) << i;
        EXPECT_FALSE(items[i].animated[2]) << i;
    }
    int boxes = 0, cameras = 0;
    for (const LightwaveSceneLoader::Node& item : items)
    {
        // Counts names that contain "intersectionbox" anywhere, so numbered variants count too.
        boxes += item.name.find("intersectionbox") != std::string::npos ? 1 : 0;
        cameras += item.kind == LightwaveSceneLoader::NK_CAMERA ? 1 : 0;
    }
    EXPECT_GE(boxes, 2) << "the tubes meet the room's blocks";
    // The kind is compared to the plain value 0.
    EXPECT_EQ(0, items[0].kind) << "camera 0 opens the part";
    EXPECT_GE(cameras, 2);
}

TEST(TheFightSceneDataTest, ParameterFileHoldsItsFourteenRecordsInOrder)
{
    // The file is gzip-compressed; the records are read in order from one stream, so any misread
    // size shifts every later check.
    gzifstream stream((DATA + "/thefight.dat").c_str(), std::ios::in | std::ios::binary);
    ASSERT_TRUE(stream.is_open());
    PostProcessingSettings post;
    ASSERT_TRUE(readPostProcessingBlock(stream, post));
    EXPECT_FLOAT_EQ(2.2f, post.blit.gammaParams[1]);
    Reference<Envelope> curves[5];
    for (Reference<Envelope>& curve : curves)
    {
        curve = new Envelope();
        ASSERT_TRUE(curve->readFromStream(stream));
    }
    // The camera curve selects camera 0 at the start and a later one at the end.
    EXPECT_EQ(0, int(std::floor(curves[0]->evaluate(438.0f))));
    EXPECT_GT(int(std::floor(curves[0]->evaluate(590.0f))), 0);
    float raw[9];
    for (float& value : raw)
    {
        readRaw(stream, value);
        EXPECT_TRUE(std::isfinite(value));
    }
    // good() after the nine reads shows that none ran past the end.
    ASSERT_TRUE(stream.good());
    EXPECT_GT(raw[0], 0.0f) << "velocityScale";
    EXPECT_LT(raw[2], 0.0f) << "force pulls down";
    EXPECT_GT(raw[4], 0.0f) << "decayTime";
    Reference<Envelope> gamma(new Envelope());
    ASSERT_TRUE(gamma->readFromStream(stream));
    EXPECT_NEAR(1.0f, gamma->evaluate(500.0f), 1.0e-4f);
    EXPECT_LT(gamma->evaluate(438.0f), 0.1f) << "in from black";
    char extra;
    // A further one-byte read must fail, so the gamma curve ends exactly at the end of the file.
    EXPECT_FALSE(stream.read(&extra, 1)) << "nothing after the gamma curve";
}

TEST(TheFightSceneDataTest, HallHasItsBinsAndFacesTheInside)
{
    rmsh::MeshData hall = readMesh("sibenik");
    // Every bin must be non-empty, and bins 0..2 are walked triangle by triangle below.
    ASSERT_GE(hall.bins.size(), 11u);
    for (size_t b = 0; b < hall.bins.size(); ++b)
        EXPECT_GT(hall.bins[b].indexCount, 0) << b;
    // Every face of the walls, vault and floor looks towards the hall's axis.
    for (int bin : {0, 1, 2})
    {
        const IndexBin& range = hall.bins[bin];
        int outward = 0, faces = 0;
        // The bound i + 2 stays inside the bin, so a trailing partial triangle is never read.
        for (int i = range.firstIndex; i + 2 < range.firstIndex + range.indexCount; i += 3)
        {
            uint32_t a = hall.getIndex(uint32_t(i)), b = hall.getIndex(uint32_t(i + 1)), c = hall.getIndex(uint32_t(i + 2));
            V3 pa = position(hall, a), pb = position(hall, b), pc = position(hall, c);
            V3 geometric = cross(pb - pa, pc - pa);
            // Near-zero cross products are degenerate triangles with no defined facing, so they
            // are neither counted nor checked.
            if (geometric.length() < 1.0e-8f)
                continue;
            ++faces;
            // The winding must agree with the first vertex's stored normal.
            EXPECT_GT(dot(geometric, normal(hall, a)), 0.0f) << "bin " << bin << " triangle " << i / 3;
            V3 centre = (pa + pb + pc) * (1.0f / 3.0f);
            // Points from the triangle's centre to (0, 3, 0); for a floor triangle centred at (2,
            // 0, 1) it is (-2, 3, -1), which an upward normal (0, 1, 0) meets with dot product 3 >
            // 0.
            V3 towardsAxis(-centre.x, 3.0f - centre.y, -centre.z);
            // Column shafts face away from the axis; walls, vault and floor towards it.
            bool shaft = bin == 2 && centre.y > 0.1f;
            if (!shaft && dot(normal(hall, a), towardsAxis) < 0.0f)
                ++outward;
        }
        EXPECT_GT(faces, 10) << bin;
        EXPECT_EQ(0, outward) << "bin " << bin;
    }
    rmsh::MeshData sphere = readMesh("sphere");
    ASSERT_GE(sphere.bins.size(), 1u);
    // The first indexed vertex of the sphere must lie 1.3 from the origin.
    EXPECT_NEAR(1.3f, position(sphere, sphere.getIndex(0)).length(), 1.0e-3f);
}

TEST(TheFightSceneDataTest, EveryNameThePartLooksUpIsRegisteredAndWritten)
{
    // Names are matched as the literal text <image name="...", so a different spacing or attribute
    // order in demo.xml fails to match.
    std::string xml = testsupport::readFile(DATA + "/demo.xml");
    std::vector<std::string> names = {"fighter2-diffuse", "fighter-glow", "fighter-damage"};
    // Seven materials times three suffixes plus the three fighter images give 24 names, each
    // needing both a registration and a non-empty PNG.
    for (const char* triple : {"walls", "stucco", "marmor", "carpet", "greetings", "credits", "sphere"})
        for (const char* suffix : {"-diffuse", "-specular", "-dot3"})
            names.push_back(std::string(triple) + suffix);
    for (const std::string& name : names)
    {
        EXPECT_NE(std::string::npos, xml.find("<image name=\"" + name + "\"")) << name;
        EXPECT_FALSE(testsupport::readFile(DATA + "/textures/" + name + ".png").empty()) << name;
    }
    // These names only need to be registered; their files are not read.
    for (const char* name : {"gray", "white", "black", "red", "simple-dot3", "roads-diffuse", "roads-dot3",
                             "fighter-diffuse", "fighter-specular", "fighter-dot3", "dirt-decal-02"})
        EXPECT_NE(std::string::npos, xml.find(std::string("<image name=\"") + name + "\"")) << name;
    for (const char* mesh : {"sibenik", "sphere", "fighter"})
        EXPECT_NE(std::string::npos, xml.find(std::string("<mesh name=\"") + mesh + "\"")) << mesh;
    for (const char* program : {"deferred/geometry_dot3", "fighter/geometry_dot3", "xform/particle", "xform/update",
                                "xform/geometry", "deferred/decals"})
        EXPECT_NE(std::string::npos, xml.find(std::string("<program name=\"") + program + "\"")) << program;
}
