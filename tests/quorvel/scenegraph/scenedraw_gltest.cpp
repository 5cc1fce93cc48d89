/*
 * Draws scene trees through the GL test device and checks pixels in the three fixture squares,
 * along with the device's counters and stored matrices. Most trees are a colour program node over
 * a VAOModel over sub-model drawables. The camera test builds a Scene, updates it, loads the
 * camera's projection on the device, resets the state set and draws with the camera's view matrix.
 * The matrix tests compare the device's stored standard matrices with products and inverses
 * computed in the test from the same view and world matrices.
 */
#include "scenegltestutil.h"
#include "scenegraph/camera.h"
#include "scenegraph/group.h"
#include "scenegraph/nodeutils.h"
#include "scenegraph/statenodes.h"
#include "scenetestutil.h"

using scenetest::CLEAR_RED;
using scenetest::nearMatrix;
using scenetest::SAMPLE_ROW;
using testsupport::nearColor;
using testsupport::RGBA;

namespace
{
const RGBA GREEN = {0, 255, 0, 255};

class SceneDrawTest : public scenetest::SceneGLTest
{
protected:
    // ProgramNode(green) { VAOModel { children... } }
    Reference<Node> greenTree(const std::vector<Reference<Node>>& children)
    {
        Reference<Node> root = new ProgramNode(colorProgram(0, 255, 0), false);
        Reference<Node> vao = vaoModel();
        NodeConnector::insertChild(root, vao);
        for (const Reference<Node>& child : children)
            NodeConnector::insertChildSibling(vao, child, true);
        return root;
    }

    static Matrix3<float> upperLeft(const Matrix4<float>& m)
    {
        Matrix3<float> r;
        // getMatrix3 takes the upper-left 3x3 block, the rotation and scale part of the matrix.
        getMatrix3(r, m);
        return r;
    }

    static ::testing::AssertionResult nearMatrix3(const Matrix3<float>& expected, const Matrix3<float>& actual)
    {
        for (int i = 0; i < 9; ++i)
        {
            // Compares all nine entries of m with a tolerance of 1e-5 and names the first one that
            // differs.
            if (std::fabs(expected.m[i] - actual.m[i]) > 1e-5f)
                return ::testing::AssertionFailure()
                       << "element " << i << " expected " << expected.m[i] << " got " << actual.m[i];
        }
        return ::testing::AssertionSuccess();
    }
};
} // namespace

TEST_F(SceneDrawTest, AModelDrawsOneBinOfAMesh)
{
    // subModel(1) draws only bin 1: one call with 6 indices.
    Reference<Node> root = greenTree({subModel(1)});
    drawTree(root);
    EXPECT_EQ(CLEAR_RED, binPixel(0));
    EXPECT_EQ(GREEN, binPixel(1));
    EXPECT_EQ(CLEAR_RED, binPixel(2));
    EXPECT_EQ(1, m_device->getDrawCalls());
    EXPECT_EQ(6, m_device->getIndexCount());
    releaseNodeTree(root);
}

TEST_F(SceneDrawTest, VertexArrayIsBoundOnceForItsSubtreeAndTheDefaultOneAfterwards)
{
    Reference<Node> root = greenTree({subModel(0), subModel(2)});
    drawTree(root);
    EXPECT_EQ(GREEN, binPixel(0));
    EXPECT_EQ(CLEAR_RED, binPixel(1));
    EXPECT_EQ(GREEN, binPixel(2));
    // Both sub-models share one VAOModel, so the vertex array is switched once. Afterwards the
    // binding is neither the fixture's object nor zero.
    EXPECT_EQ(1, m_device->getVertexArrayObjectSwitches());
    GLint bound = -1;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &bound);
    EXPECT_NE(GLint(m_vao->getID()), bound);
    EXPECT_NE(0, bound);
    releaseNodeTree(root);
}

TEST_F(SceneDrawTest, PassMasksAndDisabledNodesPruneWholeSubtrees)
{
    Reference<Node> unmasked = subModel(0);
    Reference<Node> masked = new Group();
    masked->setPassMask(2);
    Reference<Node> maskedSquare = subModel(1);
    maskedSquare->setPassMask(3);
    NodeConnector::insertChild(masked, maskedSquare);
    // This node is given pass mask 2, so it matches the mask-2 case, yet it must still be skipped
    // because it is disabled.
    Reference<Node> off = new BlendStateNode(); // zero-filled state; never pushed while disabled
    off->setEnabled(false);
    off->setPassMask(2);
    NodeConnector::insertChild(off, subModel(2));
    Reference<Node> root = greenTree({unmasked, masked, off});
    // The root and the VAOModel take every bit, so they pass any non-zero draw mask.
    root->setPassMask(0xffffffffu);
    root->getChild()->setPassMask(0xffffffffu);

    struct Case
    {
        unsigned mask;
        RGBA bins[3];
    };
    // Mask 0 draws every enabled node whatever its pass mask, so only the disabled subtree is
    // missing. With mask 2, unmasked (0) fails, masked (2) and its square (3) pass, and off
    // matches but is disabled. Mask 4 shares no bit with any sub-model's branch.
    const Case cases[] = {
        {0, {GREEN, GREEN, CLEAR_RED}}, // mask 0 draws every enabled node, pass mask 0 too
        {2, {CLEAR_RED, GREEN, CLEAR_RED}},
        {4, {CLEAR_RED, CLEAR_RED, CLEAR_RED}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mask);
        // The target is cleared before each case, so its pixels come only from that case's draw.
        m_target.clear(0.25f, 0.f, 0.f, 1.f);
        drawTree(root, c.mask);
        for (int bin = 0; bin < 3; ++bin)
            EXPECT_EQ(c.bins[bin], binPixel(bin)) << "bin " << bin;
        // The disabled blend node is never pushed, so the blend stack is back at depth 1 after
        // each draw.
        EXPECT_EQ(1, m_stateSet->getBlendStateDepth());
    }
    releaseNodeTree(root);
}

TEST_F(SceneDrawTest, CameraViewAndProjectionPutANodeWhereExpected)
{
    // Camera one unit back from the plane z = 0 with a 90 degree view: a point
    // (x, y, 0) lands at NDC (x, y). The node moves the middle square to x = 0.5.
    Reference<Camera> camera = new Camera(90.f, 0.5f, 10.f);
    camera->getTransform().m_flags = TF_TRANSLATION;
    camera->getTransform().m_translation.set(0, 0, 1);
    Reference<Node> square = subModel(1);
    square->getTransform().m_flags = TF_TRANSLATION;
    square->getTransform().m_translation.set(0.5f, 0, 0);
    Reference<Node> root = greenTree({square});
    // The camera is a sibling of the root, so the scene update reaches it and builds its view
    // matrix.
    NodeConnector::insertSibling(root, camera.get(), true);

    Reference<Scene> scene = new Scene();
    scene->setRoot(root);
    scene->update(0.f);
    camera->updateProjectionMatrix(1.f);
    m_device->setMatrix(MT_PROJECTION_MATRIX, camera->getProjectionMatrix());
    m_stateSet->reset();
    // Pass mask 0 draws every enabled node.
    scene->draw(camera->getViewMatrix(), m_stateSet, 0);

    EXPECT_EQ(CLEAR_RED, binPixel(1));
    EXPECT_EQ(GREEN, m_target.pixel(24, SAMPLE_ROW));
    EXPECT_EQ(GREEN, m_target.pixel(21, SAMPLE_ROW));
    EXPECT_EQ(CLEAR_RED, m_target.pixel(18, SAMPLE_ROW));

    // The program uses only the model-view-projection matrix: that pair is
    // stored, the model-view matrix itself is neither computed nor loaded.
    const Matrix4<float> expected =
        camera->getProjectionMatrix() * camera->getViewMatrix() * square->getTransform().m_worldMatrix;
    EXPECT_TRUE(nearMatrix(expected, m_device->getMatrix(MT_MODEL_VIEW_PROJECTION_MATRIX)));
    // The model-view slot keeps its identity value because the colour program does not ask for it.
    EXPECT_TRUE(nearMatrix(scenetest::identity(), m_device->getMatrix(MT_MODEL_VIEW_MATRIX), 0.f));
    EXPECT_TRUE(nearMatrix(camera->getViewMatrix(), m_device->getMatrix(MT_VIEW_MATRIX), 0.f));
}

TEST_F(SceneDrawTest, EveryStandardMatrixTheProgramAsksForIsLoadedPerDrawable)
{
    Reference<Program> program = testsupport::makeProgram(
        "#version 330 core\n"
        "uniform mat4 ModelViewMatrix, ModelViewMatrixInverse, ModelViewProjectionMatrix, WorldMatrix;\n"
        "uniform mat3 NormalMatrix, NormalMatrixInverse, WorldNormalMatrix, ViewNormalMatrix;\n"
        "in vec3 POSITION;\n"
        "out vec4 v;\n"
        "void main() {\n"
        "  vec3 n = NormalMatrix * NormalMatrixInverse * WorldNormalMatrix * ViewNormalMatrix * POSITION;\n"
        "  v = ModelViewMatrix * ModelViewMatrixInverse * WorldMatrix * vec4(n, 1.0);\n"
        "  gl_Position = ModelViewProjectionMatrix * vec4(POSITION, 1.0);\n"
        "}\n",
        "#version 330 core\nin vec4 v;\nout vec4 c;\nvoid main() { c = vec4(0.0, 1.0, 0.0, 1.0 + 1e-6 * (v.x + v.y + "
        "v.z + v.w)); }\n");
    ASSERT_TRUE(program != nullptr);

    Reference<Node> parent = new Group();
    // A rotation plus the non-uniform scale (1, 2, 1) makes the normal matrix, the inverse
    // transpose, differ from the plain upper-left block.
    parent->getTransform().m_flags = TF_ROTATION | TF_SCALE;
    parent->getTransform().m_rotation.set(0.3f, 0.2f, 0.1f);
    parent->getTransform().m_scale.set(1.f, 2.f, 1.f);
    Reference<Node> square = subModel(1);
    square->getTransform().m_flags = TF_TRANSLATION;
    square->getTransform().m_translation.set(0.1f, 0.f, 0.f);
    NodeConnector::insertChild(parent, square);
    Reference<Node> root = new ProgramNode(program, false);
    NodeConnector::insertChild(root, vaoModel());
    NodeConnector::insertChild(root->getChild(), parent);

    Matrix4<float> view;
    fromEulerAngles(view, Vector3<float>(0.5f, 0.f, 0.f));
    // The view rotates by 0.5 about the first Euler axis and then translates -2 along z.
    view(2, 3) = -2.f;
    Reference<Scene> scene = new Scene();
    scene->setRoot(root);
    scene->update(0.f);
    m_stateSet->reset();
    scene->draw(view, m_stateSet, 0);

    const Matrix4<float>& world = square->getTransform().m_worldMatrix;
    const Matrix4<float> modelView = view * world;
    // The normal matrix is the transpose of the inverse of the upper-left 3x3 of the model-view.
    const Matrix3<float> normal = transpose(inverse(upperLeft(modelView)));
    EXPECT_TRUE(nearMatrix(modelView, m_device->getMatrix(MT_MODEL_VIEW_MATRIX)));
    EXPECT_TRUE(nearMatrix(inverse(modelView), m_device->getMatrix(MT_MODEL_VIEW_MATRIX_INVERSE)));
    EXPECT_TRUE(nearMatrix(world, m_device->getMatrix(MT_WORLD_MATRIX)));
    EXPECT_TRUE(nearMatrix3(normal, m_device->getNormalMatrix(MT_NORMAL_MATRIX)));
    EXPECT_TRUE(nearMatrix3(inverse(normal), m_device->getNormalMatrix(MT_NORMAL_MATRIX_INVERSE)));
    EXPECT_TRUE(nearMatrix3(upperLeft(world), m_device->getNormalMatrix(MT_WORLD_NORMAL_MATRIX)));
    // The view normal matrix is the upper-left block of the inverse view.
    EXPECT_TRUE(nearMatrix3(upperLeft(inverse(view)), m_device->getNormalMatrix(MT_VIEW_NORMAL_MATRIX)));
    EXPECT_TRUE(nearMatrix(inverse(view), m_device->getMatrix(MT_VIEW_MATRIX_INVERSE)));

    // The uploaded model-view matrix is what the program holds.
    GLfloat uploaded[16];
    glGetUniformfv(program->getID(), program->getUniformLocation("ModelViewMatrix"), uploaded);
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            EXPECT_NEAR(modelView(row, col), uploaded[col * 4 + row], 1e-5f);
}

TEST_F(SceneDrawTest, DrawableWithoutAProgramGetsNoMatrices)
{
    // No program node is above the drawable, so no matrix is loaded and the stored
    // model-view-projection stays identity.
    Reference<Node> root = vaoModel();
    NodeConnector::insertChild(root, subModel(1));
    drawTree(root);
    EXPECT_TRUE(nearMatrix(scenetest::identity(), m_device->getMatrix(MT_MODEL_VIEW_PROJECTION_MATRIX), 0.f));
    releaseNodeTree(root);
}

TEST_F(SceneDrawTest, LoadModelViewMatricesLoadsTheFamilyButNotTheWorldMatrices)
{
    Reference<Program> program =
        testsupport::makeProgram("#version 330 core\nuniform mat4 ModelViewMatrix, WorldMatrix;\nin vec3 POSITION;\n"
                                 "void main() { gl_Position = ModelViewMatrix * WorldMatrix * vec4(POSITION, 1.0); }\n",
                                 "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n");
    ASSERT_TRUE(program != nullptr);
    m_device->setProgram(program);
    const Matrix4<float> modelView = scenetest::translation(1, 2, 3);
    // The call loads the model-view family that the program's uniform mask asks for. It leaves the
    // world matrix at identity even though the program declares it.
    loadModelViewMatrices(m_device, modelView, program->getStandardUniformMask());
    EXPECT_TRUE(nearMatrix(modelView, m_device->getMatrix(MT_MODEL_VIEW_MATRIX), 0.f));
    EXPECT_TRUE(nearMatrix(scenetest::identity(), m_device->getMatrix(MT_WORLD_MATRIX), 0.f));
    // The two-argument getMatrixMask equals the OR of the single masks.
    EXPECT_EQ(getMatrixMask(MT_MODEL_VIEW_MATRIX) | getMatrixMask(MT_WORLD_MATRIX),
              getMatrixMask(MT_MODEL_VIEW_MATRIX, MT_WORLD_MATRIX));
}

TEST_F(SceneDrawTest, ReleasingADrawnSceneReturnsTheLiveObjectCount)
{
    // The baseline includes objects the fixture already holds.
    const int before = Object::getNumObjects();
    {
        Reference<Scene> scene = new Scene();
        Reference<Node> root = greenTree({subModel(0), subModel(1)});
        NodeConnector::insertSibling(root, new Camera(60.f, 1.f, 10.f), true);
        scene->setRoot(root);
        scene->update(0.f);
        m_stateSet->reset();
        Matrix4<float> view;
        setIdentity(view);
        scene->draw(view, m_stateSet, 0);
        EXPECT_GT(Object::getNumObjects(), before);
    }
    // The device may still hold the last program it made current.
    m_device->resetDevice();
    EXPECT_EQ(before, Object::getNumObjects());
}
