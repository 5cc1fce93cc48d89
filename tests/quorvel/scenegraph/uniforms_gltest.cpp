/*
 * Checks that a UniformsNodeBuilder bound to a program turns named uniforms into states of a
 * UniformsNode, and that those states upload, at each draw, whatever the mapped variables or
 * uniform buffer hold. The fixture compiles a fragment shader whose colour is built from tint,
 * weights and offset. tree() hangs the node between a ProgramNode and a one-bin VAOModel, so the
 * colour read from bin 1 shows the values that reached the shader. Other cases cover names the
 * program lacks, mapping before any program, a fresh node for each setProgram, uploads while
 * program switching is off, matrix and vector states, and uniform blocks.
 */
#include "rend/uniformbuffer.h"
#include "scenegltestutil.h"
#include "scenegraph/nodeutils.h"
#include "scenegraph/statenodes.h"
#include "scenegraph/uniformsnode.h"
#include "scenetestutil.h"

using testsupport::nearColor;
using testsupport::RGBA;

namespace
{
// Colour = tint * weights[0..2] + offset, all from uniforms.
const char* const TINT_FRAGMENT_SHADER = "#version 330 core\n"
                                         "uniform vec4 tint;\n"
                                         "uniform float weights[3];\n"
                                         "uniform float offset;\n"
                                         "out vec4 c;\n"
                                         "void main() {\n"
                                         "  c = tint * vec4(weights[0], weights[1], weights[2], 1.0) + offset;\n"
                                         "}\n";

class UniformsTest : public scenetest::SceneGLTest
{
protected:
    void SetUp() override
    {
        SceneGLTest::SetUp();
        m_program = testsupport::makeProgram(MVP_VERTEX_SHADER, TINT_FRAGMENT_SHADER, "", "tint");
        ASSERT_TRUE(m_program != nullptr);
    }
    void TearDown() override
    {
        m_program = nullptr;
        SceneGLTest::TearDown();
    }

    // ProgramNode { UniformsNode { VAOModel { bin 1 } } }
    Reference<Node> tree(const Reference<UniformsNode>& uniforms)
    {
        Reference<Node> root = new ProgramNode(m_program, false);
        // The uniforms node sits under the program node and above the geometry, so its states are
        // applied while this program is in use and before bin 1 is drawn.
        NodeConnector::insertChild(root, uniforms.get());
        Reference<Node> vao = vaoModel();
        NodeConnector::insertChild(uniforms.get(), vao);
        NodeConnector::insertChild(vao, subModel(1));
        return root;
    }

    // Used by tree(); the uniform block test swaps in its own program here before building its
    // tree.
    Reference<Program> m_program;
};
} // namespace

TEST_F(UniformsTest, UniformsSetByAUniformsNodeReachTheShader)
{
    Vector4<float> tint(1.f, 1.f, 1.f, 1.f);
    float weights[3] = {1.f, 0.5f, 0.f};
    float offset = 0.f;
    UniformsNodeBuilder builder;
    builder.setProgram(m_program);
    EXPECT_TRUE(builder.mapUniform("tint", 1, &tint));
    EXPECT_TRUE(builder.mapUniform("weights", 3, weights));
    EXPECT_TRUE(builder.mapUniform("offset", 1, &offset));
    Reference<UniformsNode> uniforms = builder.getUniformsNode();
    // There is one state per successful mapUniform, kept in mapping order: index 1 is the
    // three-float weights array and index 2 is the single float offset.
    ASSERT_EQ(3, uniforms->getUniformStateCount());
    EXPECT_TRUE(dynamic_cast<FloatArrayUniformState*>(uniforms->getUniformState(1).get()) != nullptr);
    EXPECT_TRUE(dynamic_cast<FloatUniformState*>(uniforms->getUniformState(2).get()) != nullptr);
    Reference<Node> root = tree(uniforms);

    drawTree(root);
    // tint (1,1,1,1) times (1, 0.5, 0, 1) plus 0 gives (1, 0.5, 0, 1); 0.5 × 255 = 127.5, hence
    // 128, with a tolerance of 2 per channel.
    EXPECT_PRED3(nearColor, RGBA({255, 128, 0, 255}), binPixel(1), 2);

    // Writing the variables changes the next draw without touching the node.
    tint.set(0.f, 1.f, 1.f, 1.f);
    weights[2] = 1.f;
    offset = 0.25f;
    drawTree(root);
    // Now (0,1,1,1) times (1, 0.5, 1, 1) plus 0.25 gives (0.25, 0.75, 1.25, 1.25); the last two
    // clamp to 1, giving 64, 191, 255, 255.
    EXPECT_PRED3(nearColor, RGBA({64, 191, 255, 255}), binPixel(1), 2);
    releaseNodeTree(root);
}

TEST_F(UniformsTest, MissingUniformIsReportedAndTheNodeIsLeftAsItWas)
{
    float value = 1.f;
    UniformsNodeBuilder builder;
    builder.setProgram(m_program);
    // The program has no uniform by this name, so the location lookup fails the index > -1 check,
    // which is logged from mapUniform, and the call returns false.
    EXPECT_FALSE(builder.mapUniform("notInTheProgram", 1, &value));
    EXPECT_TRUE(logContains("UniformsNodeBuilder::mapUniform"));
    EXPECT_TRUE(logContains("index > -1"));
    // The node already exists after setProgram but gains no state from the failed mapping.
    EXPECT_EQ(0, builder.getUniformsNode()->getUniformStateCount());
    // The builder carries on with the names the program has.
    EXPECT_TRUE(builder.mapUniform("offset", 1, &value));
    EXPECT_EQ(1, builder.getUniformsNode()->getUniformStateCount());
}

TEST_F(UniformsTest, MappingBeforeAnyProgramIsRefused)
{
    float value = 1.f;
    UniformsNodeBuilder builder;
    // Without setProgram there is no node to add to, so mapping fails and getUniformsNode stays
    // null.
    EXPECT_FALSE(builder.mapUniform("offset", 1, &value));
    EXPECT_TRUE(builder.getUniformsNode() == nullptr);
}

TEST_F(UniformsTest, EachSetProgramStartsAnIndependentNode)
{
    float value = 1.f;
    Vector4<float> tint(1.f, 1.f, 1.f, 1.f);
    UniformsNodeBuilder builder;
    builder.setProgram(m_program);
    builder.mapUniform("offset", 1, &value);
    Reference<UniformsNode> first = builder.getUniformsNode();
    // A second setProgram, even with the same program, leaves the first node with its single state
    // and starts a new node that takes the next mappings.
    builder.setProgram(m_program);
    builder.mapUniform("offset", 1, &value);
    builder.mapUniform("tint", 1, &tint);
    EXPECT_EQ(1, first->getUniformStateCount());
    EXPECT_EQ(2, builder.getUniformsNode()->getUniformStateCount());
    EXPECT_TRUE(first != builder.getUniformsNode());
}

TEST_F(UniformsTest, UniformsNodeUploadsNothingWhileProgramSwitchingIsOff)
{
    float offset = 0.75f;
    UniformsNodeBuilder builder;
    builder.setProgram(m_program);
    builder.mapUniform("offset", 1, &offset);
    Reference<UniformsNode> uniforms = builder.getUniformsNode();
    const int location = m_program->getUniformLocation("offset");
    m_device->setProgram(m_program);
    auto uploaded = [&]() {
        GLfloat v = -1.f;
        glGetUniformfv(m_program->getID(), location, &v);
        return v;
    };
    // Nothing has been uploaded yet, so the linked program still holds GL's default of 0.
    EXPECT_EQ(0.f, uploaded());

    m_device->setProgramsEnabled(false);
    // With program switching off, pushing and popping the node uploads nothing; only the direct
    // applyUniformStates call below writes 0.75.
    uniforms->pushState(m_stateSet.get());
    uniforms->popState(m_stateSet.get());
    EXPECT_EQ(0.f, uploaded());
    uniforms->applyUniformStates();
    EXPECT_EQ(0.75f, uploaded());
    m_device->setProgramsEnabled(true);
}

TEST_F(UniformsTest, MatrixAndVectorStatesUploadWhatTheyPointAt)
{
    Reference<Program> program = testsupport::makeProgram(
        MVP_VERTEX_SHADER, "#version 330 core\n"
                           "uniform mat3 m3;\nuniform mat4 m4;\nuniform vec2 v2;\nuniform vec3 v3;\nout vec4 c;\n"
                           "void main() { c = vec4(m3 * v3, 1.0) + m4 * vec4(v2, 0.0, 1.0); }\n");
    ASSERT_TRUE(program != nullptr);
    Matrix3<float> m3;
    setIdentity(m3);
    m3(0, 2) = 5.f;
    Matrix4<float> m4 = scenetest::translation(1, 2, 3);
    Vector2<float> v2(0.5f, 0.25f);
    Vector3<float> v3(1.f, 2.f, 3.f);
    UniformsNodeBuilder builder;
    builder.setProgram(program);
    // The matrix overload takes a bool before the pointer, and both matrices pass true; the
    // vectors use the count-only overload.
    EXPECT_TRUE(builder.mapUniform("m3", 1, true, &m3));
    EXPECT_TRUE(builder.mapUniform("m4", 1, true, &m4));
    EXPECT_TRUE(builder.mapUniform("v2", 1, &v2));
    EXPECT_TRUE(builder.mapUniform("v3", 1, &v3));
    m_device->setProgram(program);
    // The program is made current before the states are applied, and the values are then read back
    // from it with glGetUniformfv.
    builder.getUniformsNode()->applyUniformStates();

    GLfloat values[16];
    glGetUniformfv(program->getID(), program->getUniformLocation("m3"), values);
    EXPECT_EQ(5.f, values[2 * 3 + 0]); // row 0, column 2 of a column-major upload
    glGetUniformfv(program->getID(), program->getUniformLocation("m4"), values);
    // The translation (1, 2, 3) sits in column 3, so its y component is element 3 × 4 + 1 = 13.
    EXPECT_EQ(2.f, values[3 * 4 + 1]);
    glGetUniformfv(program->getID(), program->getUniformLocation("v2"), values);
    EXPECT_EQ(0.25f, values[1]);
    glGetUniformfv(program->getID(), program->getUniformLocation("v3"), values);
    EXPECT_EQ(3.f, values[2]);
}

TEST_F(UniformsTest, UniformBlockIsBoundFromTheBuffersCurrentBlock)
{
    Reference<Program> program =
        testsupport::makeProgram(MVP_VERTEX_SHADER, "#version 330 core\n"
                                                    "layout(std140) uniform Colors { vec4 color; };\n"
                                                    "out vec4 c;\nvoid main() { c = color; }\n");
    ASSERT_TRUE(program != nullptr);
    ASSERT_TRUE(program->haveUniformBlock("Colors"));
    Reference<UniformBuffer> buffer = new UniformBuffer();
    ASSERT_TRUE(buffer->create());
    // The value 256 stays only if the query writes nothing; otherwise each block is one offset
    // alignment long.
    GLint alignment = 256;
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &alignment);
    // This sets up two blocks of alignment bytes each, and the float vector of alignment / 2
    // entries fills both (2 × alignment bytes). With an alignment of 256 the second block starts
    // at float 64, which holds blue (0, 0, 1, 1), while the first block stays zero.
    buffer->setBlocks(alignment, 2);
    std::vector<float> data(size_t(alignment) / 2, 0.f);
    const float second[4] = {0.f, 0.f, 1.f, 1.f};
    std::copy(second, second + 4, data.begin() + alignment / 4);
    buffer->bind();
    buffer->bufferData(data.size() * sizeof(float), data.data(), BU_STATIC_DRAW);
    // This moves the current block to the second one; the mapping below binds from it, so the
    // pixel comes out blue rather than the first block's zeros.
    buffer->nextBlock();

    UniformsNodeBuilder builder;
    builder.setProgram(program);
    // The program has no block named Missing, so this mapping is refused.
    EXPECT_FALSE(builder.mapUniform("Missing", buffer));
    EXPECT_TRUE(builder.mapUniform("Colors", buffer));
    Reference<UniformsNode> uniforms = builder.getUniformsNode();
    ASSERT_EQ(1, uniforms->getUniformStateCount());
    // A block state has no uniform location, so it reports -1.
    EXPECT_EQ(-1, uniforms->getUniformState(0)->getLocation());

    // tree() builds on m_program, so the block program replaces the fixture's; TearDown drops it.
    m_program = program;
    Reference<Node> root = tree(uniforms);
    drawTree(root);
    EXPECT_EQ(RGBA({0, 0, 255, 255}), binPixel(1));
    releaseNodeTree(root);

    Reference<UniformBuffer> small = new UniformBuffer();
    // Blocks of 4 bytes are smaller than the std140 block holding one vec4 (16 bytes), so mapping
    // fails the logged block size check.
    small->setBlocks(4, 1);
    EXPECT_FALSE(builder.mapUniform("Colors", small));
    EXPECT_TRUE(logContains("uniformBufferBlock->getBlockSize() >= block.size"));
}
