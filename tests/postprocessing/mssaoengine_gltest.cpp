// The multi-resolution ambient occlusion engine on a real context: its
// levels, its history, and what it refuses to start without.

#include "postfixture.h"

#include "mssaoengine.h"

#include "rend/framebufferregistry.h"
#include "rend/programregistry.h"
#include "rend/textureregistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using posttest::FloatImage;

class MSSAOEngineTest : public posttest::PostTest
{
protected:
    static constexpr int WIDTH = 160;
    static constexpr int HEIGHT = 100;

    // Every test starts from this state: the five MSSAO programs loaded and a 160 x 100 screen
    // registered under the names the engine looks up. A test that needs another size, or a missing
    // piece, removes the registered entries first.
    void SetUp() override
    {
        PostTest::SetUp();
        // If the base fixture has already failed fatally, stop here so that the program loads add
        // no failures of their own.
        if (HasFatalFailure())
            return;
        // An ASSERT inside SetUp returns from SetUp at the first program that fails to load, so
        // registerScreen does not run; the failure message carries the program name and the log.
        for (const char* name : {"post/mssao_downsample", "post/mssao_first", "post/mssao", "post/mssao_last",
                                 "post/mssao_blur"})
            ASSERT_TRUE(loadProgram(name) != nullptr) << name << "\n" << logText();
        // The screen is registered last, after every program has loaded.
        registerScreen(WIDTH, HEIGHT);
    }

    // A G-buffer normal-depth of one flat surface: the normal (x, 0, z) at depth everywhere.
    static FloatImage flatNormalDepth(int width, int height, float x, float z, float depth)
    {
        // Only channels 0, 2 and 3 are written, so channel 1 keeps whatever FloatImage starts
        // with.
        FloatImage normalDepth(width, height);
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
            {
                float* p = normalDepth.at(column, row);
                p[0] = x;
                p[2] = z;
                p[3] = depth;
            }
        return normalDepth;
    }

    // The G-buffer's normal-depth, the lit picture and the engine's destination.
    void registerScreen(int width, int height)
    {
        // The G-buffer is a wall facing +z at depth 0.9, and backbuffer_depth holds the same 0.9
        // everywhere.
        TextureRegistry::add("normal_depth",
                             posttest::makeImageTexture(flatNormalDepth(width, height, 0.0f, 1.0f, 0.9f), false));
        TextureRegistry::add("backbuffer_depth",
                             posttest::makeDepthTexture(width, height, std::vector<float>(size_t(width) * height, 0.9f)));
        // The lit picture is an unfilled image of the screen's size.
        TextureRegistry::add("light_accumulation", posttest::makeImageTexture(FloatImage(width, height), false));
        // The destination texture is registered under ssao_buffer twice: once as a texture and
        // once wrapped in a framebuffer, so either kind of lookup finds it.
        Reference<Texture> ssao = posttest::makeTexture(width, height, PF_RGBA_FP16, nullptr, false);
        TextureRegistry::add("ssao_buffer", ssao);
        FramebufferRegistry::add("ssao_buffer", posttest::makeTarget(ssao));
    }

    bool initiate(Reference<MSSAOEngine>& engine)
    {
        // The engine is stored in the caller's reference before initiate runs, so a test can still
        // call terminate on it after a failed initiate.
        engine = new MSSAOEngine();
        Reference<Framebuffer>& dest = FramebufferRegistry::get("ssao_buffer");
        // The same framebuffer is passed as both temp and dest.
        return engine->initiate(dest, dest);
    }

    // One frame with the camera standing still.
    void applyStill(Reference<MSSAOEngine>& engine)
    {
        Matrix4<float> identity;
        setIdentity(identity);
        // Passing identity for all three matrices means the camera has not moved since the last
        // frame.
        engine->setMatrices(identity, identity, identity);
        std::vector<Reference<SamplerSet>> none;
        engine->apply(m_device, none, 1);
        // Unbinding the framebuffer afterwards means later reads and passes do not start on the
        // engine's last target.
        m_device->setFramebuffer(Reference<Framebuffer>());
    }

    FloatImage readAttachment(const Reference<Framebuffer>& framebuffer, int attachment)
    {
        // The image takes the framebuffer's own size, so levels and history can be read with this
        // as well.
        FloatImage image(framebuffer->getWidth(), framebuffer->getHeight());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer->getID());
        glReadBuffer(GL_COLOR_ATTACHMENT0 + attachment);
        glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_FLOAT, image.rgba.data());
        // The read binding is returned to 0 so that later device calls do not read from this
        // framebuffer.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        return image;
    }
};

TEST_F(MSSAOEngineTest, LevelsAreHalvedAndSharedByEveryEngine)
{
    Reference<MSSAOEngine> first;
    ASSERT_TRUE(initiate(first)) << logText();
    ASSERT_EQ(3, first->getLevelCount());
    // Each level halves the last with integer division: 160 x 100 gives 80 x 50, then 40 x 25,
    // then 20 x 12, since 25 / 2 is 12.
    const int sizes[3][2] = {{80, 50}, {40, 25}, {20, 12}};
    for (int i = 0; i < 3; ++i)
    {
        std::string level = getMSSAOLevelName(i);
        EXPECT_EQ(sizes[i][0], first->getLevel(i)->getWidth()) << level;
        EXPECT_EQ(sizes[i][1], first->getLevel(i)->getHeight()) << level;
        // The registry entry under the level's name must be the very framebuffer the engine
        // returns, not just one of the same size.
        EXPECT_TRUE(FramebufferRegistry::get(level) == first->getLevel(i)) << level;
        for (const char* suffix : {"_ssao", "_ssao_blur"})
        {
            EXPECT_TRUE(FramebufferRegistry::get(level + suffix) != nullptr) << level << suffix;
            EXPECT_TRUE(TextureRegistry::get(level + suffix) != nullptr) << level << suffix;
        }
        EXPECT_TRUE(TextureRegistry::get(level + "_normal_depth") != nullptr) << level;
    }
    // The coarsest level's creation is logged with its size, under the name mssao_3.
    EXPECT_TRUE(logContains("MSSAOEngine::createFBO(\"mssao_3\", 20, 12)"));

    // A second engine makes no levels of its own.
    clearLog();
    // The log is cleared first, so finding no createFBO afterwards shows that this second initiate
    // created no level framebuffers and only reused the registered ones.
    Reference<MSSAOEngine> second;
    ASSERT_TRUE(initiate(second)) << logText();
    EXPECT_FALSE(logContains("createFBO"));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(second->getLevel(i) == first->getLevel(i)) << i;
    // But its history is its own.
    EXPECT_TRUE(second->getHistoryFramebuffer() != first->getHistoryFramebuffer());
    // Both engines are terminated, since they share the registered levels.
    first->terminate();
    second->terminate();
}

TEST_F(MSSAOEngineTest, HistoryStartsEmptyAndGoesAtTerminate)
{
    Reference<MSSAOEngine> engine;
    ASSERT_TRUE(initiate(engine)) << logText();
    Reference<Framebuffer> history = engine->getHistoryFramebuffer();
    // Each engine's history is as wide as the 160-pixel destination, not as wide as a level.
    ASSERT_TRUE(history != nullptr);
    EXPECT_EQ(WIDTH, history->getWidth());
    FloatImage ao = readAttachment(history, 0);
    FloatImage normalDepth = readAttachment(history, 1);
    const float noOcclusion[4] = {0, 0, 0, 0};
    // Before any frame, the history reads back as zero visibility, with a normal-depth of (0, 0,
    // -1, 1) in its far corner.
    const float farPlane[4] = {0, 0, -1, 1};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(noOcclusion[k], ao.at(7, 5)[k]) << k;
        EXPECT_EQ(farPlane[k], normalDepth.at(WIDTH - 1, HEIGHT - 1)[k]) << k;
    }
    Reference<Texture> historyTexture = TextureRegistry::get("mssao_lastframe_normal_depth");
    EXPECT_TRUE(historyTexture == history->getAttachment(AT_COLOR1).texture);
    // The test lets go of its own reference here, as it does with read and history before the
    // terminate checks.
    historyTexture = nullptr;

    // Each frame leaves its visibility and normal-depth in the history the
    // next one reads, the other of the two, and the shared names follow it.
    Matrix4<float> identity;
    setIdentity(identity);
    engine->setMatrices(identity, identity, identity);
    std::vector<Reference<SamplerSet>> none;
    Reference<Framebuffer> read = history;
    // Three frames are enough to see the history swap from one framebuffer to the other and back
    // again.
    for (int frame = 0; frame < 3; ++frame)
    {
        engine->apply(m_device, none, 1);
        m_device->setFramebuffer(Reference<Framebuffer>());
        Reference<Framebuffer> written = engine->getHistoryFramebuffer();
        ASSERT_TRUE(written != nullptr);
        EXPECT_TRUE(written != read) << frame;
        // Channel 3 of the normal-depth is the G-buffer's depth of 0.9, copied through; channel 3
        // of attachment 0 is the visibility.
        EXPECT_FLOAT_EQ(0.9f, readAttachment(written, 1).at(3, 3)[3]) << frame;
        // A flat wall facing the camera: fully visible.
        EXPECT_FLOAT_EQ(1.0f, readAttachment(written, 0).at(3, 3)[3]) << frame;
        // After every frame, the shared lastframe names point at the framebuffer that was just
        // written, not at the one it was read from.
        EXPECT_TRUE(TextureRegistry::get("mssao_lastframe_normal_depth") == written->getAttachment(AT_COLOR1).texture);
        EXPECT_TRUE(TextureRegistry::get("mssao_lastframe_ssao") == written->getAttachment(AT_COLOR0).texture);
        read = written;
    }
    read = nullptr;

    engine->terminate();
    // The test drops its reference to the history, so only what the engine and registry hold is
    // left to check.
    history = nullptr;
    EXPECT_TRUE(engine->getHistoryFramebuffer() == nullptr);
    EXPECT_TRUE(TextureRegistry::get("mssao_lastframe_ssao") == nullptr);
    // Terminate removes both lastframe names from the registry.
    EXPECT_TRUE(TextureRegistry::get("mssao_lastframe_normal_depth") == nullptr);
}

// The history keeps a copy of the G-buffer's normal-depth: in half floats when
// the G-buffer has no more, in full floats otherwise, and in either case the
// G-buffer's values come back unchanged.
TEST_F(MSSAOEngineTest, HistoryNormalDepthKeepsTheGBuffersPrecision)
{
    const PixelFormat formats[] = {PF_RGBA_FP16, PF_RGBA_FP32};
    for (PixelFormat format : formats)
    {
        // The depth 0.912345 is not exact in half floats, so the expected values come from reading
        // the texture back rather than from this image.
        FloatImage normalDepth = flatNormalDepth(WIDTH, HEIGHT, 0.6f, 0.8f, 0.912345f);
        // The old normal_depth entry is removed before the new texture is added under the same
        // name.
        TextureRegistry::remove("normal_depth");
        Reference<Texture> gbuffer = posttest::makeTexture(WIDTH, HEIGHT, format, normalDepth.rgba.data(), false);
        TextureRegistry::add("normal_depth", gbuffer);
        FloatImage stored(WIDTH, HEIGHT);
        glBindTexture(GL_TEXTURE_2D, gbuffer->getID());
        // stored holds what the G-buffer really contains after any rounding, which is why the
        // later comparison can be exact.
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, stored.rgba.data());
        glBindTexture(GL_TEXTURE_2D, 0);

        Reference<MSSAOEngine> engine;
        ASSERT_TRUE(initiate(engine)) << logText();
        Reference<Framebuffer> history = engine->getHistoryFramebuffer();
        ASSERT_TRUE(history != nullptr);
        // The history's normal-depth attachment takes the G-buffer's pixel format: FP16 for FP16,
        // FP32 for FP32.
        EXPECT_EQ(format, history->getAttachment(AT_COLOR1).texture->getPixelFormat()) << format;

        applyStill(engine);
        FloatImage copied = readAttachment(engine->getHistoryFramebuffer(), 1);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(stored.at(5, 7)[k], copied.at(5, 7)[k]) << format << " channel " << k;
        // Each format gets a fresh engine, terminated before the next format replaces the
        // G-buffer.
        engine->terminate();
    }
}

// The per-frame uniforms go to the places the engine found at initiate: each
// program holds the values of its last pass, and a second frame with another
// camera and settings replaces them.
TEST_F(MSSAOEngineTest, EachFrameUploadsItsUniformsToEveryPass)
{
    Reference<MSSAOEngine> engine;
    ASSERT_TRUE(initiate(engine)) << logText();
    std::vector<Reference<SamplerSet>> none;
    for (float fieldOfView : {45.0f, 70.0f})
    {
        Matrix4<float> projection;
        setIdentity(projection);
        // projection(0, 0) is 1 at 45 degrees and 70 / 45 ≈ 1.556 at 70 degrees, so the second
        // frame's matrix and projCoeffs differ from the first's.
        projection(0, 0) = fieldOfView / 45.0f;
        engine->setFieldOfView(fieldOfView);
        MSSAOSettings settings = engine->getSettings();
        // aoPower goes from 45 / 30 = 1.5 to 70 / 30 ≈ 2.333, so a stale upload would show.
        settings.aoPower = fieldOfView / 30.0f;
        engine->setSettings(settings);
        engine->setMatrices(projection, projection, projection);
        engine->apply(m_device, none, 1);
        m_device->setFramebuffer(Reference<Framebuffer>());

        Reference<Program> last = ProgramRegistry::get("post/mssao_last");
        Reference<Program> level = ProgramRegistry::get("post/mssao");
        Reference<Program> down = ProgramRegistry::get("post/mssao_downsample");
        Reference<Program> blur = ProgramRegistry::get("post/mssao_blur");
        // levelScale is 2 because 160 is narrow enough for the levels to start at half size. The
        // level pass TexelSize is 2 / 160 = 1 / 80 by 2 / 100 = 1 / 50, matching the 80 x 50
        // level. The downsample's 1 / 40 and 1 / 24 are half the 20 x 12 level's texel, so the
        // height uses 24 rather than the 25 rows of the level above.
        const struct
        {
            Reference<Program> program;
            const char* name;
            std::vector<float> expected;
        } cases[] = {
            {last, "aoPower", {settings.aoPower}},
            {last, "levelScale", {2.0f}},
            {last, "TexelSize", {1.0f / WIDTH, 1.0f / HEIGHT}},
            // An array reads back its first element only.
            {last, "projCoeffs", {fieldOfView / 45.0f}},
            // The finest level (80 x 50) is the last of the level passes.
            {level, "r", {engine->computeRadius(WIDTH / 2)}},
            {level, "TexelSize", {2.0f / WIDTH, 2.0f / HEIGHT}},
            {level, "dMaxSqr", {settings.dMax * settings.dMax}},
            {blur, "TexelSize", {2.0f / WIDTH, 2.0f / HEIGHT}},
            // The coarsest level (20 x 12) is the last one made.
            {down, "fullDepth", {0.0f}},
            {down, "TexelSize", {1.0f / 40.0f, 1.0f / 24.0f}},
        };
        for (const auto& c : cases)
        {
            // The read asks for as many floats as are expected, so a one-element read of
            // projCoeffs returns only its first entry.
            std::vector<float> value = uniformValue(c.program, c.name, int(c.expected.size()));
            ASSERT_EQ(c.expected.size(), value.size()) << c.name;
            for (size_t k = 0; k < value.size(); ++k)
                EXPECT_NEAR(c.expected[k], value[k], 1.0e-5f) << c.name << "[" << k << "] at " << fieldOfView;
        }
        std::vector<float> matrix = uniformValue(last, "ProjectionMatrix", 16);
        ASSERT_EQ(16u, matrix.size());
        // Element 0 of the uploaded matrix is projection(0, 0), so it follows the field of view.
        EXPECT_NEAR(fieldOfView / 45.0f, matrix[0], 1.0e-5f);
    }
}

TEST_F(MSSAOEngineTest, MissingPiecesAreReportedAtInitiate)
{
    // Without the full-size pass there is no picture and no history.
    ProgramRegistry::remove("post/mssao_last");
    // The engine's reference now holds an engine whose initiate failed; later initiate calls
    // through the helper replace it with a new engine.
    Reference<MSSAOEngine> engine;
    EXPECT_FALSE(initiate(engine));
    EXPECT_TRUE(logContains("MSSAOEngine::initiate() unable to find program post/mssao_last")) << logText();
    // The program is loaded again so that the later cases fail only on what they take away.
    ASSERT_TRUE(loadProgram("post/mssao_last") != nullptr);

    // A destination without a colour texture to draw the picture into.
    {
        // A framebuffer with no attachments at all.
        Reference<Framebuffer> noTexture(new Framebuffer());
        clearLog();
        Reference<MSSAOEngine> other(new MSSAOEngine());
        EXPECT_FALSE(other->initiate(noTexture, noTexture));
        EXPECT_TRUE(logContains("MSSAOEngine::initiate() the destination has no colour texture")) << logText();
        other->terminate();
    }

    // Levels declared elsewhere without their blur targets.
    for (int i = 0; i < 3; ++i)
    {
        std::string level = getMSSAOLevelName(i);
        // These are the sizes the engine would make itself: 160 >> 1 = 80 down to 100 >> 3 = 12,
        // each level with its normal-depth and ssao targets but no blur target.
        int w = WIDTH >> (i + 1), h = HEIGHT >> (i + 1);
        Reference<Texture> normalDepth = posttest::makeTexture(w, h, PF_RGBA_FP32, nullptr, false);
        Reference<Texture> ssao = posttest::makeTexture(w, h, PF_RGBA_FP32, nullptr, false);
        TextureRegistry::add(level + "_normal_depth", normalDepth);
        TextureRegistry::add(level + "_ssao", ssao);
        FramebufferRegistry::add(level, posttest::makeTarget(normalDepth));
        FramebufferRegistry::add(level + "_ssao", posttest::makeTarget(ssao));
    }
    clearLog();
    EXPECT_FALSE(initiate(engine));
    // The expected log names the coarsest level's blur framebuffer.
    EXPECT_TRUE(logContains("MSSAOEngine::initiate() unable to find framebuffer mssao_3_ssao_blur")) << logText();
}

// A destination wider than LEVEL_QUARTER_WIDTH starts its levels at a
// quarter of its size, and the full-size pass is told that the finest level
// has four pixels to a texel. A flat wall facing the camera still shows no
// occlusion anywhere.
TEST_F(MSSAOEngineTest, WideDestinationsStartTheirLevelsAtAQuarter)
{
    // The width is 224 more than LEVEL_QUARTER_WIDTH, and the height of 64 gives levels 16, 8 and
    // 4 rows high.
    const int wide = MSSAOEngine::LEVEL_QUARTER_WIDTH + 224;
    const int high = 64;
    // All four screen names are removed before registerScreen adds them again at the new size.
    for (const char* name : {"normal_depth", "backbuffer_depth", "light_accumulation", "ssao_buffer"})
        TextureRegistry::remove(name);
    FramebufferRegistry::remove("ssao_buffer");
    registerScreen(wide, high);
    Reference<MSSAOEngine> engine;
    ASSERT_TRUE(initiate(engine)) << logText();
    EXPECT_EQ(4, engine->getLevelScale());
    // With quarter-size starts, the widths are wide / 4, / 8 and / 16 instead of / 2, / 4 and / 8.
    const int sizes[3][2] = {{wide / 4, high / 4}, {wide / 8, high / 8}, {wide / 16, high / 16}};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(sizes[i][0], engine->getLevel(i)->getWidth()) << i;
        EXPECT_EQ(sizes[i][1], engine->getLevel(i)->getHeight()) << i;
    }

    applyStill(engine);
    // The uniform is read after a frame, since uniforms are only uploaded when the engine applies.
    std::vector<float> scale = uniformValue(ProgramRegistry::get("post/mssao_last"), "levelScale", 1);
    ASSERT_EQ(1u, scale.size());
    EXPECT_FLOAT_EQ(4.0f, scale[0]);
    FloatImage result = readAttachment(FramebufferRegistry::get("ssao_buffer"), 0);
    EXPECT_FALSE(result.hasNaN());
    // Every 7th row and 13th column is checked, which samples both dimensions; ASSERT stops at the
    // first pixel off by more than 0.001.
    for (int y = 0; y < high; y += 7)
        for (int x = 0; x < wide; x += 13)
            ASSERT_NEAR(1.0f, result.at(x, y)[3], 1.0e-3f) << x << ", " << y;
    engine->terminate();
}

TEST_F(MSSAOEngineTest, ADestinationTooSmallForThreeLevelsFails)
{
    FramebufferRegistry::remove("ssao_buffer");
    TextureRegistry::remove("ssao_buffer");
    // A 12 x 12 destination halves to 6, 3 and 1 along each side.
    Reference<Texture> tiny = posttest::makeTexture(12, 12, PF_RGBA_FP16, nullptr, false);
    FramebufferRegistry::add("ssao_buffer", posttest::makeTarget(tiny));
    Reference<MSSAOEngine> engine;
    EXPECT_FALSE(initiate(engine));
    // initiate fails, and the log names the coarsest level's ssao framebuffer.
    EXPECT_TRUE(logContains("unable to find framebuffer mssao_3_ssao")) << logText();
    // terminate is still called on the engine that failed to initiate.
    engine->terminate();
}
}
