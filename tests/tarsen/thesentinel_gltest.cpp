// The sentinel part on a real context with the data set the build lays out:
// it initiates from its scene and parameter file, builds its tentacles,
// lights and particles, and renders frames through its own update and draw.
// The frames are written as PNG files into the build folder.
#include "thesentinel/thesentinel.h"

#include "blitengine.h"
#include "contentreader.h"
#include "postprocessingblock.h"
#include "glcontext.h"
#include "gradienttextures.h"
#include "particlesystem.h"
#include "pngwriter.h"
#include "shapeextrude.h"
#include "springsystem.h"
#include "partimagetest.h"
#include "testsupport.h"
#include "threadpool.h"

#include "math/envelope.h"
#include "math/envelopekey.h"
#include "math/gradientnoise.h"
#include "rend/device.h"
#include "rend/framebuffer.h"
#include "rend/framebufferregistry.h"
#include "rend/meshregistry.h"
#include "rend/programregistry.h"
#include "rend/textureregistry.h"
#include "scenegraph/camera.h"
#include "scenegraph/light.h"
#include "scenegraph/node.h"
#include "scenegraph/nodetype.h"
#include "scenegraph/scene.h"
#include "scenegraph/transform.h"
#include "sound/sounddevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace
{

class TheSentinelTest : public testsupport::PartImageTest
{
protected:
    TheSentinelTest() : PartImageTest("thesentinel-frames") {}

    void releaseParts() override
    {
        if (m_part != nullptr)
            m_part->terminate();
        m_part = nullptr;
    }

    bool initiatePart()
    {
        m_part = new TheSentinel();
        return m_part->initiate();
    }

    // One frame at beat: update, draw, read the finished picture back. With
    // drawBeat the scene is updated at beat and drawn at drawBeat: everything
    // stands still but what the draw itself animates.
    void drawFrame(float beat, float drawBeat = -1.0f)
    {
        drawPartFrame(*m_part, beat, drawBeat < 0.0f ? beat : drawBeat, 1.0f / 30.0f);
    }

    // Simulates the frames from the last one played up to beat at 30 frames
    // a second (at 140 beats a minute), without drawing them, so that the
    // tentacles have followed the sentinel as in the program; then draws beat.
    void playTo(float beat)
    {
        const float step = 140.0f / 60.0f / 30.0f;
        for (; m_played + step < beat; m_played += step)
        {
            m_part->onUpdate(m_played, 1.0f / 30.0f);
            ThreadPool::wait();
            if (m_part->getTentacleExtrude()->isMapped())
                m_part->getTentacleExtrude()->unmapVBO();
        }
        drawFrame(beat);
        m_played = beat;
    }

    // True when the log holds what the assertion handler ("file : function
    // +line") or the OpenGL error checks (" : GL_...") write.
    bool hasErrorRecord() const
    {
        for (const std::string& line : logLines())
        {
            if (line.find(" : GL_") != std::string::npos)
                return true;
            size_t plus = line.rfind(" +");
            if (plus == std::string::npos || line.find(" : ") >= plus || plus + 2 >= line.size())
                continue;
            if (line.find_first_not_of("0123456789", plus + 2) == std::string::npos)
                return true;
        }
        return false;
    }

    Reference<TheSentinel> m_part;
    float m_played = TheSentinel::START_BEAT;
};

using testsupport::FrameStats;
using testsupport::measure;
}

TEST_F(TheSentinelTest, FourBeatsRenderDarkStoneInRedLight)
{
    ASSERT_TRUE(initiatePart()) << logText();
    const float beats[4] = {301.0f, 316.0f, 331.0f, 345.0f};
    std::vector<std::vector<float>> frames;
    for (float beat : beats)
    {
        playTo(beat);
        std::string path = saveFrame("thesentinel_beat" + std::to_string(int(beat)));
        FrameStats stats = measure(m_pixels);
        SCOPED_TRACE(path);
        EXPECT_TRUE(stats.finite);
        float luminance = testsupport::meanLuminance(stats);
        EXPECT_GT(luminance, 0.01f) << "black";
        EXPECT_GT(stats.luminanceDeviation, 0.015f) << "uniform";
        // Dark stone: a dim picture, lit red: red well above green and blue.
        EXPECT_LT(luminance, 0.35f) << "not dark";
        EXPECT_GT(stats.mean[0], stats.mean[1] * 1.4f) << stats.mean[0] << " " << stats.mean[1] << " " << stats.mean[2];
        EXPECT_GT(stats.mean[0], stats.mean[2] * 1.4f) << stats.mean[0] << " " << stats.mean[1] << " " << stats.mean[2];
        frames.push_back(m_pixels);
    }
    testsupport::expectDistinctFrames(frames, beats);
    EXPECT_EQ(0, testsupport::drainGLErrors());
    EXPECT_FALSE(hasErrorRecord()) << logText();
}

namespace
{
// Summed red light of the pixels where a glow dominates (red well above green).
double glowingRed(const std::vector<float>& pixels)
{
    double sum = 0.0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        if (pixels[i] > 0.35f && pixels[i] > pixels[i + 1] * 1.8f)
            sum += pixels[i];
    return sum;
}

float flickerSum(float beat)
{
    std::vector<float> flicker;
    SentinelLights::computeFlicker(beat, 3, flicker);
    return flicker[0] + flicker[1] + flicker[2];
}
}

TEST_F(TheSentinelTest, TheMeshLightsChangeBrightnessBetweenTwoNearbyBeats)
{
    ASSERT_TRUE(initiatePart()) << logText();
    ASSERT_EQ(3u, m_part->getSentinelLights().getMeshLights().size());
    // Two beats a quarter beat apart in the close shot, where every mesh
    // light is brighter at one than at the other.
    const float gap = 0.25f;
    float dim = 316.0f, bright = 316.0f + gap;
    float widest = 0.0f;
    std::vector<float> a, b;
    for (float beat = 315.0f; beat < 318.0f; beat += 0.01f)
    {
        SentinelLights::computeFlicker(beat, 3, a);
        SentinelLights::computeFlicker(beat + gap, 3, b);
        float up = 1.0f, down = 1.0f;
        for (int i = 0; i < 3; ++i)
        {
            up = std::min(up, b[i] - a[i]);
            down = std::min(down, a[i] - b[i]);
        }
        if (std::max(up, down) > widest)
        {
            widest = std::max(up, down);
            dim = up > down ? beat : beat + gap;
            bright = up > down ? beat + gap : beat;
        }
    }
    ASSERT_GT(widest, 0.3f);
    // The scene held still at the first beat; drawn at each.
    playTo(dim);
    drawFrame(dim, dim);
    std::vector<float> dimFrame = m_pixels;
    saveFrame("thesentinel_flicker_dim");
    drawFrame(dim, bright);
    std::vector<float> brightFrame = m_pixels;
    saveFrame("thesentinel_flicker_bright");
    // Over the glowing pixels (red, bright in either frame) the red rises;
    // the drifting embers and the film grain average out there.
    int glowing = 0;
    double rise = 0.0;
    for (size_t i = 0; i < dimFrame.size(); i += 4)
    {
        float r = std::max(brightFrame[i], dimFrame[i]);
        float g = std::max(brightFrame[i + 1], dimFrame[i + 1]);
        if (r < 0.45f || r < g * 2.0f)
            continue;
        ++glowing;
        rise += brightFrame[i] - dimFrame[i];
    }
    SCOPED_TRACE(testing::Message() << "flicker " << flickerSum(dim) << " vs " << flickerSum(bright));
    ASSERT_GT(glowing, 500);
    EXPECT_GT(rise / glowing, 0.04) << glowing;
    EXPECT_GT(glowingRed(brightFrame), glowingRed(dimFrame));
    EXPECT_FALSE(hasErrorRecord()) << logText();
}

TEST_F(TheSentinelTest, NoShadowPassIsSpentWhenNothingCanCastAShadow)
{
    ASSERT_TRUE(initiatePart()) << logText();
    // The scene asks for the far light's shadows, but none of its geometry
    // is drawn by a shadow pass.
    EXPECT_TRUE(logContains("nothing in the scene casts a shadow; 1 light(s) drawn without shadow maps")) << logText();
    EXPECT_TRUE(m_part->getShadowLights().empty());
    EXPECT_FALSE(TheSentinel::drawsWithMask(m_part->getScene()->getRoot().get(), 2));
    int spots = 0;
    for (Node* node = m_part->getScene()->getRoot().get(); node != nullptr; node = node->getSibling().get())
        if (node->getType() == NT_SPOTLIGHT)
        {
            ++spots;
            EXPECT_FALSE(static_cast<Light*>(node)->getCastShadows());
        }
    EXPECT_EQ(1, spots);
    drawFrame(300.0f);
    EXPECT_EQ(0, m_part->getShadowPassCount());
    EXPECT_FALSE(hasErrorRecord()) << logText();
}

TEST_F(TheSentinelTest, TheSceneHoldsTentaclesLightsAndEmbersWhereTheyBelong)
{
    ASSERT_TRUE(initiatePart()) << logText();
    ASSERT_EQ(16u, m_part->getTentacleAnchors().size());
    EXPECT_EQ(128, m_part->getTentacleSprings()->getParticleCount());
    EXPECT_EQ(16 * 13, m_part->getTentacleSprings()->getEdgeCount());
    EXPECT_EQ(16, m_part->getTentacleExtrude()->getPathCount());
    EXPECT_EQ(16, m_part->getTentacleExtrude()->getOutlineCount());

    // Mesh lights and lights hang from the sentinel's body; the mesh lights
    // are never drawn by the scene itself.
    SentinelLights& lights = m_part->getSentinelLights();
    ASSERT_EQ(3u, lights.getMeshLights().size());
    EXPECT_EQ(3u, lights.getLights().size());
    Node* body = lights.getMeshLights()[0]->getParent().get();
    ASSERT_TRUE(body != nullptr);
    for (const Reference<Drawable>& meshLight : lights.getMeshLights())
    {
        EXPECT_FALSE(meshLight->isEnabled());
        EXPECT_EQ(body, meshLight->getParent().get());
    }
    for (const Reference<Node>& light : lights.getLights())
        EXPECT_EQ(body, light->getParent().get());

    // Embers strung along the tunnel.
    const auto& embers = lights.getParticleLights()->getParticles();
    ASSERT_EQ(3072, lights.getParticleLights()->getCount());
    for (int i = 0; i < 3072; ++i)
    {
        EXPECT_NEAR(-44.0f * float(i) / 3071.0f, embers[i].position.x, 1.0f) << i;
        EXPECT_GE(embers[i].position.y, -10.0f);
        EXPECT_LT(embers[i].position.y, 10.0f);
        EXPECT_GE(embers[i].value0, 0.05f);
        EXPECT_LE(embers[i].value0, 0.075f);
    }

    // The mesh lights turn about the body's axis with the beat: their local
    // matrices are rebuilt every frame, never cached.
    Matrix4<float> before[3];
    playTo(300.0f);
    for (int i = 0; i < 3; ++i)
    {
        const Transform& transform = lights.getMeshLights()[i]->getTransform();
        EXPECT_EQ(0u, transform.m_flags & TF_LOCAL_CACHED) << i;
        before[i] = transform.m_localMatrix;
    }
    playTo(302.0f);
    for (int i = 0; i < 3; ++i)
    {
        const Matrix4<float>& after = lights.getMeshLights()[i]->getTransform().m_localMatrix;
        // A turn about x: the x axis stays, the others move.
        EXPECT_NEAR(1.0f, after(0, 0), 1.0e-5f) << i;
        EXPECT_GT(std::fabs(after(1, 2) - before[i](1, 2)), 0.1f) << i;
    }

    // At the part's first beat the chains rest; later their roots follow the anchors.
    const TentacleAnchor& anchor = m_part->getTentacleAnchors()[3];
    Vector3<float> rest = m_part->getTentacleSprings()->getSpring(anchor.firstParticle).restPosition;
    m_played = TheSentinel::START_BEAT;
    playTo(292.0f);
    Vector3<float> root = m_part->getTentacleSprings()->getParticlePosition(anchor.firstParticle);
    EXPECT_NEAR(0.0f, distance(rest, root), 1.0e-4f);
    playTo(300.0f);
    root = m_part->getTentacleSprings()->getParticlePosition(anchor.firstParticle);
    EXPECT_NEAR(0.0f, distance(anchor.nodes[0]->getTransform().m_worldPosition, root), 1.0e-3f);
    EXPECT_GT(distance(rest, root), 1.0f);
    EXPECT_FALSE(hasErrorRecord()) << logText();
}

TEST_F(TheSentinelTest, AFieldOfViewCurveBeyondAHalfTurnIsHeldInsideIt)
{
    ASSERT_TRUE(initiatePart()) << logText();
    Reference<Envelope> wild(new Envelope());
    wild->addKey(EnvelopeKey::createLinear(-40.0f, 292.0f));
    wild->addKey(EnvelopeKey::createLinear(400.0f, 300.0f));
    m_part->getFieldOfViewEnvelope() = wild;
    clearLog();
    for (float beat = 292.0f; beat <= 300.0f; beat += 0.5f)
    {
        m_part->onUpdate(beat, 1.0f / 30.0f);
        ThreadPool::wait();
        m_part->getTentacleExtrude()->unmapVBO();
        Camera* camera = m_part->getCamera();
        ASSERT_TRUE(camera != nullptr);
        EXPECT_GT(camera->getFieldOfView(), 0.0f) << beat;
        EXPECT_LT(camera->getFieldOfView(), 180.0f) << beat;
    }
    drawFrame(300.0f);
    FrameStats stats = measure(m_pixels);
    EXPECT_TRUE(stats.finite);
    // Reported once, not every frame.
    int reports = 0;
    for (const std::string& line : logLines())
        reports += line.find("held to") != std::string::npos ? 1 : 0;
    EXPECT_EQ(1, reports) << logText();
    EXPECT_FALSE(hasErrorRecord()) << logText();
}

TEST_F(TheSentinelTest, WithoutTheMeshLightProgramThePartGivesUpWithALogLine)
{
    ProgramRegistry::get("deferred/meshlight") = nullptr;
    clearLog();
    EXPECT_FALSE(initiatePart());
    EXPECT_TRUE(logContains("unable to find program: deferred/meshlight")) << logText();
    EXPECT_FALSE(hasErrorRecord()) << logText();
}

TEST_F(TheSentinelTest, ParameterRecordsAreReadAndWrittenInOrder)
{
    Reference<TheSentinel> part(new TheSentinel());
    PostProcessingSettings stored;
    stored.blit.passes[PPT_BLUR] = 5;
    stored.blit.gammaParams[1] = 2.2f;
    std::ostringstream file(std::ios::binary);
    ASSERT_TRUE(writePostProcessingBlock(file, stored));
    auto writeCurve = [&file](float value) {
        Reference<Envelope> curve(new Envelope());
        curve->addKey(EnvelopeKey::createStepped(value, 292.0f));
        curve->writeToStream(file);
    };
    writeCurve(1.0f);
    const float raw[12] = {0.04f, 0.5f, 0.25f, 1.5f, 2.0f, 3.0f, 4.0f, 7.0f, 8.0f, 2.5f, 0.55f, 0.125f};
    file.write(reinterpret_cast<const char*>(raw), sizeof(raw));
    writeCurve(0.75f);
    writeCurve(52.0f);
    std::string bytes = file.str();

    // Without a chain nothing can be read.
    std::istringstream noChain(bytes);
    EXPECT_FALSE(part->readFromStream(noChain));
    Reference<BlitEngine> chain(new BlitEngine());
    ASSERT_TRUE(chain->initiate(true, true, false, WIDTH, HEIGHT, "intro_gradient")) << logText();
    part->setBlitEngine(chain);

    std::istringstream complete(bytes);
    ASSERT_TRUE(part->readFromStream(complete));
    EXPECT_FLOAT_EQ(1.0f, part->getCameraEnvelope()->evaluate(300.0f));
    EXPECT_FLOAT_EQ(0.04f, part->getNormalOffset().x);
    EXPECT_FLOAT_EQ(4.0f, part->getParams().w);
    EXPECT_FLOAT_EQ(2.5f, part->getFieldOfViewOscillator().amplitude);
    EXPECT_FLOAT_EQ(0.125f, part->getFieldOfViewOscillator().phase);
    EXPECT_FLOAT_EQ(0.75f, part->getGammaEnvelope()->evaluate(300.0f));
    EXPECT_FLOAT_EQ(52.0f, part->getFieldOfViewEnvelope()->evaluate(300.0f));
    EXPECT_EQ(2, part->getBlitEngine()->getBlitSettings().passes[PPT_BLUR]);

    // Written back: the same records, the blur count as the part uses it.
    std::ostringstream written(std::ios::binary);
    ASSERT_TRUE(part->writeToStream(written));
    std::string expected = bytes;
    int32_t two = 2;
    std::memcpy(&expected[67], &two, 4);
    EXPECT_EQ(expected, written.str());

    // A file that ends among the raw values fails at the next curve.
    size_t rawStart = size_t(POST_PROCESSING_BLOCK_SIZE) + 60;
    std::istringstream cut(bytes.substr(0, rawStart + 20));
    Reference<TheSentinel> other(new TheSentinel());
    other->setBlitEngine(chain);
    EXPECT_FALSE(other->readFromStream(cut));
}
