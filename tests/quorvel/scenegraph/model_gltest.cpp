/*
 * Draws small scene trees on the GL test device and checks which of the fixture's three squares
 * turn green and what the device counted. It covers the array and instanced sub-model drawables
 * and a vertex array node with no object. Each tree is a green colour program over a VAOModel over
 * the drawable, and each drawing test frees its tree with releaseNodeTree.
 */
#include "scenegltestutil.h"
#include "scenegraph/nodeutils.h"
#include "scenegraph/statenodes.h"

using scenetest::CLEAR_RED;
using testsupport::RGBA;

namespace
{
const RGBA GREEN = {0, 255, 0, 255};

class ModelTest : public scenetest::SceneGLTest
{
protected:
    // ProgramNode(green) { VAOModel { drawable } }
    Reference<Node> tree(const Reference<Node>& drawable)
    {
        Reference<Node> root = new ProgramNode(colorProgram(0, 255, 0), false);
        Reference<Node> vao = vaoModel();
        NodeConnector::insertChild(root, vao);
        NodeConnector::insertChild(vao, drawable);
        return root;
    }
};
} // namespace

TEST_F(ModelTest, ArraySubModelDrawsTheBinAsAVertexRange)
{
    IndexBin fan = m_bins[0];
    // Indices 8 to 11 of the copied bin describe the third square, drawn as a fan. Only bin 2
    // turns green, and the device counts 4 vertices for this array draw.
    fan.firstIndex = 8; // the third square's four corners, in order
    fan.indexCount = 4;
    fan.primitiveType = PT_TRIANGLE_FAN;
    Reference<Node> root = tree(new ArraySubModel(fan));
    drawTree(root);
    EXPECT_EQ(CLEAR_RED, binPixel(1));
    EXPECT_EQ(GREEN, binPixel(2));
    EXPECT_EQ(4, m_device->getVertexCount());
    releaseNodeTree(root);
}

TEST_F(ModelTest, InstancedSubModelsDrawEveryInstance)
{
    IndexBin fan = m_bins[0];
    fan.firstIndex = 8;
    fan.indexCount = 4;
    fan.primitiveType = PT_TRIANGLE_FAN;
    // Bin 0 drawn as 3 instances of 6 indices gives 18 indices, and the 4-vertex fan drawn twice
    // gives 8 vertices. Each node makes one instanced call, so there are 2 draw calls.
    Reference<Node> root = tree(new InstancedSubModel(m_bins[0], 3));
    NodeConnector::insertChildSibling(root->getChild(), new InstancedArraySubModel(fan, 2), true);
    drawTree(root);
    EXPECT_EQ(GREEN, binPixel(0));
    EXPECT_EQ(CLEAR_RED, binPixel(1));
    EXPECT_EQ(GREEN, binPixel(2));
    EXPECT_EQ(18, m_device->getIndexCount());
    EXPECT_EQ(8, m_device->getVertexCount());
    EXPECT_EQ(2, m_device->getDrawCalls());
    releaseNodeTree(root);
}

TEST_F(ModelTest, VertexArrayNodeWithoutAnObjectIsReportedAndBindsNothing)
{
    Reference<VAOModel> empty = new VAOModel(Reference<VertexArrayObject>());
    // A null vertex array object is reported through the failed check "m_vao != 0", and no vertex
    // array is switched. popState still runs to balance the push.
    empty->pushState(m_stateSet.get());
    EXPECT_TRUE(logContains("VAOModel::pushState"));
    EXPECT_TRUE(logContains("m_vao != 0"));
    EXPECT_EQ(0, m_device->getVertexArrayObjectSwitches());
    empty->popState(m_stateSet.get());
}
