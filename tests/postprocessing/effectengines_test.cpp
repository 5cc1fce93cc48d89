// The engines without a context: built with a null program they keep and
// exchange their settings without a single OpenGL call (there is no context
// here, so any call would crash).

#include "logcapture.h"

#include "blurengine.h"
#include "edgedetectionengine.h"
#include "glowengine.h"
#include "lightstreaksengine.h"
#include "mlaaengine.h"
#include "motionblurengine.h"
#include "radialblurengine.h"

#include "rend/device.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
// Captures one engine's whole record; a failed write fails the calling test.
std::string record(MultiPassEngine& engine)
{
    std::ostringstream out(std::ios::binary);
    EXPECT_TRUE(engine.writeToStream(out));
    return out.str();
}
}

TEST(EffectEngines, WriteTheirRecordsWithoutAContext)
{
    struct Case
    {
        Reference<MultiPassEngine> engine;
        const char* tag;
        size_t size;
    };
    // Every engine is built with a null program. The size is the full record with the tag
    // included, so BLUR, MOTB, EDGE and MLAA write nothing after their tag.
    const Case cases[] = {
        {new BlurEngine(Reference<Program>()), "BLUR", 4},
        {new GlowEngine(Reference<Program>()), "GLOW", 20},
        {new LightStreaksEngine(Reference<Program>()), "LSTK", 68},
        {new RadialBlurEngine(Reference<Program>()), "RADB", 36},
        {new MotionBlurEngine(Reference<Program>()), "MOTB", 4},
        {new EdgeDetectionEngine(Reference<Program>()), "EDGE", 4},
        {new MLAAEngine(Reference<Program>()), "MLAA", 4},
    };
    for (const Case& c : cases)
    {
        std::string bytes = record(*c.engine);
        EXPECT_EQ(c.size, bytes.size()) << c.tag;
        EXPECT_EQ(c.tag, bytes.substr(0, 4));
        // Its own record reads back; another engine's is refused.
        std::istringstream in(bytes, std::ios::binary);
        EXPECT_TRUE(c.engine->readFromStream(in)) << c.tag;
        for (const Case& other : cases)
        {
            if (&other == &c)
                continue;
            // Each foreign record is written fresh from the other engine, so its tag and size are
            // exactly the ones checked above.
            std::istringstream wrong(record(*other.engine), std::ios::binary);
            EXPECT_FALSE(c.engine->readFromStream(wrong)) << c.tag << " read " << other.tag;
        }
    }
}

TEST(EffectEngines, ReadSettingsReachTheEngineOnlyWhenWhole)
{
    GlowSettings glow;
    glow.color.set(0.8f, 0.7f, 0.6f, 3.0f);
    LightStreaksSettings streaks;
    streaks.directions[1].set(0.0f, 1.0f);
    streaks.weights[0].set(0.4f, 0.2f, 0.1f, 0.0f);
    RadialBlurSettings radial;
    radial.origin.set(0.2f, 0.8f);
    radial.params.set(0.1f, 0.6f);
    // The three settings records go into one stream back to back, with nothing between them.
    std::ostringstream out(std::ios::binary);
    glow.write(out);
    streaks.write(out);
    radial.write(out);
    const std::string block = out.str();

    Reference<GlowEngine> glowEngine(new GlowEngine(Reference<Program>()));
    Reference<LightStreaksEngine> streaksEngine(new LightStreaksEngine(Reference<Program>()));
    Reference<RadialBlurEngine> radialEngine(new RadialBlurEngine(Reference<Program>()));
    // The engines read the shared stream in order, so each read must consume exactly its own
    // record and leave the stream at the next record's tag.
    std::istringstream in(block, std::ios::binary);
    ASSERT_TRUE(glowEngine->readFromStream(in));
    ASSERT_TRUE(streaksEngine->readFromStream(in));
    ASSERT_TRUE(radialEngine->readFromStream(in));
    EXPECT_FLOAT_EQ(3.0f, glowEngine->getSettings().color.w);
    EXPECT_FLOAT_EQ(1.0f, streaksEngine->getSettings().directions[1].y);
    EXPECT_FLOAT_EQ(0.4f, streaksEngine->getSettings().weights[0].x);
    EXPECT_FLOAT_EQ(0.8f, radialEngine->getSettings().origin.y);
    EXPECT_FLOAT_EQ(0.6f, radialEngine->getSettings().params.y);

    // A record cut short leaves the engine's settings as they were.
    Reference<RadialBlurEngine> fresh(new RadialBlurEngine(Reference<Program>()));
    // The radial record is the last 36 bytes of the block (its size from the first test); keeping
    // 30 of them cuts it six bytes short.
    std::istringstream cut(block.substr(block.size() - 36, 30), std::ios::binary);
    EXPECT_FALSE(fresh->readFromStream(cut));
    // 0.5 and 1.0 are what a fresh engine holds, so nothing from the partial record was applied.
    EXPECT_FLOAT_EQ(0.5f, fresh->getSettings().origin.y);
    EXPECT_FLOAT_EQ(1.0f, fresh->getSettings().params.y);
}

TEST(EffectEngines, EdgeCameraRangeAndStillCameraMotion)
{
    Reference<EdgeDetectionEngine> edges(new EdgeDetectionEngine(Reference<Program>()));
    // Near 1 and far 1024 are stored as (2 * near, near + far, far - near) = (2, 1025, 1023).
    edges->setCameraRange(1.0f, 1024.0f);
    EXPECT_FLOAT_EQ(2.0f, edges->getCameraRange().x);
    EXPECT_FLOAT_EQ(1025.0f, edges->getCameraRange().y);
    EXPECT_FLOAT_EQ(1023.0f, edges->getCameraRange().z);

    // The matrices the deferred frame hands over for a camera that did not move.
    Matrix4<float> projection, view;
    setPerspective(projection, 45.0f, 1.6f, 1.0f, 1024.0f);
    lookAt(view, Vector3<float>(3.0f, 2.0f, 10.0f), Vector3<float>(0.0f, 1.0f, 0.0f), Vector3<float>(0.0f, 1.0f, 0.0f));
    Matrix4<float> clip = projection * view;
    Reference<MotionBlurEngine> motion(new MotionBlurEngine(Reference<Program>()));
    // The current matrix is the inverse of the previous one, so their product is the identity as
    // long as the engine keeps both matrices as given. This is the pair a camera standing still
    // produces.
    motion->setCurrentMatrix(inverse(clip));
    motion->setPreviousMatrix(clip);
    Matrix4<float> product = motion->getPreviousMatrix() * motion->getCurrentMatrix();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(r == c ? 1.0f : 0.0f, product(r, c), 1e-4f) << r << "," << c;
}

TEST(EffectEngines, AMissingProgramFailsInitiateWithItsNameAndTouchesNoOpenGL)
{
    testsupport::LogCapture log("missing_program");
    struct Case
    {
        Reference<MultiPassEngine> engine;
        const char* line;
    };
    // Each engine must name the program it lacks in its log line; edge detection names both of its
    // programs.
    const Case cases[] = {
        {new BlurEngine(Reference<Program>()), "BlurEngine::initiate(): missing program \"post/blur\""},
        {new GlowEngine(Reference<Program>()), "GlowEngine::initiate(): missing program \"post/glow\""},
        {new LightStreaksEngine(Reference<Program>()),
         "LightStreaksEngine::initiate(): missing program \"post/lightstreaks\""},
        {new RadialBlurEngine(Reference<Program>()),
         "RadialBlurEngine::initiate(): missing program \"post/radial_blur\""},
        {new MotionBlurEngine(Reference<Program>()),
         "MotionBlurEngine::initiate(): missing program \"post/motion_blur\""},
        {new EdgeDetectionEngine(Reference<Program>()),
         "EdgeDetectionEngine::initiate(): missing program \"post/edge_normals\" or \"post/edge_depth\""},
        {new MLAAEngine(Reference<Program>()), "MLAAEngine::initiate(): missing program \"post/mlaa\""},
    };
    for (const Case& c : cases)
    {
        // Both framebuffers are null as well; only the failure result and its log line are
        // checked.
        EXPECT_FALSE(c.engine->initiate(Reference<Framebuffer>(), Reference<Framebuffer>())) << c.line;
        EXPECT_TRUE(log.hasLine(c.line)) << c.line;
        // A failed initiate leaves no vertex array object behind.
        EXPECT_TRUE(c.engine->getVertexArrayObject() == nullptr);
        // Applying the engine that failed draws nothing (and needs no context for it).
        Reference<Device> noDevice;
        std::vector<Reference<SamplerSet>> none;
        c.engine->apply(noDevice, none, 1);
    }
    // No failed initiate may create the shared quad.
    EXPECT_EQ(nullptr, MultiPassEngine::getSharedQuad());
    // The log must not contain the text "m_program != 0", so the missing program shows up as the
    // named line above rather than as that text.
    EXPECT_FALSE(log.contains("m_program != 0"));
}
