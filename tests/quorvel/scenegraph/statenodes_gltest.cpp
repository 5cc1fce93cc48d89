/*
 * GL tests of the scene graph's state nodes and the StateSet stacks they push onto: scoping of
 * blend, depth-stencil, rasterizer, program and sampler-set state; program overriding during
 * forced-program and shadow passes; and enabling program point size. Tests either draw a tree
 * through the fixture's drawTree and read pixels, or call pushState and popState on a node
 * directly and inspect the device and the stack depths. After reset, the blend, depth-stencil and
 * rasterizer stacks each hold one default entry, while the program and sampler stacks are empty.
 * Balanced pushes and pops therefore end at depths of 1 and 0.
 */
#include "rend/samplerset.h"
#include "rend/texture2d.h"
#include "scenegltestutil.h"
#include "scenegraph/group.h"
#include "scenegraph/nodeutils.h"
#include "scenegraph/statenodes.h"

using scenetest::CLEAR_RED;
using testsupport::nearColor;
using testsupport::RGBA;

namespace
{
class StateNodesTest : public scenetest::SceneGLTest
{
protected:
    static BlendState additive()
    {
        BlendState state;
        // The tests rely on this state adding source to destination: bin 0 below expects the clear
        // colour (64, 0, 0) plus green (0, 128, 0).
        setPorterDuffBlendState(state, 9);
        return state;
    }
};
} // namespace

TEST_F(StateNodesTest, StateOfANodeHoldsForItsSubtreeOnlyAndTheEnclosingStateReturns)
{
    Reference<Program> green = colorProgram(0, 128, 0);
    Reference<Program> blue = colorProgram(0, 0, 128);
    ASSERT_TRUE(green != nullptr && blue != nullptr);

    // ProgramNode(green) { VAOModel { Blend(additive) { bin 0 }, ProgramNode(blue) { bin 1 }, bin 2 } }
    Reference<Node> root = new ProgramNode(green, false);
    Reference<Node> vao = vaoModel();
    Reference<Node> blend = new BlendStateNode(additive());
    Reference<Node> blueNode = new ProgramNode(blue, false);
    NodeConnector::insertChild(root, vao);
    // The order of the VAOModel's children matters: bin 2 is drawn after both scoped siblings, so
    // its colour checks that each of their pops restored green without blending.
    NodeConnector::insertChildSibling(vao, blend, true);
    NodeConnector::insertChildSibling(vao, blueNode, true);
    NodeConnector::insertChildSibling(vao, subModel(2), true);
    NodeConnector::insertChild(blend, subModel(0));
    NodeConnector::insertChild(blueNode, subModel(1));

    drawTree(root);

    // Bin 0 blends onto the clear colour; bin 1 draws blue unblended; bin 2 is
    // green again and unblended: both pops re-applied the enclosing state.
    EXPECT_PRED3(nearColor, RGBA({64, 128, 0, 255}), binPixel(0), 2);
    EXPECT_PRED3(nearColor, RGBA({0, 0, 128, 255}), binPixel(1), 2);
    EXPECT_PRED3(nearColor, RGBA({0, 128, 0, 255}), binPixel(2), 2);
    // The clear pixel sits at row 28, below the squares' rows 8..23, so it shows nothing was drawn
    // outside them.
    EXPECT_EQ(CLEAR_RED, clearPixel());

    // The stacks are balanced again and the device is back at the defaults.
    EXPECT_EQ(1, m_stateSet->getBlendStateDepth());
    EXPECT_EQ(1, m_stateSet->getDepthStencilStateDepth());
    EXPECT_EQ(1, m_stateSet->getRasterizerStateDepth());
    EXPECT_EQ(0, m_stateSet->getProgramDepth());
    EXPECT_FALSE(m_device->getBlendState().enabled);
    EXPECT_TRUE(m_device->getProgram() == green);
    // One VAO switch: the single VAOModel binds once for all three bins.
    EXPECT_EQ(1, m_device->getVertexArrayObjectSwitches());
    releaseNodeTree(root);
}

TEST_F(StateNodesTest, ResetPutsTheDefaultsAtTheBottomOfTheStateStacks)
{
    // Reset again here so the checks below show that reset itself writes these defaults to the
    // device, not just the fixture's SetUp.
    m_stateSet->reset();
    EXPECT_FALSE(m_device->getBlendState().enabled);
    EXPECT_TRUE(m_device->getDepthStencilState().depthTest);
    EXPECT_TRUE(m_device->getDepthStencilState().depthWrite);
    EXPECT_EQ(CO_LEQUAL, m_device->getDepthStencilState().depthFunc);
    EXPECT_TRUE(m_device->getRasterizerState().cullEnabled);

    m_stateSet->pushBlendState(additive());
    EXPECT_TRUE(m_device->getBlendState().enabled);
    m_stateSet->popBlendState();
    EXPECT_FALSE(m_device->getBlendState().enabled);
    // The pop returns to the default entry instead of emptying the stack.
    EXPECT_EQ(1, m_stateSet->getBlendStateDepth());
}

TEST_F(StateNodesTest, PopsOfEmptyStacksAreReportedAndRemoveNothing)
{
    Reference<StateSet> fresh = new StateSet();
    fresh->setDevice(m_device);
    // Never reset: the push is reported, then performed.
    fresh->pushBlendState(additive());
    EXPECT_TRUE(logContains("!m_blendStates.empty()"));
    EXPECT_TRUE(logContains("StateSet::pushBlendState"));
    // The first pop removes the pushed entry; the later pops hit empty stacks, are logged and
    // leave a depth of 0 and no program.
    fresh->popBlendState();
    fresh->popBlendState();
    fresh->popDepthStencilState();
    fresh->popRasterizerState();
    fresh->popSamplerSet();
    fresh->popProgram();
    EXPECT_TRUE(logContains("StateSet::popDepthStencilState"));
    EXPECT_EQ(0, fresh->getBlendStateDepth());
    EXPECT_TRUE(fresh->getProgram() == nullptr);
}

TEST_F(StateNodesTest, ProgramSwitchingOffStacksTheOverrideProgramAndLeavesTheDeviceAlone)
{
    Reference<Program> pass = colorProgram(255, 255, 255);
    Reference<Program> scene = colorProgram(0, 255, 0);
    // These three steps set up a forced-program pass: the pass program is stacked and set as the
    // override, and the device stops taking program changes.
    m_stateSet->pushProgram(pass);
    m_stateSet->setOverrideProgram(pass);
    m_device->setProgramsEnabled(false);

    m_stateSet->pushProgram(scene);
    // Under an override, pushProgram stacks the override program in place of scene, so the depth
    // goes to 2 and back to 1, and the device keeps the pass program throughout.
    EXPECT_TRUE(m_stateSet->getProgram() == pass);
    EXPECT_TRUE(m_device->getProgram() == pass);
    m_stateSet->popProgram();
    EXPECT_TRUE(m_device->getProgram() == pass);
    EXPECT_EQ(1, m_stateSet->getProgramDepth());
    m_device->setProgramsEnabled(true);
}

TEST_F(StateNodesTest, ShadowProgramIsBoundInsideAShadowPassOnly)
{
    Reference<Program> pass = colorProgram(255, 255, 255);
    Reference<Program> normal = colorProgram(0, 255, 0);
    Reference<Program> shadow = colorProgram(0, 0, 255);
    // The second argument is the shadow program; the trailing false leaves program point size off,
    // as the last test shows for true.
    Reference<ProgramNode> node = new ProgramNode(normal, shadow, false);

    // Outside a shadow pass the node behaves like one without a shadow program.
    node->pushState(m_stateSet.get());
    EXPECT_TRUE(m_device->getProgram() == normal);
    EXPECT_TRUE(m_device->getProgramsEnabled());
    node->popState(m_stateSet.get());

    // A forced-program shadow pass, as the owner runs it.
    m_stateSet->pushProgram(pass);
    m_stateSet->setOverrideProgram(pass);
    m_device->setProgramsEnabled(false);
    m_stateSet->setShadowPass(true);

    node->pushState(m_stateSet.get());
    // In a shadow pass the shadow program is bound even though the device has program changes
    // disabled, and the state set reports it too.
    EXPECT_TRUE(m_device->getProgram() == shadow);
    EXPECT_TRUE(m_stateSet->getProgram() == shadow);
    node->popState(m_stateSet.get());
    // The pop leaves program changes disabled and puts back the pass program underneath.
    EXPECT_FALSE(m_device->getProgramsEnabled());
    EXPECT_TRUE(m_device->getProgram() == pass);

    // A node without a shadow program stacks the pass program during the pass.
    Reference<ProgramNode> plain = new ProgramNode(normal, false);
    plain->pushState(m_stateSet.get());
    EXPECT_TRUE(m_stateSet->getProgram() == pass);
    EXPECT_TRUE(m_device->getProgram() == pass);
    plain->popState(m_stateSet.get());

    m_stateSet->setShadowPass(false);
    m_device->setProgramsEnabled(true);
}

TEST_F(StateNodesTest, SamplerSetsAreScopedAndTheLastPoppedSetStaysBound)
{
    Reference<Texture2D> first = new Texture2D();
    Reference<Texture2D> second = new Texture2D();
    ASSERT_TRUE(first->create(1, 1, PF_RGBA_8888));
    ASSERT_TRUE(second->create(1, 1, PF_RGBA_8888));
    Reference<SamplerSet> a = new SamplerSet();
    Reference<SamplerSet> b = new SamplerSet();
    a->add(0, first.get());
    b->add(0, second.get());
    // Reads the texture bound to 2D on unit 0 straight from GL, independent of any device
    // bookkeeping.
    auto boundOnUnit0 = []() {
        glActiveTexture(GL_TEXTURE0);
        GLint id = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &id);
        return GLuint(id);
    };

    Reference<SamplerSetNode> outer = new SamplerSetNode(a);
    Reference<SamplerSetNode> inner = new SamplerSetNode(b);
    outer->pushState(m_stateSet.get());
    EXPECT_EQ(first->getID(), boundOnUnit0());
    inner->pushState(m_stateSet.get());
    EXPECT_EQ(second->getID(), boundOnUnit0());
    inner->popState(m_stateSet.get());
    EXPECT_EQ(first->getID(), boundOnUnit0());
    outer->popState(m_stateSet.get());
    // Popping the outer set does not unbind: the last popped set's texture stays on unit 0 while
    // the sampler stack is empty.
    EXPECT_EQ(first->getID(), boundOnUnit0());
    EXPECT_EQ(0, m_stateSet->getSamplerSetDepth());
}

TEST_F(StateNodesTest, CombinedNodesPushAndPopEveryStateTheyHold)
{
    BlendState blend = additive();
    DepthStencilState depth;
    setDefaultDepthStencilState(depth);
    // Each state differs from its default (depth write off, culling off, blending on), so every
    // pushed field shows up on the device.
    depth.depthWrite = false;
    RasterizerState raster;
    setDefaultRasterizerState(raster);
    raster.cullEnabled = false;

    Reference<AllStatesNode> all = new AllStatesNode(blend, depth, raster);
    all->pushState(m_stateSet.get());
    EXPECT_TRUE(m_device->getBlendState().enabled);
    EXPECT_FALSE(m_device->getDepthStencilState().depthWrite);
    EXPECT_FALSE(m_device->getRasterizerState().cullEnabled);
    all->popState(m_stateSet.get());
    EXPECT_FALSE(m_device->getBlendState().enabled);
    EXPECT_TRUE(m_device->getDepthStencilState().depthWrite);
    EXPECT_TRUE(m_device->getRasterizerState().cullEnabled);

    Reference<BlendDepthStencilStateNode> pair = new BlendDepthStencilStateNode(blend, depth);
    pair->pushState(m_stateSet.get());
    // The pair pushes one entry onto each of its two stacks, above the default left by reset.
    EXPECT_EQ(2, m_stateSet->getBlendStateDepth());
    EXPECT_EQ(2, m_stateSet->getDepthStencilStateDepth());
    pair->popState(m_stateSet.get());
    EXPECT_EQ(1, m_stateSet->getBlendStateDepth());
    EXPECT_EQ(1, m_stateSet->getDepthStencilStateDepth());
}

TEST_F(StateNodesTest, ProgramPointSizeIsOnWhileTheSubtreeDraws)
{
    Reference<ProgramNode> node = new ProgramNode(colorProgram(1, 2, 3), true);
    node->pushState(m_stateSet.get());
    // glIsEnabled queries GL itself, so this checks the node changes real GL state while its
    // subtree would draw.
    EXPECT_TRUE(glIsEnabled(GL_PROGRAM_POINT_SIZE));
    node->popState(m_stateSet.get());
    EXPECT_FALSE(glIsEnabled(GL_PROGRAM_POINT_SIZE));
}
