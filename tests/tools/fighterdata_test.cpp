// The generated fighter: twelve body parts, each inside the collision box the
// fight gives its layer, closed surfaces wound outwards with unit normals and
// tangents across them, and its armour triple registered.
#include "testsupport.h"

#include "io/rmshformat.h"
#include "math/vector3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

namespace
{
// The data directory is fixed at build time.
const std::string DATA = QV_BUILD_DATA_DIR;
typedef Vector3<float> V3;

// Centre and half extents per layer, in the mesh's space (the fight's collision boxes).
const float BOXES[12][6] = {
    {-1.1194f, 2.68417f, 0.0547284f, 0.40499f, 0.0735965f, 0.13966f},
    {-0.489208f, 2.69256f, -0.010233f, 0.309951f, 0.0894294f, 0.0887389f},
    {1.12832f, 2.68215f, 0.0660476f, 0.40499f, 0.0717983f, 0.139049f},
    {0.498123f, 2.69014f, -0.000291452f, 0.309951f, 0.0888982f, 0.0883993f},
    {-0.00488918f, 2.4715f, 0.482502f, 0.290832f, 0.45062f, 1.10358f},
    {3.27826e-06f, 2.05674f, -0.056722f, 0.349127f, 0.390148f, 0.222398f},
    {-0.303377f, 1.46692f, -0.0801269f, 0.120151f, 0.381445f, 0.216034f},
    {-0.269789f, 0.575733f, -0.14684f, 0.067049f, 0.578083f, 0.200912f},
    {0.303384f, 1.46692f, -0.0801269f, 0.120151f, 0.381444f, 0.216034f},
    {0.269796f, 0.575733f, -0.14684f, 0.067049f, 0.578083f, 0.200912f},
    {-0.00289443f, 3.0758f, 0.423769f, 0.0379775f, 0.470741f, 0.686994f},
    {-0.0231327f, 2.65072f, -0.646613f, 0.126508f, 0.13318f, 0.116264f},
};

// One vertex of twelve floats in the order vertex() reads them, with the tangent's handedness
// stored after the tangent.
struct Vertex
{
    V3 position, normal, tangent;
    float handedness, u, v;
};

class FighterMeshTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every test reads the mesh afresh from the build's data directory.
        std::ifstream file(DATA + "/models/fighter.rmsh", std::ios::binary);
        ASSERT_TRUE(file);
        ASSERT_EQ(rmsh::RS_COMPLETE, rmsh::readMeshData(file, m_mesh));
        // Exactly these four attributes are required, so vertex() can read the twelve floats at
        // fixed places.
        ASSERT_EQ(uint32_t(rmsh::AF_POSITION | rmsh::AF_NORMAL | rmsh::AF_TANGENT | rmsh::AF_TEXCOORD),
                  m_mesh.attributes);
    }

    Vertex vertex(uint32_t index) const
    {
        float f[12];
        // Copies the first twelve floats of the vertex's stride; memcpy avoids assuming the byte
        // array is aligned for floats.
        std::memcpy(f, &m_mesh.vertices[size_t(index) * rmsh::getVertexSize(m_mesh.attributes)], sizeof(f));
        return {V3(f[0], f[1], f[2]), V3(f[3], f[4], f[5]), V3(f[6], f[7], f[8]), f[9], f[10], f[11]};
    }

    rmsh::MeshData m_mesh;
};
}

TEST_F(FighterMeshTest, EveryLayerFillsItsCollisionBox)
{
    // One bin per layer, in the same order as BOXES.
    ASSERT_EQ(12u, m_mesh.bins.size());
    for (int layer = 0; layer < 12; ++layer)
    {
        // Traces number the layers from 1.
        SCOPED_TRACE(layer + 1);
        const IndexBin& bin = m_mesh.bins[layer];
        ASSERT_GT(bin.indexCount, 0);
        // The bounds start far outside any box, so the first vertex sets them.
        V3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
        // A bin's first and last index positions are both inclusive.
        for (int i = bin.firstIndex; i <= bin.lastIndex; ++i)
        {
            V3 p = vertex(m_mesh.getIndex(uint32_t(i))).position;
            lo.set(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi.set(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
        const float* box = BOXES[layer];
        const float bounds[3][2] = {{lo.x, hi.x}, {lo.y, hi.y}, {lo.z, hi.z}};
        for (int axis = 0; axis < 3; ++axis)
        {
            float centre = box[axis], half = box[3 + axis];
            // Inside the box (a hair of slack) and reaching most of its extent.
            EXPECT_GE(bounds[axis][0], centre - half - 0.02f) << axis;
            EXPECT_LE(bounds[axis][1], centre + half + 0.02f) << axis;
            // More than 1.5 half extents means the layer spans over three quarters of the box's
            // full width on each axis.
            EXPECT_GT(bounds[axis][1] - bounds[axis][0], 1.5f * half) << axis;
        }
    }
}

TEST_F(FighterMeshTest, FacesWindOutwardsWithUnitNormalsAndTangentsAcrossThem)
{
    int faces = 0;
    // Steps through the index list one triangle at a time; a trailing partial triangle is ignored.
    for (uint32_t i = 0; i + 2 < m_mesh.indexCount; i += 3)
    {
        Vertex a = vertex(m_mesh.getIndex(i)), b = vertex(m_mesh.getIndex(i + 1)), c = vertex(m_mesh.getIndex(i + 2));
        V3 geometric = cross(b.position - a.position, c.position - a.position);
        // Degenerate triangles have no direction to check, so they are skipped and not counted.
        if (geometric.length() < 1.0e-9f)
            continue;
        ++faces;
        // Counter-clockwise seen from the side the stored normal faces.
        EXPECT_GT(dot(geometric, a.normal), 0.0f) << "triangle " << i / 3;
        for (const Vertex* v : {&a, &b, &c})
        {
            ASSERT_NEAR(1.0f, v->normal.length(), 1.0e-3f);
            ASSERT_NEAR(1.0f, v->tangent.length(), 1.0e-3f);
            // The tangent lies across the normal: the size of their dot product stays under 0.2.
            EXPECT_LT(std::fabs(dot(v->normal, v->tangent)), 0.2f);
            EXPECT_TRUE(v->handedness == 1.0f || v->handedness == -1.0f);
            EXPECT_TRUE(std::isfinite(v->u) && std::isfinite(v->v));
        }
    }
    // 240 faces means more than twenty non-degenerate faces per layer on average.
    EXPECT_GT(faces, 12 * 20);
}

TEST(FighterContentListTest, MeshAndArmourAreRegisteredAndWritten)
{
    // The content list must register the mesh and each armour texture, and each texture's file
    // must exist and not be empty.
    std::string xml = testsupport::readFile(DATA + "/demo.xml");
    EXPECT_NE(std::string::npos, xml.find("<mesh name=\"fighter\" file=\"fighter.rmsh\""));
    for (const char* name : {"fighter-diffuse", "fighter-specular", "fighter-dot3"})
    {
        EXPECT_NE(std::string::npos, xml.find(std::string("<image name=\"") + name + "\"")) << name;
        EXPECT_FALSE(testsupport::readFile(DATA + "/textures/" + std::string(name) + ".png").empty()) << name;
    }
}
