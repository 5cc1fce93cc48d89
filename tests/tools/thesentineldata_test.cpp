// The sentinel's generated data set in the build's data directory: the
// scene's items where the parts look for them and inside the tunnel, meshes
// with the bins the parts draw, wound and lit from the side they are seen
// from, the parameter file's record sequence with a field of view the camera
// accepts, and every name the part looks up registered.
#include "lightwavesceneloader.h"
#include "testsupport.h"

#include "io/rmshformat.h"
#include "math/envelope.h"
#include "math/vector3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

namespace
{
// The part runs from beat 292 to beat 360; every sampled check below covers this span.
const std::string DATA = QV_BUILD_DATA_DIR;
const float START = 292.0f;
const float STOP = 360.0f;

// The tunnel's inside, with a little slack for the ribs and benches.
bool insideTunnel(const Vector3<float>& p, float margin)
{
    // The box x in (-58, 18), |z| < 5 and y in (-4, 6), shrunk by the margin on each side; margin
    // 0.5 narrows x to (-57.5, 17.5), and a negative margin widens the box.
    return p.x < 18.0f - margin && p.x > -58.0f + margin && std::fabs(p.z) < 5.0f - margin && p.y > -4.0f + margin &&
           p.y < 6.0f - margin;
}

// Same pattern as the other scene fixtures: the scene is loaded once per suite, and each test's
// SetUp asserts that the open succeeded.
class SentinelSceneTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_loader = new LightwaveSceneLoader(140.0f);
        s_opened = s_loader->open(DATA + "/scenes/thesentinel.lwz");
    }
    static void TearDownTestSuite() { s_loader = nullptr; }
    void SetUp() override { ASSERT_TRUE(s_opened); }

    // Indexes the node list directly; the first test asserts at least two nodes before item(1) is
    // used.
    static const LightwaveSceneLoader::Node& item(int index) { return s_loader->getNodes()[index]; }
    static Vector3<float> position(const LightwaveSceneLoader::Node& node, float beat)
    {
        // Position is channels 0..2 evaluated at a beat.
        return Vector3<float>(node.channels[0]->evaluate(beat), node.channels[1]->evaluate(beat),
                              node.channels[2]->evaluate(beat));
    }

    static Reference<LightwaveSceneLoader> s_loader;
    static bool s_opened;
};
Reference<LightwaveSceneLoader> SentinelSceneTest::s_loader;
bool SentinelSceneTest::s_opened = false;

bool readMesh(const std::string& name, rmsh::MeshData& mesh)
{
    std::ifstream file(DATA + "/models/" + name + ".rmsh", std::ios::binary);
    return file && rmsh::readMeshData(file, mesh) == rmsh::RS_COMPLETE;
}

// Offset 0 reads the position and offset 12 the normal, using the vertex stride from the attribute
// flags.
Vector3<float> vertexVector(const rmsh::MeshData& mesh, uint32_t vertex, int offset)
{
    float v[3];
    std::memcpy(v, &mesh.vertices[size_t(vertex) * rmsh::getVertexSize(mesh.attributes) + offset], sizeof(v));
    return Vector3<float>(v[0], v[1], v[2]);
}
}

TEST_F(SentinelSceneTest, TheSentinelIsTheSecondItemAndKeepsToTheTunnelsAxis)
{
    const auto& nodes = s_loader->getNodes();
    ASSERT_GE(nodes.size(), 2u);
    // Every node must carry all nine channels, because position() and the later checks evaluate
    // them without null checks.
    for (size_t i = 0; i < nodes.size(); ++i)
        for (int c = 0; c < 9; ++c)
            ASSERT_TRUE(nodes[i].channels[c] != nullptr) << i << " " << c;
    const LightwaveSceneLoader::Node& sentinel = item(1);
    EXPECT_EQ(LightwaveSceneLoader::NK_OBJECT_LAYER, sentinel.kind);
    EXPECT_EQ("sentinel.lwo", sentinel.name);
    // The sentinel is layer 1 of sentinel.lwo; its mesh-light children use layer 2.
    EXPECT_EQ(1, sentinel.layer);
    EXPECT_TRUE(sentinel.animated[0]);
    for (float beat = START; beat <= STOP; beat += 0.5f)
    {
        Vector3<float> p = position(sentinel, beat);
        SCOPED_TRACE(beat);
        // Its tentacles hang inside |y|, |z| <= 2 and trail eight units behind.
        EXPECT_LT(std::fabs(p.y), 1.0f);
        EXPECT_LT(std::fabs(p.z), 1.0f);
        // The two probes bound x: x - 2.5 > -57.5 and x + 9 < 18 give -55 < x < 9, so at x = 10
        // the trailing probe at 19 fails.
        EXPECT_TRUE(insideTunnel(p + Vector3<float>(-2.5f, 0.0f, 0.0f), 0.5f));
        EXPECT_TRUE(insideTunnel(p + Vector3<float>(9.0f, 0.0f, 0.0f), 0.0f));
    }
}

TEST_F(SentinelSceneTest, TheSentinelsChildrenAreTurningMeshLightsAndPointOrSpotLights)
{
    int meshLights = 0, lights = 0;
    // Walks only direct children, through the firstChild and nextSibling links.
    for (const LightwaveSceneLoader::Node* child = item(1).firstChild; child != nullptr; child = child->nextSibling)
    {
        SCOPED_TRACE(child->name);
        if (child->kind == LightwaveSceneLoader::NK_OBJECT_LAYER)
        {
            ++meshLights;
            EXPECT_EQ("sentinel.lwo", child->name);
            EXPECT_EQ(2, child->layer);
            // Keyed rotation: the node is animated, never cached, turns with the beat.
            EXPECT_TRUE(child->animated[1]);
            EXPECT_GE(child->channels[4]->getNumKeys(), 2);
            // Channel 4 must differ between the part's start and eight beats later, so a curve
            // with two equal keys fails.
            EXPECT_NE(child->channels[4]->evaluate(START), child->channels[4]->evaluate(START + 8.0f));
        }
        else if (child->kind == LightwaveSceneLoader::NK_LIGHT)
        {
            ++lights;
            // Child lights may only be light type 1 or 2.
            EXPECT_TRUE(child->lightType == 1 || child->lightType == 2) << child->lightType;
        }
    }
    EXPECT_GE(meshLights, 2);
    EXPECT_GE(lights, 1);
}

TEST_F(SentinelSceneTest, CamerasStayInsideTheTunnelAndShadowCastersHaveMaps)
{
    int cameras = 0, casters = 0;
    for (const auto& node : s_loader->getNodes())
    {
        if (node.kind == LightwaveSceneLoader::NK_CAMERA)
        {
            ++cameras;
            // Sampled every quarter beat with a 0.3 margin, so a camera may come no closer than
            // 0.3 units to a wall.
            for (float beat = START; beat <= STOP; beat += 0.25f)
                ASSERT_TRUE(insideTunnel(position(node, beat), 0.3f)) << node.name << " at " << beat;
        }
        // Only unparented lights count; the sentinel's child lights are excluded from the four-map
        // limit.
        if (node.kind == LightwaveSceneLoader::NK_LIGHT && node.parent == nullptr && node.shadowType > 0 &&
            (node.lightType == 2 || node.lightType == 5))
            ++casters;
    }
    // Five cameras, which the parameter-file test's camera curve indexes as 0..4.
    EXPECT_EQ(5, cameras);
    EXPECT_LE(casters, 4) << "four shadow maps are registered";
}

TEST(SentinelMeshTest, BinsAreWoundAsTheirNormalsFaceAndTheTunnelFacesInwards)
{
    struct Case
    {
        const char* name;
        int bins;
        int maxTriangles;
    } cases[] = {{"tunnel", 8, 8000}, {"sentinel", 2, 12000}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        rmsh::MeshData mesh;
        ASSERT_TRUE(readMesh(c.name, mesh));
        ASSERT_EQ(c.bins, int(mesh.bins.size()));
        ASSERT_TRUE(mesh.attributes & rmsh::AF_NORMAL);
        ASSERT_TRUE(mesh.attributes & rmsh::AF_TEXCOORD);
        // indexCount / 3 is the triangle count over all bins.
        EXPECT_LT(int(mesh.indexCount / 3), c.maxTriangles);
        for (const IndexBin& bin : mesh.bins)
            EXPECT_GT(bin.indexCount, 0);
        int degenerate = 0;
        // Walks the whole index buffer at once rather than bin by bin.
        for (uint32_t i = 0; i + 2 < mesh.indexCount; i += 3)
        {
            uint32_t v[3] = {mesh.getIndex(i), mesh.getIndex(i + 1), mesh.getIndex(i + 2)};
            for (uint32_t k : v)
                ASSERT_LT(k, mesh.vertexCount);
            Vector3<float> p[3], n(0.0f, 0.0f, 0.0f);
            for (int k = 0; k < 3; ++k)
            {
                p[k] = vertexVector(mesh, v[k], 0);
                Vector3<float> normal = vertexVector(mesh, v[k], 12);
                ASSERT_NEAR(1.0f, normal.length(), 1.0e-3f) << v[k];
                // The winding is checked against the sum of the three vertex normals, so one
                // vertex with an odd normal does not decide it alone.
                n += normal;
            }
            Vector3<float> face = cross(p[1] - p[0], p[2] - p[0]);
            // Degenerate triangles are skipped here, but any at all fail the count at the end.
            if (face.length() < 1.0e-7f)
            {
                ++degenerate;
                continue;
            }
            ASSERT_GT(dot(face, n), 0.0f) << "triangle " << i / 3;
            if (std::string(c.name) == "tunnel")
            {
                // Seen from inside: a step along the normal stays in the tunnel.
                Vector3<float> centre = (p[0] + p[1] + p[2]) * (1.0f / 3.0f);
                // The face normal is normalized so that the 0.05 step has the same length on large
                // and small triangles.
                face.normalize();
                // The box is widened by 0.01: a floor triangle at y -4 facing up steps to -3.95
                // and passes, while facing down it steps to -4.05 and fails.
                ASSERT_TRUE(insideTunnel(centre + face * 0.05f, -0.01f))
                    << "triangle " << i / 3 << " at " << centre.x << " " << centre.y << " " << centre.z << " facing "
                    << face.x << " " << face.y << " " << face.z;
            }
        }
        EXPECT_EQ(0, degenerate);
    }
}

TEST(SentinelParameterFileTest, BlockCameraCurveRawValuesThenGammaAndFieldOfViewCurves)
{
    std::string bytes = testsupport::readGzipFile(DATA + "/thesentinel.dat");
    // Same layout as the other parts' parameter files: a block taken as 243 bytes tagged "BLIT",
    // with the gamma float at byte 44.
    ASSERT_GE(bytes.size(), 243u);
    EXPECT_EQ(0, bytes.compare(0, 4, "BLIT"));
    float gamma;
    std::memcpy(&gamma, bytes.data() + 44, 4);
    EXPECT_FLOAT_EQ(2.2f, gamma);

    std::istringstream rest(bytes.substr(243), std::ios::binary);
    Reference<Envelope> cameras(new Envelope());
    ASSERT_TRUE(cameras->readFromStream(rest));
    // This part stores twelve raw floats between the curves, three more than the gun's nine.
    float raw[12];
    rest.read(reinterpret_cast<char*>(raw), sizeof(raw));
    ASSERT_TRUE(rest.good());
    Reference<Envelope> gammaFactor(new Envelope()), fieldOfView(new Envelope());
    ASSERT_TRUE(gammaFactor->readFromStream(rest));
    ASSERT_TRUE(fieldOfView->readFromStream(rest));
    // Two curves follow the raw values here, and the stream must end right after the second.
    EXPECT_EQ(rest.peek(), std::char_traits<char>::eof()) << "nothing after the field-of-view curve";

    // The mesh lights' normal offset is a small push; their glow is positive.
    EXPECT_GT(raw[0], 0.0f);
    EXPECT_LT(raw[0], 0.2f);
    EXPECT_GT(raw[3], 0.0f);
    // The last three raw floats drive a sine that is added to the field-of-view curve.
    const float amplitude = raw[9], frequency = raw[10], phase = raw[11];
    for (float beat = START; beat < STOP; beat += 0.25f)
    {
        SCOPED_TRACE(beat);
        float value = cameras->evaluate(beat);
        // Camera values must be whole numbers in 0..4, one for each of the five cameras.
        EXPECT_FLOAT_EQ(std::floor(value), value);
        EXPECT_GE(value, 0.0f);
        EXPECT_LT(value, 5.0f);
        // At beat START the sine term is amplitude * sin(phase); the sum must stay within (20, 90)
        // degrees at every quarter beat.
        float degrees = fieldOfView->evaluate(beat) + amplitude * std::sin(frequency * (beat - START) + phase);
        EXPECT_GT(degrees, 20.0f);
        EXPECT_LT(degrees, 90.0f);
        // The gamma factor must stay within 0..1 and exceed 0.9 at beat 320.
        EXPECT_GE(gammaFactor->evaluate(beat), 0.0f);
        EXPECT_LE(gammaFactor->evaluate(beat), 1.0f);
    }
    EXPECT_GT(gammaFactor->evaluate(320.0f), 0.9f);
}

TEST(SentinelContentListTest, EveryNameThePartLooksUpIsRegisteredAndItsFilesExist)
{
    std::string xml = testsupport::readFile(DATA + "/demo.xml");
    auto registered = [&](const std::string& element, const std::string& name) {
        return xml.find("<" + element + " name=\"" + name + "\"") != std::string::npos;
    };
    // Each program needs a registration plus non-empty .vert and .frag sources.
    for (const char* program : {"deferred/geometry_dot3", "deferred/meshlight", "sentinel/particle"})
    {
        EXPECT_TRUE(registered("program", program)) << program;
        EXPECT_FALSE(testsupport::readFile(DATA + "/shaders/" + program + ".vert").empty()) << program;
        EXPECT_FALSE(testsupport::readFile(DATA + "/shaders/" + program + ".frag").empty()) << program;
    }
    for (const char* mesh : {"tunnel", "sentinel"})
        EXPECT_TRUE(registered("mesh", mesh)) << mesh;
    // Eight materials times three kinds give 24 images, each registered and backed by a non-empty
    // PNG.
    for (const char* material : {"aztec7", "aztec11", "stone2", "aztec17", "aztec19", "aztec25", "sentinel", "tentacle"})
        for (const char* kind : {"-diffuse", "-specular", "-dot3"})
        {
            std::string name = std::string(material) + kind;
            EXPECT_TRUE(registered("image", name)) << name;
            EXPECT_FALSE(testsupport::readFile(DATA + "/textures/" + name + ".png").empty()) << name;
        }
    // These two images only need a registration; their files are not read.
    for (const char* texture : {"red", "pointlight"})
        EXPECT_TRUE(registered("image", texture)) << texture;
}
