// The intro part on a real context with the data set the build lays out: it
// initiates from its scene, parameter and outline files, builds its swept
// meshes and particles, and renders frames at four beats through its own
// update and draw. The frames are written as PNG files into the build folder.
#include "intro/intro.h"

#include "blitengine.h"
#include "contentreader.h"
#include "postprocessingblock.h"
#include "glcontext.h"
#include "gradienttextures.h"
#include "lightwavescenewriter.h"
#include "lightwavesceneloader.h"
#include "particlesystem.h"
#include "pngwriter.h"
#include "shapeextrude.h"
#include "partimagetest.h"
#include "testsupport.h"
#include "scenegraph/group.h"
#include "math/envelope.h"
#include "math/envelopekey.h"
#include "rend/mesh.h"
#include "threadpool.h"

#include "math/gradientnoise.h"
#include "rend/device.h"
#include "rend/framebuffer.h"
#include "rend/framebufferregistry.h"
#include "rend/meshregistry.h"
#include "rend/programregistry.h"
#include "rend/textureregistry.h"
#include "scenegraph/node.h"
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

class IntroTest : public testsupport::PartImageTest
{
protected:
    IntroTest() : PartImageTest("intro-frames") {}

    void releaseParts() override
    {
        if (m_intro != nullptr)
            m_intro->terminate();
        m_intro = nullptr;
    }

    bool initiateIntro()
    {
        m_intro = new Intro();
        return m_intro->initiate();
    }

    // One frame at beat: update, draw, read the finished picture back.
    void drawFrame(float beat) { drawPartFrame(*m_intro, beat, beat, 1.0f / 30.0f); }

    Reference<Intro> m_intro;
};

using testsupport::FrameStats;
using testsupport::measure;
}

TEST_F(IntroTest, FourBeatsRenderWarmDistinctFrames)
{
    ASSERT_TRUE(initiateIntro()) << logText();
    const float beats[4] = {22.0f, 46.0f, 72.0f, 90.0f};
    std::vector<std::vector<float>> frames;
    for (float beat : beats)
    {
        // A few frames before the one kept, as the program would have drawn.
        drawFrame(beat - 0.2f);
        drawFrame(beat);
        std::string path = saveFrame("intro_beat" + std::to_string(int(beat)));
        FrameStats stats = measure(m_pixels);
        SCOPED_TRACE(path);
        EXPECT_TRUE(stats.finite);
        float luminance = testsupport::meanLuminance(stats);
        EXPECT_GT(luminance, 0.02f) << "black";
        EXPECT_GT(stats.luminanceDeviation, 0.02f) << "uniform";
        // Dusk: warm, red above blue.
        EXPECT_GT(stats.mean[0], stats.mean[2] * 1.15f) << stats.mean[0] << " " << stats.mean[1] << " " << stats.mean[2];
        frames.push_back(m_pixels);
    }
    testsupport::expectDistinctFrames(frames, beats);
    EXPECT_EQ(0, testsupport::drainGLErrors());
    EXPECT_FALSE(logContains("Assertion")) << logText();
}

// The share of pixels that burn hot and warm: near-white with red over blue.
float hotShare(const std::vector<float>& pixels)
{
    size_t hot = 0, n = pixels.size() / 4;
    for (size_t i = 0; i < n; ++i)
    {
        const float* p = &pixels[i * 4];
        if (p[0] > 0.95f && p[1] > 0.75f && p[0] > p[2] * 1.2f)
            ++hot;
    }
    return float(hot) / float(n);
}

TEST_F(IntroTest, OutlineLettersGlowHotWhileTheyAreDrawn)
{
    ASSERT_TRUE(initiateIntro()) << logText();
    ASSERT_EQ(9u, m_intro->getOutlinePaths().size());
    struct Case
    {
        float beat;
        bool letters;
    };
    // Before the letters, and in each of the two sections that write them.
    const Case cases[] = {{46.0f, false}, {72.0f, true}, {100.0f, true}};
    float shares[3] = {0.0f, 0.0f, 0.0f};
    for (const Case& c : cases)
    {
        drawFrame(c.beat - 0.2f);
        drawFrame(c.beat);
        saveFrame("intro_glow_beat" + std::to_string(int(c.beat)));
        int enabled = 0;
        for (const Reference<Node>& path : m_intro->getOutlinePaths())
            enabled += path->isEnabled() ? 1 : 0;
        EXPECT_EQ(c.letters, enabled > 0) << c.beat;
        shares[&c - cases] = hotShare(m_pixels);
    }
    // The letters' own light, not the lamps, makes the hot pixels.
    for (int i = 1; i < 3; ++i)
    {
        EXPECT_GT(shares[i], 0.01f) << cases[i].beat << ": " << shares[0] << " " << shares[i];
        EXPECT_GT(shares[i], shares[0] * 4.0f) << cases[i].beat << ": " << shares[0] << " " << shares[i];
    }
    EXPECT_EQ(0, testsupport::drainGLErrors());
}

TEST_F(IntroTest, SweptMeshesAndParticlesFollowTheScene)
{
    ASSERT_TRUE(initiateIntro()) << logText();
    // Nine outline paths, one bin each; one pipe of nine paths.
    ASSERT_TRUE(m_intro->getOutlineExtrude() != nullptr);
    EXPECT_EQ(9, m_intro->getOutlineExtrude()->getPathCount());
    EXPECT_EQ(9, m_intro->getOutlineExtrude()->getMesh()->getIndexBinCount());
    ASSERT_TRUE(m_intro->getPipeExtrude() != nullptr);
    EXPECT_EQ(9, m_intro->getPipeExtrude()->getPathCount());
    EXPECT_EQ(9, m_intro->getPipeExtrude()->getOutlineCount());
    const std::vector<Intro::ParticleBlaster>& blasters = m_intro->getParticleBlasters();
    ASSERT_EQ(9u, blasters.size());
    EXPECT_EQ(2560, m_intro->getBlasterParticles()->getCount());
    for (size_t i = 0; i < blasters.size(); ++i)
        EXPECT_EQ(i == 0 ? 0 : 512 + int(i - 1) * 256, blasters[i].firstParticle) << i;
    // The first particle of a stream lies at its start beat, the last one step short of its stop.
    const Intro::ParticleBlaster& pipe = blasters[0];
    const auto& particles = m_intro->getBlasterParticles()->getParticles();
    EXPECT_FLOAT_EQ(pipe.start, particles[0].value1);
    EXPECT_NEAR(pipe.stop - (pipe.stop - pipe.start) / 512.0f, particles[511].value1, 1.0e-4f);
    // The last branch starts one beat before the pipe's stop.
    EXPECT_NEAR(pipe.stop - 1.0f, blasters[8].start, 1.0e-4f);

    // Stars on the upper half of a shell 375 to 425 from the origin.
    const auto& stars = m_intro->getStarParticles()->getParticles();
    ASSERT_EQ(2048, m_intro->getStarParticles()->getCount());
    for (int i = 0; i < 2048; ++i)
    {
        float r = stars[i].position.length();
        ASSERT_GE(stars[i].position.y, 0.0f) << i;
        ASSERT_GE(r, 374.99f) << i;
        ASSERT_LE(r, 425.01f) << i;
        ASSERT_GE(stars[i].value0, 1.0f);
        ASSERT_LE(stars[i].value0, 1.4f);
    }

    // Frames queue the chains of their windows; decals stay off outside their pass.
    struct Case
    {
        float beat;
        bool outlines, pipes;
    } cases[] = {{60.0f, true, false}, {80.0f, false, true}, {108.0f, true, true}, {108.01f, true, false},
                 {110.0f, false, false}};
    for (const Case& c : cases)
    {
        drawFrame(c.beat);
        EXPECT_TRUE(m_intro->wasQueued(0)) << c.beat;
        EXPECT_EQ(c.outlines, m_intro->wasQueued(1)) << c.beat;
        EXPECT_EQ(c.pipes, m_intro->wasQueued(2)) << c.beat;
        EXPECT_FALSE(m_intro->getOutlineExtrude()->isMapped());
        EXPECT_FALSE(m_intro->getPipeExtrude()->isMapped());
        EXPECT_FALSE(m_intro->getDecalsNode()->isEnabled());
        EXPECT_FALSE(m_intro->getTerrainDecalNode()->isEnabled());
    }
    // The never-drawn aeroplane copy still follows its item: the clouds' uniform moves.
    drawFrame(10.0f);
    Vector4<float> first = m_intro->getAeroplanePosition();
    drawFrame(14.0f);
    Vector4<float> second = m_intro->getAeroplanePosition();
    EXPECT_GT(std::fabs(first.x - second.x) + std::fabs(first.z - second.z), 1.0f);
    EXPECT_FLOAT_EQ(15.0f, second.w);
    EXPECT_EQ(1u, m_intro->getShadowLights().size());
    EXPECT_FALSE(logContains("Assertion")) << logText();
}

namespace
{
// A scene of one group and the given "ExtrudePipe" paths (start and stop beats).
std::string writePipeScene(const std::string& dir, const std::vector<std::pair<float, float>>& pipes)
{
    LightwaveScene scene;
    LightwaveItem group;
    group.kind = LIK_NULL_OBJECT;
    group.name = "Group";
    group.setStaticTransform(Vector3<float>(0, 0, 0), Vector3<float>(0, 0, 0));
    scene.add(group);
    for (const auto& range : pipes)
    {
        LightwaveItem pipe;
        pipe.kind = LIK_NULL_OBJECT;
        pipe.name = "ExtrudePipe";
        pipe.setStaticTransform(Vector3<float>(0, 0, 0), Vector3<float>(0, 0, 0));
        pipe.channels[0] = LightwaveEnvelope();
        pipe.channels[0].key(lightwaveSecondsFromBeats(range.first), -10.0f).key(lightwaveSecondsFromBeats(range.second), 10.0f);
        pipe.channels[1] = LightwaveEnvelope::constant(20.0f);
        scene.add(pipe);
    }
    std::string path = dir + "/pipes.lws";
    writeLightwaveScene(scene, path);
    return path;
}

int countSiblingsAfter(const Reference<Node>& node)
{
    int count = 0;
    for (Node* n = node->getSibling().get(); n != nullptr; n = n->getSibling().get())
        ++count;
    return count;
}
}

TEST_F(IntroTest, APipeTooShortToSweepIsLeftOutAndTheOthersKept)
{
    LightwaveSceneLoader loader(140.0f);
    ASSERT_TRUE(loader.open(writePipeScene(tempDir(), {{80.0f, 80.2f}, {80.0f, 86.0f}})));
    Reference<Intro> intro(new Intro());
    Reference<Node> chainStart(new Group());
    clearLog();
    Reference<Mesh> mesh = intro->setupPipeExtrude(loader, chainStart);
    ASSERT_TRUE(mesh != nullptr);
    EXPECT_TRUE(logContains("too short to sweep")) << logText();
    EXPECT_EQ(9, mesh->getIndexBinCount());
    EXPECT_EQ(9u, intro->getParticleBlasters().size());
    // 8 sparks along the pipe, 16 along each of its 8 branches.
    EXPECT_EQ(136, countSiblingsAfter(chainStart));

    // The same scene gives the same branches.
    Reference<Intro> again(new Intro());
    Reference<Node> otherStart(new Group());
    ASSERT_TRUE(again->setupPipeExtrude(loader, otherStart) != nullptr);
    const Intro::ParticleBlaster& a = intro->getParticleBlasters()[5];
    const Intro::ParticleBlaster& b = again->getParticleBlasters()[5];
    for (float t = a.start; t <= a.stop; t += 0.25f)
        for (int c = 0; c < 3; ++c)
            EXPECT_FLOAT_EQ(a.pathEnvelopes[c]->evaluate(t), b.pathEnvelopes[c]->evaluate(t));
}

TEST_F(IntroTest, NoPipeItemMeansNoPipesRatherThanAnEmptySweep)
{
    LightwaveSceneLoader loader(140.0f);
    ASSERT_TRUE(loader.open(writePipeScene(tempDir(), {})));
    Reference<Intro> intro(new Intro());
    Reference<Node> chainStart(new Group());
    clearLog();
    EXPECT_TRUE(intro->setupPipeExtrude(loader, chainStart) == nullptr);
    EXPECT_TRUE(logContains("no pipes")) << logText();
    EXPECT_TRUE(intro->getPipeExtrude() == nullptr);
    EXPECT_TRUE(intro->getParticleBlasters().empty());
    EXPECT_EQ(0, countSiblingsAfter(chainStart));
    EXPECT_FALSE(logContains("Assertion")) << logText();
}

TEST_F(IntroTest, WithoutTheCloudProgramTheCloudsAreLeftOutAndFramesStillDraw)
{
    ProgramRegistry::get("terrain/cubed") = nullptr;
    clearLog();
    ASSERT_TRUE(initiateIntro()) << logText();
    EXPECT_TRUE(logContains("unable to find program: terrain/cubed")) << logText();
    drawFrame(30.0f);
    FrameStats stats = measure(m_pixels);
    EXPECT_TRUE(stats.finite);
    EXPECT_FALSE(logContains("Assertion")) << logText();
}

TEST_F(IntroTest, ParameterRecordsAreTheBlockThenThreeCurvesReadAndWrittenInOrder)
{
    Reference<Intro> intro(new Intro());
    PostProcessingSettings stored;
    stored.blit.passes[PPT_BLUR] = 5;
    stored.blit.gammaParams[1] = 2.2f;
    std::ostringstream blockStream;
    ASSERT_TRUE(writePostProcessingBlock(blockStream, stored));
    std::string block = blockStream.str();

    // Without a chain nothing can be read.
    std::istringstream noChain(block);
    EXPECT_FALSE(intro->readFromStream(noChain));

    // The block alone is not enough: the camera curve must follow.
    Reference<BlitEngine> chain(new BlitEngine());
    ASSERT_TRUE(chain->initiate(true, true, false, WIDTH, HEIGHT, "intro_gradient")) << logText();
    intro->setBlitEngine(chain);
    std::istringstream onlyBlock(block);
    EXPECT_FALSE(intro->readFromStream(onlyBlock));

    std::ostringstream curves;
    for (int i = 0; i < 3; ++i)
    {
        Reference<Envelope> curve(new Envelope());
        curve->addKey(EnvelopeKey::createStepped(float(i), 0.0f));
        curve->writeToStream(curves);
    }
    std::string file = block + curves.str();
    std::istringstream complete(file);
    ASSERT_TRUE(intro->readFromStream(complete));
    EXPECT_FLOAT_EQ(0.0f, intro->getCameraEnvelope()->evaluate(5.0f));
    EXPECT_FLOAT_EQ(1.0f, intro->getGammaEnvelope()->evaluate(5.0f));
    EXPECT_FLOAT_EQ(2.0f, intro->getDecalAlphaEnvelope()->evaluate(5.0f));
    // The blur runs two passes whatever the block says.
    EXPECT_EQ(2, intro->getBlitEngine()->getBlitSettings().passes[PPT_BLUR]);

    // Written back: the same records, the blur count as the part uses it.
    std::ostringstream written;
    ASSERT_TRUE(intro->writeToStream(written));
    std::string expected = file;
    int32_t two = 2;
    std::memcpy(&expected[67], &two, 4);
    EXPECT_EQ(expected, written.str());
}
