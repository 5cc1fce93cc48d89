/*
 * GL tests of SimpleModel and Model drawing the fixture's three-square mesh under a green program.
 * SetUp wraps the fixture's vertex and index buffers and a copy of its three index bins in a Mesh.
 * Each test builds a ProgramNode tree around a model, draws it, checks the sampled pixel of each
 * square and the device statistics, then releases the tree.
 */
#include "rend/mesh.h"
#include "scenegltestutil.h"
#include "scenegraph/nodeutils.h"
#include "scenegraph/simplemodel.h"
#include "scenegraph/statenodes.h"

using scenetest::CLEAR_RED;
using testsupport::RGBA;

namespace
{
const RGBA GREEN = {0, 255, 0, 255};

class SimpleModelTest : public scenetest::SceneGLTest
{
protected:
    void SetUp() override
    {
        SceneGLTest::SetUp();
        m_mesh = new Mesh();
        m_mesh->setVertexBuffer(m_vertexBuffer);
        m_mesh->setIndexBuffer(m_indexBuffer);
        // The mesh gets its own heap array of bins instead of pointing into m_bins, which subModel
        // keeps using.
        IndexBin* bins = new IndexBin[3];
        std::copy(m_bins, m_bins + 3, bins);
        m_mesh->setIndexBins(bins, 3);
        m_program = colorProgram(0, 255, 0);
    }
    void TearDown() override
    {
        m_mesh = nullptr;
        m_program = nullptr;
        SceneGLTest::TearDown();
    }

    // ProgramNode(green) { drawable }
    Reference<Node> tree(const Reference<Node>& drawable)
    {
        Reference<Node> root = new ProgramNode(m_program, false);
        NodeConnector::insertChild(root, drawable);
        return root;
    }

    Reference<Mesh> m_mesh;
    Reference<Program> m_program;
};
} // namespace

TEST_F(SimpleModelTest, IndexedModelDrawsAllBinsOrTheChosenOne)
{
    struct Case
    {
        int binIndex;
        RGBA bins[3];
        int drawCalls;
    };
    // Bin index -1 draws every bin: three draw calls and all squares green. Index 2 draws only the
    // third square, leaving the first two at the clear colour.
    const Case cases[] = {
        {-1, {GREEN, GREEN, GREEN}, 3},
        {2, {CLEAR_RED, CLEAR_RED, GREEN}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.binIndex);
        // Clearing and resetting the statistics for each case keeps the second case from seeing
        // the first one's pixels or draw counts.
        m_target.clear(0.25f, 0.f, 0.f, 1.f);
        m_device->resetStatistics();
        Reference<Node> root = tree(new SimpleModel(m_mesh, true, c.binIndex));
        drawTree(root);
        for (int bin = 0; bin < 3; ++bin)
            EXPECT_EQ(c.bins[bin], binPixel(bin)) << "bin " << bin;
        EXPECT_EQ(c.drawCalls, m_device->getDrawCalls());
        releaseNodeTree(root);
    }
}

TEST_F(SimpleModelTest, BinIndexOutOfRangeIsReportedAndDrawsNothing)
{
    Reference<Node> root = tree(new SimpleModel(m_mesh, true, 3));
    drawTree(root);
    // Index 3 equals the bin count of 3, so the range check fails and its condition text is what
    // lands in the log.
    EXPECT_TRUE(logContains("m_indexBinIndex < m_mesh->getIndexBinCount()"));
    EXPECT_EQ(0, m_device->getDrawCalls());
    EXPECT_EQ(CLEAR_RED, binPixel(2));
    releaseNodeTree(root);
}

TEST_F(SimpleModelTest, NonIndexedModelDrawsEveryBinAsVertexRanges)
{
    // Vertex ranges 0..3, 4..7, 8..11 as fans: the three squares.
    IndexBin* bins = new IndexBin[3];
    for (int i = 0; i < 3; ++i)
    {
        bins[i] = m_bins[i];
        // Without indices, firstIndex acts as a vertex offset: 0, 4, 8 with 4 vertices each, one
        // fan per square, 3 × 4 = 12 vertices in all.
        bins[i].firstIndex = 4 * i;
        bins[i].indexCount = 4;
        bins[i].primitiveType = PT_TRIANGLE_FAN;
    }
    m_mesh->setIndexBins(bins, 3);
    // Bin index 2 is passed, yet every square must turn green: the non-indexed path draws all
    // bins.
    Reference<Node> root = tree(new SimpleModel(m_mesh, false, 2));
    drawTree(root);
    for (int bin = 0; bin < 3; ++bin)
        EXPECT_EQ(GREEN, binPixel(bin)) << "bin " << bin;
    EXPECT_EQ(12, m_device->getVertexCount());
    releaseNodeTree(root);
}

TEST_F(SimpleModelTest, ModelNodeBindsTheMeshBuffersForItsSubtree)
{
    Reference<Node> model = new Model(m_mesh);
    NodeConnector::insertChild(model, subModel(0));
    Reference<Node> root = tree(model);
    drawTree(root);
    EXPECT_EQ(GREEN, binPixel(0));
    EXPECT_EQ(CLEAR_RED, binPixel(1));
    // One switch each shows the Model binds the mesh buffers once for its whole subtree.
    EXPECT_EQ(1, m_device->getVertexBufferSwitches());
    EXPECT_EQ(1, m_device->getIndexBufferSwitches());
    releaseNodeTree(root);

    // A Model with a null mesh logs from pushState and binds nothing, so the switch count stays at
    // the 1 from the draw above.
    Reference<Model> empty = new Model(Reference<Mesh>());
    empty->pushState(m_stateSet.get());
    EXPECT_TRUE(logContains("Model::pushState"));
    EXPECT_EQ(1, m_device->getVertexBufferSwitches());
}
