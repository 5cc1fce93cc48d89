/*
 * These tests check the multi-pass engine base on a real GL context through the smallest subclass,
 * which draws one pass from sampler set 0 into its destination. Every initiated engine shares one
 * fullscreen-quad vertex buffer, counted by reference. The buffer is deleted when the last engine
 * terminates or is destroyed, in either order, or at once by releaseSharedQuad, and the next
 * initiate makes a new one. Failed initiates log the missing piece by name and leave no vertex
 * array or quad behind. A pass draws only when it has a sampler set, and then covers every pixel
 * of its target.
 */
#include "postfixture.h"

#include "multipassengine.h"
#include "programsource.h"

#include "core/logger.h"

#include <gtest/gtest.h>

using namespace posttest;

namespace
{
// Positions run from 0 to 1 on the unit square; they are doubled and shifted to clip space from -1
// to 1, and passed on unchanged as texture coordinates.
const char* QUAD_VERTEX = R"(#version 330 core
layout(location = 0) in vec2 POSITION;
out vec2 uv;
void main()
{
    uv = POSITION;
    gl_Position = vec4(POSITION * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The output is the sampled texel plus the color uniform, so a uniform value shows up as a plain
// offset.
const char* COPY_FRAGMENT = R"(#version 330 core
uniform sampler2D tex;
uniform vec4 color;
in vec2 uv;
out vec4 fragColor;
void main()
{
    fragColor = texture(tex, uv) + color;
}
)";

// The smallest engine: one pass from set 0 into the destination.
class OnePassEngine : public MultiPassEngine
{
public:
    // needsTemp tells initiateWithProgram whether a temp framebuffer is required, or must be
    // absent.
    OnePassEngine(const Reference<Program>& program, bool needsTemp) : m_program(program), m_needsTemp(needsTemp) {}
    bool initiate(const Reference<Framebuffer>& temp, const Reference<Framebuffer>& dest) override
    {
        // test/copy is the program name that goes into the failure log.
        return initiateWithProgram("OnePassEngine", m_program, "test/copy", m_needsTemp, temp, dest);
    }
    void apply(Reference<Device>& device, std::vector<Reference<SamplerSet>>& samplerSets, int) override
    {
        Reference<SamplerSet> set = samplerSetAt(samplerSets, 0);
        // With no sampler set, or after a failed initiate, beginPass returns false and the uniform
        // is never touched.
        if (!beginPass(device, m_dest, m_program, set))
            return;
        // The uniform is set after beginPass, once the program is in use; the 0.25 blue is what
        // the pass test finds in every pixel.
        m_program->setUniform4f("color", 0.0f, 0.0f, 0.25f, 0.0f);
        finishPass(device, set);
    }
    // Streaming is a no-op that always succeeds, since these tests never save or load.
    bool readFromStream(std::istream&) override { return true; }
    bool writeToStream(std::ostream&) override { return true; }

private:
    Reference<Program> m_program;
    bool m_needsTemp;
};

class MultiPassEngineTest : public PostTest
{
protected:
    void SetUp() override
    {
        PostTest::SetUp();
        if (HasFatalFailure())
            return;
        // The program is registered under the same test/copy name that the engine reports.
        m_program = testsupport::makeProgram(QUAD_VERTEX, COPY_FRAGMENT, "", "test/copy");
        ASSERT_TRUE(m_program != nullptr) << logText();
        // Temp and destination are 8 x 8 half-float targets, small enough to compare every pixel.
        m_temp = makeTarget(makeTexture(8, 8, PF_RGBA_FP16, nullptr, false));
        m_dest = makeTarget(makeTexture(8, 8, PF_RGBA_FP16, nullptr, false));
        ASSERT_TRUE(m_temp != nullptr && m_dest != nullptr);
    }
    void TearDown() override
    {
        // The fixture's GL references are dropped before the base class's teardown runs.
        m_program = nullptr;
        m_temp = nullptr;
        m_dest = nullptr;
        PostTest::TearDown();
    }

    Reference<Program> m_program;
    Reference<Framebuffer> m_temp;
    Reference<Framebuffer> m_dest;
};
}

TEST_F(MultiPassEngineTest, EnginesShareOneQuadUntilTheLastTerminates)
{
    // No quad exists before the first engine initiates.
    ASSERT_EQ(nullptr, MultiPassEngine::getSharedQuad());
    Reference<OnePassEngine> first(new OnePassEngine(m_program, true));
    Reference<OnePassEngine> second(new OnePassEngine(m_program, true));
    ASSERT_TRUE(first->initiate(m_temp, m_dest));
    VertexBuffer* quad = MultiPassEngine::getSharedQuad();
    ASSERT_NE(nullptr, quad);
    GLuint buffer = quad->getID();
    ASSERT_TRUE(second->initiate(m_temp, m_dest));
    EXPECT_EQ(quad, MultiPassEngine::getSharedQuad());
    EXPECT_EQ(buffer, MultiPassEngine::getSharedQuad()->getID());
    // The count is three while two engines are initiated; quad is a raw pointer, so the test
    // itself adds nothing to it.
    EXPECT_EQ(3, quad->getReferenceCount());

    // The quad: 32 bytes, four corners of the unit square in strip order.
    EXPECT_EQ(8, quad->getStride());
    ASSERT_EQ(1, quad->getAttributeCount());
    EXPECT_EQ(VS_POSITION, quad->getAttributes()[0].semantic);
    EXPECT_EQ(2, quad->getAttributes()[0].components);
    float vertices[8] = {};
    quad->bind();
    GLint size = 0;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    EXPECT_TRUE(quad->getBufferSubData(0, sizeof(vertices), vertices));
    quad->unbind();
    EXPECT_EQ(32, size);
    // The corners (1,1), (0,1), (1,0) and (0,0) in this order draw the square as a two-triangle
    // strip.
    const float expected[8] = {1, 1, 0, 1, 1, 0, 0, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(expected[i], vertices[i]);

    first->terminate();
    EXPECT_EQ(quad, MultiPassEngine::getSharedQuad());
    // After the first engine terminates, the buffer lives on because the second engine still holds
    // it.
    EXPECT_TRUE(glIsBuffer(buffer));
    second->terminate();
    EXPECT_EQ(nullptr, MultiPassEngine::getSharedQuad());
    EXPECT_FALSE(glIsBuffer(buffer));
    // Terminate also clears the engine's destination and vertex array.
    EXPECT_TRUE(second->getDest() == nullptr);
    EXPECT_TRUE(second->getVertexArrayObject() == nullptr);

    // A new engine makes a fresh one.
    ASSERT_TRUE(first->initiate(m_temp, m_dest));
    ASSERT_NE(nullptr, MultiPassEngine::getSharedQuad());
    EXPECT_TRUE(glIsBuffer(MultiPassEngine::getSharedQuad()->getID()));
    first->terminate();
    EXPECT_EQ(nullptr, MultiPassEngine::getSharedQuad());
}

TEST_F(MultiPassEngineTest, QuadGoesWithTheLastEngineWhateverTheOrder)
{
    // Engines destroyed without terminate, in both orders.
    for (int order = 0; order < 2; ++order)
    {
        Reference<OnePassEngine> a(new OnePassEngine(m_program, true));
        // b is a single-pass engine, so it is given no temp framebuffer.
        Reference<OnePassEngine> b(new OnePassEngine(m_program, false));
        ASSERT_TRUE(a->initiate(m_temp, m_dest));
        ASSERT_TRUE(b->initiate(Reference<Framebuffer>(), m_dest));
        GLuint buffer = MultiPassEngine::getSharedQuad()->getID();
        // Order 0 drops a first and order 1 drops b first, so whichever engine goes first, the
        // buffer survives.
        if (order == 0)
            a = nullptr;
        else
            b = nullptr;
        EXPECT_TRUE(glIsBuffer(buffer)) << "order " << order;
        a = nullptr;
        b = nullptr;
        // The shared quad is gone once the last engine is destroyed without terminate.
        EXPECT_EQ(nullptr, MultiPassEngine::getSharedQuad()) << "order " << order;
        EXPECT_FALSE(glIsBuffer(buffer)) << "order " << order;
    }
}

TEST_F(MultiPassEngineTest, ExplicitReleaseAtShutdownDeletesTheQuadWhileEnginesLive)
{
    Reference<OnePassEngine> engine(new OnePassEngine(m_program, true));
    ASSERT_TRUE(engine->initiate(m_temp, m_dest));
    GLuint buffer = MultiPassEngine::getSharedQuad()->getID();
    // releaseSharedQuad deletes the buffer while an engine still refers to it.
    MultiPassEngine::releaseSharedQuad();
    EXPECT_EQ(nullptr, MultiPassEngine::getSharedQuad());
    EXPECT_FALSE(glIsBuffer(buffer));
    // Any pending GL errors are drained and counted, and zero are expected.
    EXPECT_EQ(0, testsupport::drainGLErrors());
    // Releasing twice, and the engine going afterwards, are harmless.
    MultiPassEngine::releaseSharedQuad();
    // Dropping the engine after the release must not delete the buffer again.
    engine = nullptr;
    EXPECT_EQ(0, testsupport::drainGLErrors());

    Reference<OnePassEngine> next(new OnePassEngine(m_program, true));
    // A new engine after the release makes a new quad with a non-zero buffer ID.
    ASSERT_TRUE(next->initiate(m_temp, m_dest));
    ASSERT_NE(nullptr, MultiPassEngine::getSharedQuad());
    EXPECT_NE(0u, MultiPassEngine::getSharedQuad()->getID());
}

TEST_F(MultiPassEngineTest, MissingPiecesFailInitiateWithTheirName)
{
    struct Case
    {
        const char* what;
        bool program;
        bool needsTemp;
        bool temp;
        bool dest;
        const char* logged;
    };
    // Each case removes one piece; the last one gives a temp framebuffer to an engine built with
    // needsTemp false.
    const Case cases[] = {
        {"no program", false, true, true, true, "OnePassEngine::initiate(): missing program \"test/copy\""},
        {"no temp", true, true, false, true, "OnePassEngine::initiate(): missing temp framebuffer"},
        {"no dest", true, true, true, false, "OnePassEngine::initiate(): missing dest framebuffer"},
        {"single pass given a temp", true, false, true, true, "takes no temp framebuffer"},
    };
    for (const Case& c : cases)
    {
        clearLog();
        // The engine is rebuilt for each case, so no earlier success can leave a vertex array or
        // quad behind.
        Reference<OnePassEngine> engine(
            new OnePassEngine(c.program ? m_program : Reference<Program>(), c.needsTemp));
        EXPECT_FALSE(engine->initiate(c.temp ? m_temp : Reference<Framebuffer>(),
                                      c.dest ? m_dest : Reference<Framebuffer>()))
            << c.what;
        EXPECT_TRUE(logContains(c.logged)) << c.what << "\n" << logText();
        // The vertex array builder was never asked to work without a program.
        EXPECT_FALSE(logContains("m_program != 0")) << c.what;
        EXPECT_TRUE(engine->getVertexArrayObject() == nullptr) << c.what;
        // A failed initiate leaves no shared quad, since none of these engines ever succeeds.
        EXPECT_EQ(nullptr, MultiPassEngine::getSharedQuad()) << c.what;
        // Applying a failed engine draws nothing and does not crash.
        std::vector<Reference<SamplerSet>> sets;
        // Applying the failed engine checks that the pass gives up quietly.
        engine->apply(m_device, sets, 1);
    }
}

TEST_F(MultiPassEngineTest, BaseInitiateReportsANullDest)
{
    Reference<OnePassEngine> engine(new OnePassEngine(m_program, true));
    // Calling the base initiate directly bypasses OnePassEngine's own checks; a null dest fails
    // with that condition logged.
    EXPECT_FALSE(engine->MultiPassEngine::initiate(m_temp, Reference<Framebuffer>()));
    EXPECT_TRUE(logContains("dest != 0")) << logText();
    clearLog();
    // The base accepts a null temp, so only the destination is required at this level.
    EXPECT_TRUE(engine->MultiPassEngine::initiate(Reference<Framebuffer>(), m_dest));
    EXPECT_FALSE(logContains("dest != 0"));
}

TEST_F(MultiPassEngineTest, APassCoversTheWholeTargetAndNeedsItsSamplerSet)
{
    // Red is x / 8 and green is y / 8, so each pixel's colour names its position.
    FloatImage source(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            source.at(x, y)[0] = float(x) / 8.0f;
            source.at(x, y)[1] = float(y) / 8.0f;
            source.at(x, y)[3] = 1.0f;
        }
    Reference<Texture> texture = makeImageTexture(source, false);
    Reference<OnePassEngine> engine(new OnePassEngine(m_program, true));
    ASSERT_TRUE(engine->initiate(m_temp, m_dest));

    // Without a sampler set nothing is drawn: the cleared target stays.
    m_device->setFramebuffer(m_dest);
    // The target is cleared to white first, so a skipped pass leaves blue at 1.
    m_device->setClearColor(Vector4<float>(1.0f, 1.0f, 1.0f, 1.0f));
    m_device->clear(CLEAR_COLOR);
    std::vector<Reference<SamplerSet>> none;
    engine->apply(m_device, none, 1);
    FloatImage untouched = readColor(m_dest);
    EXPECT_FLOAT_EQ(1.0f, untouched.at(3, 3)[2]);

    std::vector<Reference<SamplerSet>> sets = {makeSamplerSet(m_program, {{"tex", texture}})};
    engine->apply(m_device, sets, 1);
    FloatImage result = readColor(m_dest);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            // Each pixel's uv lands at (x + 0.5) / 8, the centre of texel x, so the copy returns x
            // / 8.
            EXPECT_NEAR(float(x) / 8.0f, result.at(x, y)[0], 1e-3f) << x << "," << y;
            EXPECT_NEAR(float(y) / 8.0f, result.at(x, y)[1], 1e-3f) << x << "," << y;
            // Blue is the 0.25 from the color uniform; the source image sets no blue of its own.
            EXPECT_NEAR(0.25f, result.at(x, y)[2], 1e-3f) << x << "," << y;
        }
    // The pass leaves no vertex array of its own bound.
    GLint bound = 0;
    // The binding is read after the pass, so the engine's own vertex array must not still be
    // bound.
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &bound);
    EXPECT_NE(GLint(engine->getVertexArrayObject()->getID()), bound);
    EXPECT_EQ(0, testsupport::drainGLErrors());
}
