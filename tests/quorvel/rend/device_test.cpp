/*
 * Checks Device, which caches render state and passes draws and state changes to OpenGL, against a
 * live context and the fixture's 32 × 32 offscreen target. Each test starts from a new Device
 * after resetDevice and resetStatistics, with the target bound and cleared to black. The tests
 * then draw or change state and check pixels, GL queries, the device's switch and draw counters,
 * the call names GLCallLog captured, and the fixture's log of failed assertions. Later sections
 * cover primitives, indexed draws, state caching, matrix upload, transform feedback, conditional
 * rendering, shared vertex arrays and framebuffer switching.
 */
#include "rend/device.h"
#include "rend/texture2d.h"

#include "glcalllog.h"
#include "glcontext.h"
#include "programsource.h"
#include "rendtestbuffers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using rendtest::buildVertexArray;
using rendtest::makeIndexBuffer;
using rendtest::makePositionBuffer;
using rendtest::makeVertexBuffer;
using testsupport::GLCallLog;
using testsupport::RGBA;

namespace
{
const RGBA BLACK = {0, 0, 0, 255};
const RGBA WHITE = {255, 255, 255, 255};

// Normalised device coordinate of the centre of pixel p of the 32-pixel target.
float centre(int p)
{
    // 32 pixels span [-1, 1], 1/16 each, so pixel 0's centre is -0.96875 and pixel 16's is
    // 0.03125.
    return (float(p) + 0.5f) / 16.0f - 1.0f;
}

class DeviceTest : public testsupport::GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        m_device = new Device();
        // The device starts from its default state, and counters such as getDrawCalls start from
        // zero for each test.
        m_device->resetDevice();
        m_device->resetStatistics();
        m_target.bind();
        // Every test begins with the black target bound for drawing.
        m_target.clear(0, 0, 0, 1);
    }
    void TearDown() override
    {
        // The device is released before the base fixture's teardown runs.
        m_device = nullptr;
        GLTest::TearDown();
    }

    static Reference<Program> whiteProgram()
    {
        // A minimal program: POSITION goes straight to clip space and every fragment is white.
        // Callers assert the result is not null.
        return testsupport::makeProgram(
            "#version 330 core\nin vec3 POSITION;\nvoid main() { gl_Position = vec4(POSITION, 1.0); }\n",
            "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n", "", "white");
    }

    Reference<Device> m_device;
};

// Pixel (x, y) as a position in the plane z = 0.
void pushPixel(std::vector<float>& v, int x, int y)
{
    v.push_back(centre(x));
    v.push_back(centre(y));
    v.push_back(0.0f);
}
}

TEST_F(DeviceTest, EachSupportedPrimitiveTypeDrawsItsPixels)
{
    struct Case
    {
        PrimitiveType type;
        std::vector<int> pixels;  // vertex positions as pixel pairs
        // A pixel the primitive must light and one it must leave black.
        int litX, litY;
        int darkX, darkY;
    };
    // The line strip (3,3)→(28,3)→(28,28) leaves (3,15) dark because it is open; the four-corner
    // loop lights it. In the adjacency cases only vertices 1–2, or triangle vertices 0, 2 and 4,
    // are drawn. The (31,31) entries and the outer line points only give adjacency.
    const Case cases[] = {
        {PT_POINTS, {5, 5}, 5, 5, 6, 6},
        {PT_LINES, {2, 10, 29, 10}, 15, 10, 15, 12},
        {PT_LINE_STRIP, {3, 3, 28, 3, 28, 28}, 28, 15, 3, 15},
        {PT_LINE_LOOP, {3, 3, 28, 3, 28, 28, 3, 28}, 3, 15, 15, 15},
        {PT_TRIANGLES, {0, 0, 31, 0, 0, 31}, 5, 5, 30, 30},
        {PT_TRIANGLE_STRIP, {16, 0, 31, 0, 16, 31, 31, 31}, 24, 16, 8, 16},
        {PT_TRIANGLE_FAN, {0, 16, 31, 16, 31, 31, 0, 31}, 16, 24, 16, 8},
        // Without a geometry stage the adjacent vertices are only skipped.
        {PT_LINES_ADJACENCY, {0, 0, 2, 20, 29, 20, 31, 31}, 15, 20, 1, 1},
        {PT_LINE_STRIP_ADJACENCY, {0, 0, 2, 20, 29, 20, 31, 31}, 15, 20, 1, 1},
        {PT_TRIANGLES_ADJACENCY, {0, 0, 31, 31, 31, 0, 31, 31, 0, 31, 31, 31}, 5, 5, 30, 30},
        {PT_TRIANGLE_STRIP_ADJACENCY, {0, 0, 31, 31, 31, 0, 31, 31, 0, 31, 31, 31}, 5, 5, 30, 30},
    };
    Reference<Program> program = whiteProgram();
    ASSERT_TRUE(program != nullptr);
    RasterizerState raster;
    setDefaultRasterizerState(raster);
    // Culling is off so winding order cannot hide any triangle.
    raster.cullEnabled = false;
    m_device->setRasterizerState(raster);
    for (const Case& c : cases)
    {
        std::vector<float> xyz;
        // Each (x, y) pair becomes one vertex at that pixel's centre.
        for (size_t i = 0; i + 1 < c.pixels.size(); i += 2)
            pushPixel(xyz, c.pixels[i], c.pixels[i + 1]);
        Reference<VertexBuffer> vb = makePositionBuffer(xyz);
        m_target.clear(0, 0, 0, 1);
        m_device->setProgram(program);
        m_device->setVertexBuffer(vb);
        // The vertex count is half the number of pixel coordinates.
        m_device->drawArrays(c.type, 0, int(c.pixels.size() / 2));
        EXPECT_EQ(WHITE, m_target.pixel(c.litX, c.litY)) << "primitive " << c.type;
        EXPECT_EQ(BLACK, m_target.pixel(c.darkX, c.darkY)) << "primitive " << c.type;
    }
    // One draw call is counted per case, 11 in all, and none of them logs anything.
    EXPECT_EQ(11, m_device->getDrawCalls());
    EXPECT_EQ("", logText());

    // The compatibility-only modes are refused by a core context, with a logged error.
    std::vector<float> quad;
    pushPixel(quad, 0, 0);
    pushPixel(quad, 31, 0);
    pushPixel(quad, 31, 31);
    pushPixel(quad, 0, 31);
    m_device->setVertexBuffer(makePositionBuffer(quad));
    const PrimitiveType legacy[] = {PT_QUADS, PT_QUAD_STRIP, PT_POLYGON};
    for (PrimitiveType type : legacy)
    {
        clearLog();
        m_device->drawArrays(type, 0, 4);
        // Each refused mode logs the failing call and GL_INVALID_ENUM. The centre pixel stays
        // black because nothing is drawn.
        EXPECT_TRUE(logContains("Device::drawArrays  +")) << type;
        EXPECT_TRUE(logContains(" : GL_INVALID_ENUM")) << type;
    }
    EXPECT_EQ(BLACK, m_target.pixel(16, 16));
}

TEST_F(DeviceTest, IndexedDrawStartsAtTheIndexOffset)
{
    std::vector<float> xyz;
    pushPixel(xyz, 0, 0);   // left half
    pushPixel(xyz, 15, 0);
    pushPixel(xyz, 0, 31);
    pushPixel(xyz, 16, 0);  // right half
    pushPixel(xyz, 31, 0);
    pushPixel(xyz, 31, 31);
    Reference<VertexBuffer> vb = makePositionBuffer(xyz);
    const unsigned int indices[6] = {0, 1, 2, 3, 4, 5};
    // 4-byte indices to match the unsigned int data.
    Reference<IndexBuffer> ib = makeIndexBuffer(4, indices, sizeof(indices));
    Reference<Program> program = whiteProgram();
    ASSERT_TRUE(program != nullptr);
    // The vertex array links the program's inputs to vb and the index buffer.
    Reference<VertexArrayObject> vao = buildVertexArray(program, vb, ib);

    m_device->setProgram(program);
    m_device->setVertexArrayObject(vao);
    EXPECT_EQ(GLenum(GL_UNSIGNED_INT), m_device->getIndexType());
    EXPECT_EQ(4, m_device->getIndexSize());
    // Three indices from offset 3 draw only the right triangle, vertices 3–5, so the left pixel is
    // still black.
    m_device->drawElements(PT_TRIANGLES, 3, 3);
    EXPECT_EQ(WHITE, m_target.pixel(28, 8));
    EXPECT_EQ(BLACK, m_target.pixel(4, 8));
    // Range 0–2 with three indices from offset 0 draws the left triangle.
    m_device->drawRangeElements(PT_TRIANGLES, 0, 2, 3, 0);
    EXPECT_EQ(WHITE, m_target.pixel(4, 8));
    // Six indices across two draws. The vertex array and the program each count one switch.
    EXPECT_EQ(6, m_device->getIndexCount());
    EXPECT_EQ(2, m_device->getDrawCalls());
    EXPECT_EQ(1, m_device->getVertexArrayObjectSwitches());
    EXPECT_EQ(1, m_device->getProgramSwitches());
    EXPECT_EQ("", logText());
}

TEST_F(DeviceTest, DrawBufferBlendMaskSwitchesExactlyTheChangedBuffers)
{
    GLCallLog calls;
    BlendState blend;
    setDefaultBlendState(blend);
    struct Step
    {
        int mask;
        std::vector<std::string> calls;
    };
    // Only changed bits send calls, in ascending buffer order. 0x1 → 0xa disables 0 and enables 1
    // and 3. 0xa → 0x6 enables 2 and disables 3. 0x6 → 0x0 disables 1 and 2.
    const Step steps[] = {
        {0x1, {"glEnablei"}},
        {0xa, {"glDisablei", "glEnablei", "glEnablei"}},
        {0xa, {}},
        {0x6, {"glEnablei", "glDisablei"}},
        {0x0, {"glDisablei", "glDisablei"}},
    };
    for (const Step& step : steps)
    {
        blend.drawBufferMask = step.mask;
        m_device->setBlendState(blend);
        EXPECT_EQ(step.calls, calls.take()) << step.mask;
        EXPECT_EQ(step.mask, m_device->getBlendState().drawBufferMask);
        // Buffer i's GL blend flag must match bit i of the mask.
        for (GLuint i = 0; i < 4; ++i)
            EXPECT_EQ((step.mask >> i) & 1, int(glIsEnabledi(GL_BLEND, i))) << step.mask << " buffer " << i;
    }
    EXPECT_EQ("", logText());
}

TEST_F(DeviceTest, RedundantStateChangesReachNoOpenGLCall)
{
    GLCallLog calls;
    BlendState blend;
    setPorterDuffBlendState(blend, 0);
    m_device->setBlendState(blend);
    std::vector<std::string> first = calls.take();
    // Porter-Duff mode 0 needs blending on buffer 0, the global blend enable, and one blend
    // function.
    EXPECT_EQ((std::vector<std::string>{"glEnablei", "glEnable", "glBlendFunc"}), first);
    m_device->setBlendState(blend);
    EXPECT_TRUE(calls.take().empty());

    blend.colorMask[3] = false;
    m_device->setBlendState(blend);
    EXPECT_EQ(std::vector<std::string>{"glColorMask"}, calls.take());

    blend.srcAlpha = BO_ONE;
    m_device->setBlendState(blend);
    // A different alpha factor makes the colour and alpha factors differ, so glBlendFuncSeparate
    // is sent.
    EXPECT_EQ(std::vector<std::string>{"glBlendFuncSeparate"}, calls.take());

    blend.equation = BM_MAX;
    m_device->setBlendState(blend);
    EXPECT_EQ(std::vector<std::string>{"glBlendEquation"}, calls.take());

    DepthStencilState depth;
    setDefaultDepthStencilState(depth);
    m_device->setDepthStencilState(depth);
    // After resetDevice the default depth-stencil state is already current, so nothing is sent.
    EXPECT_TRUE(calls.take().empty());
    depth.stencilTest = true;
    m_device->setDepthStencilState(depth);
    EXPECT_EQ(std::vector<std::string>{"glEnable"}, calls.take());
    depth.stencilMask = 0x0f;
    m_device->setDepthStencilState(depth);
    // Changing the stencil mask sends both glStencilMask and glStencilFunc.
    EXPECT_EQ((std::vector<std::string>{"glStencilMask", "glStencilFunc"}), calls.take());
    m_device->setDepthStencilState(depth);
    EXPECT_TRUE(calls.take().empty());
    depth.depthClamp = true;
    depth.depthNear = 1.0f;
    depth.depthFar = 0.0f;
    m_device->setDepthStencilState(depth);
    // Near 1 and far 0 go out in one glDepthRange call. The cache and the context then both report
    // near 0 and far 1.
    EXPECT_EQ((std::vector<std::string>{"glEnable", "glDepthRange"}), calls.take());
    EXPECT_EQ(0.0f, m_device->getDepthStencilState().depthNear);
    EXPECT_EQ(1.0f, m_device->getDepthStencilState().depthFar);
    GLfloat range[2] = {-1, -1};
    glGetFloatv(GL_DEPTH_RANGE, range);
    EXPECT_EQ(0.0f, range[0]);
    EXPECT_EQ(1.0f, range[1]);

    RasterizerState raster;
    setDefaultRasterizerState(raster);
    m_device->setRasterizerState(raster);
    EXPECT_TRUE(calls.take().empty());
    raster.lineWidth = 1.1f;
    raster.pointSize = 0.95f;
    m_device->setRasterizerState(raster);
    // These line width and point size values send no GL call.
    EXPECT_TRUE(calls.take().empty());
    raster.cullFace = FACE_FRONT;
    raster.clampReadColor = false;
    m_device->setRasterizerState(raster);
    // Cull face and read-colour clamping each send their own call; repeating the state sends none.
    EXPECT_EQ((std::vector<std::string>{"glCullFace", "glClampColor"}), calls.take());
    m_device->setRasterizerState(raster);
    EXPECT_TRUE(calls.take().empty());
    EXPECT_EQ("", logText());

    // The context agrees with the caches.
    GLint cullFace = 0;
    // These read the context directly, confirming the cached values were really applied.
    glGetIntegerv(GL_CULL_FACE_MODE, &cullFace);
    EXPECT_EQ(GL_FRONT, cullFace);
    EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
    EXPECT_TRUE(glIsEnabledi(GL_BLEND, 0));
    GLint stencilMask = 0;
    glGetIntegerv(GL_STENCIL_WRITEMASK, &stencilMask);
    EXPECT_EQ(0x0f, stencilMask);
}

TEST_F(DeviceTest, BlendingWithNoDrawBufferIsReportedOnce)
{
    BlendState blend;
    setDefaultBlendState(blend);
    blend.enabled = true;
    m_device->setBlendState(blend);
    std::vector<std::string> lines = logLines();
    ASSERT_EQ(3u, lines.size()) << logText();
    // Enabling blending with the default draw-buffer mask logs one three-line message, with \t0 as
    // its third line.
    EXPECT_EQ("DETTE SKAL ALDRI SKJE MED BlendState!!!", lines[0]);
    EXPECT_EQ("\t0", lines[2]);
    // Setting the same state again adds no lines.
    m_device->setBlendState(blend);
    EXPECT_EQ(3u, logLines().size());
}

TEST_F(DeviceTest, ResetReturnsToTheDefaultsAndKeepsTheFramebuffer)
{
    BlendState blend;
    setPorterDuffBlendState(blend, 9);
    m_device->setBlendState(blend);
    RasterizerState raster;
    setDefaultRasterizerState(raster);
    raster.cullEnabled = false;
    raster.scissorTest = true;
    m_device->setRasterizerState(raster);
    Reference<Program> program = whiteProgram();
    m_device->setProgram(program);
    Matrix4<float> m;
    setTranslation(m, Vector3<float>(1, 2, 3));
    m_device->setMatrix(MT_VIEW_MATRIX, m);

    // Reset turns off blending, scissor and rasterizer discard and turns culling back on. It also
    // unbinds and releases the program, dropping its count to the test's single reference, and
    // clears the view translation. The fixture's framebuffer stays bound.
    m_device->resetDevice();
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabledi(GL_BLEND, 0));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_FALSE(glIsEnabled(GL_RASTERIZER_DISCARD));
    EXPECT_TRUE(m_device->getProgram() == nullptr);
    EXPECT_EQ(1, program->getReferenceCount());
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(0, current);
    EXPECT_EQ(0.0f, m_device->getMatrix(MT_VIEW_MATRIX)(0, 3));
    GLint framebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    EXPECT_EQ(GLint(m_target.getFramebuffer()), framebuffer);
    GLint vao = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
    // A non-zero vertex array stays bound after reset, as a core context needs for drawing.
    EXPECT_NE(0, vao);
}

TEST_F(DeviceTest, ClearUsesTheFlagsAndRefusesUnknownBits)
{
    m_device->setClearColor(Vector4<float>(0.0f, 0.0f, 1.0f, 1.0f));
    // Bit 8 is outside the three clear flags, so the call is refused with an assertion and the
    // target stays black.
    m_device->clear(8);
    EXPECT_EQ(BLACK, m_target.pixel(3, 3));
    EXPECT_TRUE(logContains("\tclearMask < 8"));
    m_device->clear(CLEAR_COLOR | CLEAR_DEPTH);
    // Colour and depth together clear to the blue set above.
    EXPECT_EQ((RGBA{0, 0, 255, 255}), m_target.pixel(3, 3));
}

TEST_F(DeviceTest, BackbufferWithoutFramebufferChangesNothing)
{
    glViewport(1, 2, 3, 4);
    // With no framebuffer set, setBackbuffer leaves the viewport at (1, 2, 3, 4) and counts no
    // switch.
    m_device->setBackbuffer(640, 480);
    GLint viewport[4] = {0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(1, viewport[0]);
    EXPECT_EQ(4, viewport[3]);
    EXPECT_EQ(0, m_device->getFramebufferSwitches());
    // A null vertex array keeps a non-zero one bound and counts no switch.
    m_device->setVertexArrayObject(Reference<VertexArrayObject>());
    GLint vao = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
    EXPECT_NE(0, vao);
    EXPECT_EQ(0, m_device->getVertexArrayObjectSwitches());
    EXPECT_EQ("", logText());
}

TEST_F(DeviceTest, StandardMatricesArriveTransposedRight)
{
    Reference<Program> program = testsupport::makeProgram(
        "#version 330 core\n"
        "in vec3 POSITION;\n"
        "uniform mat4 ProjectionMatrix;\n"
        "uniform mat4 ModelViewMatrix;\n"
        "uniform mat3 NormalMatrix;\n"
        "out vec3 n;\n"
        "void main() { n = NormalMatrix * vec3(1.0, 0.0, 0.0);\n"
        "  gl_Position = ProjectionMatrix * ModelViewMatrix * vec4(POSITION, 1.0); }\n",
        "#version 330 core\nin vec3 n;\nout vec4 c;\nvoid main() { c = vec4(n * 0.5 + 0.5, 1.0); }\n", "", "mvp");
    ASSERT_TRUE(program != nullptr);
    // The program reports each standard matrix uniform it declares.
    EXPECT_TRUE(program->hasStandardUniform(MT_PROJECTION_MATRIX));
    EXPECT_TRUE(program->hasStandardUniform(MT_MODEL_VIEW_MATRIX));
    EXPECT_TRUE(program->hasStandardUniform(MT_NORMAL_MATRIX));

    Matrix4<float> projection;
    setPerspective(projection, 60.0f, 1.0f, 0.5f, 100.0f);
    m_device->setMatrix(MT_PROJECTION_MATRIX, projection);
    m_device->setProgram(program);  // uploads the projection

    Matrix4<float> modelView;
    setIdentity(modelView);
    setTranslation(modelView, Vector3<float>(0.4f, -0.3f, -2.0f));
    // The translation (0.4, -0.3, -2) puts the origin in front of the camera and away from the
    // centre.
    m_device->loadMatrix(MT_MODEL_VIEW_MATRIX, modelView, true);
    // Row-stored rotation about z by 90 degrees: x goes to y.
    Matrix3<float> normal;
    // These rows send (1,0,0) to (0,1,0), which the fragment shader turns into (0.5, 1, 0.5), i.e.
    // (128, 255, 128). Transposed, they would give (0,-1,0) and (128, 0, 128).
    const float rows[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
        normal.m[i] = rows[i];
    m_device->loadNormalMatrix(MT_NORMAL_MATRIX, normal, true);

    RasterizerState raster;
    setDefaultRasterizerState(raster);
    // A 3-pixel point, so the pixel computed below falls inside it.
    raster.pointSize = 3.0f;
    m_device->setRasterizerState(raster);
    m_device->setVertexBuffer(makePositionBuffer({0.0f, 0.0f, 0.0f}));
    m_device->drawArrays(PT_POINTS, 0, 1);

    // Where the maths puts the origin: clip = P * MV * (0, 0, 0, 1).
    float eye[4] = {0.4f, -0.3f, -2.0f, 1.0f};
    float clip[4] = {0, 0, 0, 0};
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            clip[r] += projection(r, k) * eye[k];
    // Pixel index is (ndc + 1) × 16, the inverse of centre().
    int px = int(std::floor((clip[0] / clip[3] + 1.0f) * 16.0f));
    int py = int(std::floor((clip[1] / clip[3] + 1.0f) * 16.0f));
    ASSERT_TRUE(px > 1 && px < 30 && py > 1 && py < 30) << px << "," << py;
    // The point must land off the centre pixel, which shows the translation reached the shader.
    EXPECT_NE(16, px);
    EXPECT_TRUE(testsupport::nearColor(RGBA{128, 255, 128, 255}, m_target.pixel(px, py))) << m_target.pixel(px, py);
    EXPECT_EQ(BLACK, m_target.pixel(16, 16));
    EXPECT_EQ("", logText());
}

TEST_F(DeviceTest, MatrixTheProgramLacksIsStoredNotUploaded)
{
    Reference<Program> program = whiteProgram();
    m_device->setProgram(program);
    Matrix4<float> world;
    setIdentity(world);
    setTranslation(world, Vector3<float>(5, 6, 7));
    m_device->loadMatrix(MT_WORLD_MATRIX, world, true);
    // The world matrix is stored even though the program has no uniform for it.
    EXPECT_EQ(6.0f, m_device->getMatrix(MT_WORLD_MATRIX)(1, 3));
    m_device->reloadMatrices(true);
    EXPECT_EQ("", logText());
    m_device->setMatrix(MT_NORMAL_MATRIX, world);
    // setMatrix accepts only types ordered before MT_NORMAL_MATRIX, so this call logs the
    // condition.
    EXPECT_TRUE(logContains("\ttype < MT_NORMAL_MATRIX"));
}

TEST_F(DeviceTest, MatrixInAUniformBlockIsLeftToTheBlock)
{
    // The block member's reflected location is its byte offset (0), which
    // must not be taken for a uniform location: tint may well sit at 0.
    Reference<Program> program = testsupport::makeProgram(
        "#version 330 core\nin vec3 POSITION;\n"
        "layout(std140) uniform Camera { mat4 ModelViewMatrix; mat4 ProjectionMatrix; };\n"
        "void main() { gl_Position = ProjectionMatrix * ModelViewMatrix * vec4(POSITION, 1.0); }\n",
        "#version 330 core\nuniform vec4 tint;\nout vec4 c;\nvoid main() { c = tint; }\n", "", "block");
    ASSERT_TRUE(program != nullptr);
    ASSERT_TRUE(program->hasStandardUniform(MT_MODEL_VIEW_MATRIX));
    m_device->setProgram(program);
    program->setUniform4f("tint", 0.25f, 0.5f, 0.75f, 1.0f);
    Matrix4<float> modelView;
    setIdentity(modelView);
    setTranslation(modelView, Vector3<float>(1, 2, 3));
    m_device->loadMatrix(MT_MODEL_VIEW_MATRIX, modelView, true);
    m_device->setMatrix(MT_PROJECTION_MATRIX, modelView);
    m_device->setProgram(program);
    m_device->reloadMatrices(true);

    // The block's matrix is still stored on the device.
    EXPECT_EQ(2.0f, m_device->getMatrix(MT_MODEL_VIEW_MATRIX)(1, 3));
    float tint[4] = {0, 0, 0, 0};
    glGetUniformfv(program->getID(), program->getUniformLocation("tint"), tint);
    // tint survives both loads and reloadMatrices, so nothing was written to the uniform at the
    // block member's reflected location.
    EXPECT_EQ(0.25f, tint[0]);
    EXPECT_EQ(1.0f, tint[3]);
    EXPECT_EQ("", logText());
}

TEST_F(DeviceTest, TransformFeedbackCapturesTheVertexStream)
{
    const char* varyings[] = {"captured"};
    Reference<Program> program = new Program();
    program->setName("feedback");
    program->setVertexShader(testsupport::makeShader(
        SHADER_VERTEX, "#version 330 core\nin vec3 POSITION;\nout vec3 captured;\n"
                       "void main() { captured = POSITION * 2.0 + 1.0; gl_Position = vec4(POSITION, 1.0); }\n"));
    // The program is compiled with "captured" as its only interleaved feedback varying.
    ASSERT_TRUE(program->compile(1, varyings, VBM_INTERLEAVED_ATTRIBS)) << logText();

    Reference<VertexBuffer> source = makePositionBuffer({1, 2, 3, 4, 5, 6, -1, -2, -3});
    Reference<VertexBuffer> capture = new VertexBuffer();
    capture->setStride(12);
    capture->addAttribute(VS_POSITION, 0, 3);
    capture->create();
    capture->bind();
    capture->bufferData(4096, nullptr, BU_STREAM_COPY);
    capture->unbind();
    Reference<Query> query = new Query(Query::QT_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN);
    query->create();

    // With rasterizer discard on, vertices are captured and no pixels are drawn.
    m_device->setRasterizerDiscard(true);
    m_device->setProgram(program);
    m_device->setVertexBuffer(source);
    // Buffer size 4096 with offset 1024 binds bytes 1024–4095, a range of 3072 bytes.
    m_device->beginTransformFeedback(query, capture, 4096, 1024, PT_POINTS, VBM_INTERLEAVED_ATTRIBS);
    EXPECT_TRUE(m_device->isTransformFeedbackActive());
    // Two references: the test's, plus the device's while feedback is active.
    EXPECT_EQ(2, capture->getReferenceCount());
    GLint64 start = -1, size = -1;
    glGetInteger64i_v(GL_TRANSFORM_FEEDBACK_BUFFER_START, 0, &start);
    glGetInteger64i_v(GL_TRANSFORM_FEEDBACK_BUFFER_SIZE, 0, &size);
    EXPECT_EQ(1024, start);
    EXPECT_EQ(3072, size);
    m_device->drawArrays(PT_POINTS, 0, 3);
    m_device->endTransformFeedback(query);
    m_device->setRasterizerDiscard(false);
    EXPECT_FALSE(m_device->isTransformFeedbackActive());
    EXPECT_EQ(1, capture->getReferenceCount());
    // The query counts three points written.
    EXPECT_EQ(3u, query->getResult());

    float captured[9] = {0};
    capture->bind();
    capture->getBufferSubData(1024, sizeof(captured), captured);
    capture->unbind();
    // POSITION × 2 + 1 turns (1,2,3) into (3,5,7), and so on; the values are read from offset
    // 1024.
    const float expected[9] = {3, 5, 7, 9, 11, 13, -1, -3, -5};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(expected[i], captured[i]) << i;
    EXPECT_EQ("", logText());
}

TEST_F(DeviceTest, TransformFeedbackNeedsAPrimitivesQuery)
{
    Reference<Query> samples = new Query(Query::QT_SAMPLES_PASSED);
    samples->create();
    Reference<VertexBuffer> capture = makePositionBuffer({0, 0, 0});
    // A samples-passed query is not a primitives query, so begin logs the type condition.
    m_device->beginTransformFeedback(samples, capture, 12, PT_POINTS, VBM_INTERLEAVED_ATTRIBS);
    EXPECT_TRUE(logContains("\tquery->getType() == Query::QT_PRIMITIVES_GENERATED || "
                            "query->getType() == Query::QT_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN"))
        << logText();
    m_device->endTransformFeedback(samples);
}

TEST_F(DeviceTest, ConditionalRenderSkipsADrawWhoseQuerySawNothing)
{
    Reference<Program> program = whiteProgram();
    ASSERT_TRUE(program != nullptr);
    // offscreen lies wholly beyond clip coordinate 1 and yields no samples; full covers the whole
    // target.
    std::vector<float> offscreen = {2, 2, 0, 3, 2, 0, 2, 3, 0};
    std::vector<float> full = {-1, -1, 0, 3, -1, 0, -1, 3, 0};
    Reference<VertexBuffer> hidden = makePositionBuffer(offscreen);
    Reference<VertexBuffer> visible = makePositionBuffer(full);
    Reference<Query> occlusion = new Query(Query::QT_SAMPLES_PASSED);
    occlusion->create();

    m_device->setProgram(program);
    m_device->setVertexBuffer(hidden);
    occlusion->begin();
    m_device->drawArrays(PT_TRIANGLES, 0, 3);
    occlusion->end();
    // The query saw no samples, so the visible triangle is skipped.
    m_device->beginConditionalRendering(occlusion, CRT_QUERY_WAIT);
    m_device->setVertexBuffer(visible);
    m_device->drawArrays(PT_TRIANGLES, 0, 3);
    m_device->endConditionalRendering();
    EXPECT_EQ(BLACK, m_target.pixel(8, 8));

    occlusion->begin();
    m_device->drawArrays(PT_TRIANGLES, 0, 3);
    occlusion->end();
    // The target is cleared after the query draw, so white here can only come from the conditional
    // draw.
    m_target.clear(0, 0, 0, 1);
    m_device->beginConditionalRendering(occlusion, CRT_QUERY_WAIT);
    m_device->drawArrays(PT_TRIANGLES, 0, 3);
    m_device->endConditionalRendering();
    EXPECT_EQ(WHITE, m_target.pixel(8, 8));
    EXPECT_EQ("", logText());

    Reference<Query> primitives = new Query(Query::QT_PRIMITIVES_GENERATED);
    primitives->create();
    // Only sample queries may drive conditional rendering; a primitives query logs the condition.
    m_device->beginConditionalRendering(primitives, CRT_QUERY_WAIT);
    m_device->endConditionalRendering();
    EXPECT_TRUE(logContains(
        "\tquery->getType() == Query::QT_SAMPLES_PASSED || query->getType() == Query::QT_ANY_SAMPLES_PASSED"));
}

TEST_F(DeviceTest, ProgramsSharingAVertexArrayBothDrawRightAcrossFrames)
{
    // Left half quad with a colour; program B moves it to the right half and
    // swaps the colour channels.
    struct Vertex
    {
        float position[3];
        float color[3];
    };
    const Vertex quad[4] = {
        {{-1, -1, 0}, {1, 0.5f, 0}}, {{0, -1, 0}, {1, 0.5f, 0}}, {{-1, 1, 0}, {1, 0.5f, 0}}, {{0, 1, 0}, {1, 0.5f, 0}}};
    Reference<VertexBuffer> vb =
        makeVertexBuffer(24, {{VS_POSITION, 0, 3, VAT_FLOAT}, {VS_COLOR, 12, 3, VAT_FLOAT}}, quad, sizeof(quad));
    const char* fragment = "#version 330 core\nin vec3 color;\nout vec4 c;\nvoid main() { c = vec4(color, 1.0); }\n";
    Reference<Program> a = testsupport::makeProgram(
        "#version 330 core\nin vec3 POSITION;\nin vec3 COLOR;\nout vec3 color;\n"
        "void main() { color = COLOR; gl_Position = vec4(POSITION, 1.0); }\n",
        fragment, "", "a");
    // b declares COLOR before POSITION, so its attribute locations may differ from those of a,
    // whose layout built the vertex array.
    Reference<Program> b = testsupport::makeProgram(
        "#version 330 core\nin vec3 COLOR;\nin vec3 POSITION;\nout vec3 color;\n"
        "void main() { color = COLOR.bgr; gl_Position = vec4(POSITION + vec3(1.0, 0.0, 0.0), 1.0); }\n",
        fragment, "", "b");
    ASSERT_TRUE(a != nullptr && b != nullptr);
    Reference<VertexArrayObject> vao = buildVertexArray(a, vb);

    // Each frame repeats after resetDevice, checking that the one shared vertex array still feeds
    // both programs correctly.
    for (int frame = 0; frame < 3; ++frame)
    {
        m_device->resetDevice();
        m_target.clear(0, 0, 0, 1);
        m_device->setVertexArrayObject(vao);
        m_device->setProgram(a);
        m_device->drawArrays(PT_TRIANGLE_STRIP, 0, 4);
        m_device->setProgram(b);
        m_device->drawArrays(PT_TRIANGLE_STRIP, 0, 4);
        // a draws (1, 0.5, 0) on the left; b shifts x by +1 and swaps the colour to (0, 0.5, 1) on
        // the right.
        EXPECT_TRUE(testsupport::nearColor(RGBA{255, 128, 0, 255}, m_target.pixel(8, 16)))
            << "frame " << frame << " " << m_target.pixel(8, 16);
        EXPECT_TRUE(testsupport::nearColor(RGBA{0, 128, 255, 255}, m_target.pixel(24, 16)))
            << "frame " << frame << " " << m_target.pixel(24, 16);
    }
    EXPECT_EQ("", logText());
}

TEST_F(DeviceTest, VertexBufferOnTheDefaultArraySwitchesOffArraysItNoLongerFeeds)
{
    struct Vertex
    {
        float position[3];
        float color[3];
    };
    const Vertex tri[3] = {{{-1, -1, 0}, {0, 1, 0}}, {{3, -1, 0}, {0, 1, 0}}, {{-1, 3, 0}, {0, 1, 0}}};
    Reference<VertexBuffer> coloured =
        makeVertexBuffer(24, {{VS_POSITION, 0, 3, VAT_FLOAT}, {VS_COLOR, 12, 3, VAT_FLOAT}}, tri, sizeof(tri));
    Reference<Program> program = testsupport::makeProgram(
        "#version 330 core\nin vec3 POSITION;\nin vec3 COLOR;\nout vec3 color;\n"
        "void main() { color = COLOR; gl_Position = vec4(POSITION, 1.0); }\n",
        "#version 330 core\nin vec3 color;\nout vec4 c;\nvoid main() { c = vec4(color, 1.0); }\n");
    ASSERT_TRUE(program != nullptr);
    m_device->setProgram(program);
    m_device->setVertexBuffer(coloured);
    m_device->drawArrays(PT_TRIANGLES, 0, 3);
    EXPECT_EQ((RGBA{0, 255, 0, 255}), m_target.pixel(8, 8));

    // A buffer without colour: the colour input reads its constant value again.
    m_device->setVertexBuffer(makePositionBuffer({-1, -1, 0, 3, -1, 0, -1, 3, 0}));
    // The colour array is no longer fed, so the colour input reads this constant, blue.
    glVertexAttrib3f(GLuint(program->getAttribute(VS_COLOR).location), 0.0f, 0.0f, 1.0f);
    m_device->drawArrays(PT_TRIANGLES, 0, 3);
    EXPECT_EQ((RGBA{0, 0, 255, 255}), m_target.pixel(8, 8));
    // Two buffers set give two switches.
    EXPECT_EQ(2, m_device->getVertexBufferSwitches());
    EXPECT_EQ("", logText());
}

TEST_F(DeviceTest, ReturningToTheWindowWhileTheOffscreenTargetIsReadLogsNoError)
{
    // The fixture's target, bound for reading, has no back buffer.
    Reference<Texture2D> color = new Texture2D();
    ASSERT_TRUE(color->create(8, 8, PF_RGBA_8888));
    Reference<Framebuffer> framebuffer = new Framebuffer();
    framebuffer->addAttachment(AT_COLOR0, Reference<Texture>(color.get()), 0, 0);
    ASSERT_TRUE(framebuffer->create());
    m_target.bind();
    clearLog();
    m_device->setFramebuffer(framebuffer);
    // Returning to the window while the target is bound for reading logs no GL error, and the read
    // binding stays on the target.
    m_device->setBackbuffer(32, 24);
    EXPECT_EQ("", logText());
    GLint read = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    EXPECT_EQ(GLint(m_target.getFramebuffer()), read);
}

TEST_F(DeviceTest, FramebufferSetsTheViewportAndBackbufferReturnsToTheWindow)
{
    Reference<Texture2D> color = new Texture2D();
    ASSERT_TRUE(color->create(16, 8, PF_RGBA_8888));
    Reference<Framebuffer> framebuffer = new Framebuffer();
    framebuffer->addAttachment(AT_COLOR0, Reference<Texture>(color.get()), 0, 0);
    ASSERT_TRUE(framebuffer->create());
    clearLog();

    m_device->setFramebuffer(framebuffer);
    GLint viewport[4] = {0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The viewport follows the 16 × 8 colour attachment.
    EXPECT_EQ(16, viewport[2]);
    EXPECT_EQ(8, viewport[3]);
    GLint bound = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(GLint(framebuffer->getID()), bound);
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    m_device->clearColorBuffer(0, green);
    unsigned char texel[4] = {0};
    // Reads straight from the attachment to confirm the clear reached it.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer->getID());
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    EXPECT_EQ(255, texel[1]);
    EXPECT_EQ(1, m_device->getFramebufferSwitches());

    // The device holds the framebuffer while it is current.
    EXPECT_EQ(2, framebuffer->getReferenceCount());
    // Returning to the window drops the device's reference, binds framebuffer 0 and sets a 32 × 24
    // viewport. That counts as the second switch.
    m_device->setBackbuffer(32, 24);
    EXPECT_TRUE(m_device->getFramebuffer() == nullptr);
    EXPECT_EQ(1, framebuffer->getReferenceCount());
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(0, bound);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(32, viewport[2]);
    EXPECT_EQ(24, viewport[3]);
    EXPECT_EQ(2, m_device->getFramebufferSwitches());
    EXPECT_EQ("", logText());

    // Clearing one colour buffer needs a framebuffer.
    m_device->clearColorBuffer(0, green);
    EXPECT_TRUE(logContains("\tm_framebuffer != 0"));
}

TEST_F(DeviceTest, DriverFlagFollowsTheVendorString)
{
    const char* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    ASSERT_TRUE(vendor != nullptr);
    // isAMDDriver must be true exactly when the vendor string lacks the one vendor name searched
    // for.
    EXPECT_EQ(std::string(vendor).find("NVIDIA") == std::string::npos, isAMDDriver());
    // Culling is on from the start, as the cached rasterizer state says.
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
}
