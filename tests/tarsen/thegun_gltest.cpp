// The gun part on a real context with the data set the build lays out: it
// initiates from its scene and parameter files, builds its statues, collision
// shapes, tentacles and lights, and renders frames at four beats through its
// own update and draw. The frames are written as PNG files into the build folder.
#include "thegun/thegun.h"

#include "blitengine.h"
#include "contentreader.h"
#include "glcontext.h"
#include "gradienttextures.h"
#include "lightwavescenewriter.h"
#include "particlesystem.h"
#include "postprocessingblock.h"
#include "pngwriter.h"
#include "shapeextrude.h"
#include "springsystem.h"
#include "partimagetest.h"
#include "testsupport.h"
#include "threadpool.h"

#include "core/assert.h"

#include "math/envelope.h"
#include "math/envelopekey.h"
#include "math/gradientnoise.h"
#include "rend/device.h"
#include "rend/framebuffer.h"
#include "rend/framebufferregistry.h"
#include "rend/mesh.h"
#include "rend/meshregistry.h"
#include "rend/programregistry.h"
#include "rend/textureregistry.h"
#include "scenegraph/model.h"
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
const std::string SENTINEL_SCENE = "thesentinel.lwz";
// Beats of one frame at 30 frames a second and 140 beats a minute.
const float FRAME_BEATS = 140.0f / 60.0f / 30.0f;

class TheGunTest : public testsupport::PartImageTest
{
protected:
    TheGunTest() : PartImageTest("thegun-frames") {}

    void releaseParts() override
    {
        if (m_part != nullptr)
            m_part->terminate();
        m_part = nullptr;
    }

    bool initiatePart()
    {
        m_part = new TheGun();
        return m_part->initiate();
    }

    // A data directory in the test's own folder that shows the build's data
    // set through links, except for the scene named left out (and, when
    // given, the gun's scene, which is written from gunScene); the working
    // directory moves there, so the part reads it.
    void useDataWithout(const std::string& leftOut, const LightwaveScene* gunScene = nullptr)
    {
        namespace fs = std::filesystem;
        fs::path built(QV_BUILD_DATA_DIR);
        fs::path root = fs::absolute(fs::path(tempDir()) / "data-set");
        fs::create_directories(root / "data" / "scenes");
        for (const fs::directory_entry& entry : fs::directory_iterator(built))
            if (entry.path().filename() != "scenes")
                fs::create_symlink(entry.path(), root / "data" / entry.path().filename());
        for (const fs::directory_entry& entry : fs::directory_iterator(built / "scenes"))
        {
            std::string name = entry.path().filename().string();
            if (name != leftOut && !(gunScene != nullptr && name == "thegun.lwz"))
                fs::create_symlink(entry.path(), root / "data" / "scenes" / name);
        }
        if (gunScene != nullptr)
        {
            ASSERT_TRUE(writeLightwaveScene(*gunScene, (root / "data" / "scenes" / "thegun.lwz").string()));
        }
        fs::current_path(root);
    }

    // One frame's simulation at beat without its drawing: the scene and the
    // tentacles move on as in a drawn frame.
    void simulateFrame(float beat)
    {
        m_part->onUpdate(beat, 1.0f / 30.0f);
        ThreadPool::wait();
        m_part->getTentacleExtrude()->unmapVBO();
    }

    // One frame at beat: update, draw, read the finished picture back.
    void drawFrame(float beat) { drawPartFrame(*m_part, beat, beat, 1.0f / 30.0f); }

    // A failed assertion's record ("file.cpp : Class::function +line") or an
    // OpenGL error (" : GL_INVALID_ENUM" ...) in the log, or empty.
    std::string faultInLog() const
    {
        for (const std::string& line : logLines())
            if (isAssertionRecord(line) || line.find(" : GL_") != std::string::npos)
                return line;
        return std::string();
    }

    static bool isAssertionRecord(const std::string& line)
    {
        size_t colon = line.find(" : ");
        size_t plus = line.rfind(" +");
        if (colon == std::string::npos || plus == std::string::npos || plus < colon || plus + 2 >= line.size())
            return false;
        std::string file = line.substr(0, colon);
        bool source = (file.size() > 4 && file.compare(file.size() - 4, 4, ".cpp") == 0) ||
                      (file.size() > 2 && file.compare(file.size() - 2, 2, ".h") == 0);
        return source && line.find_first_not_of("0123456789", plus + 2) == std::string::npos;
    }

    Reference<TheGun> m_part;
};

using testsupport::FrameStats;
using testsupport::measure;

// Every particle of the tentacles is a finite point.
bool tentaclesFinite(TheGun& part)
{
    SpringSystem& springs = *part.getTentacleSprings();
    for (int i = 0; i < springs.getParticleCount(); ++i)
    {
        const Vector3<float>& p = springs.getParticlePosition(i);
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return false;
    }
    return true;
}
}

TEST_F(TheGunTest, FourBeatsRenderDarkStoneInRedLight)
{
    ASSERT_TRUE(initiatePart()) << logText();
    const float beats[4] = {368.0f, 388.0f, 410.0f, 430.0f};
    std::vector<std::vector<float>> frames;
    float played = 360.0f;
    for (float beat : beats)
    {
        // The tentacles follow the sentinel from the part's start on, at 30
        // frames a second as the program plays it; the last frames are drawn.
        for (; played < beat - 0.2f; played += FRAME_BEATS)
            simulateFrame(played);
        drawFrame(beat - 0.1f);
        drawFrame(beat);
        std::string path = saveFrame("thegun_beat" + std::to_string(int(beat)));
        FrameStats stats = measure(m_pixels);
        SCOPED_TRACE(path);
        EXPECT_TRUE(stats.finite);
        float luminance = testsupport::meanLuminance(stats);
        EXPECT_GT(luminance, 0.02f) << "black";
        EXPECT_LT(luminance, 0.45f) << "not dark stone";
        EXPECT_GT(stats.luminanceDeviation, 0.02f) << "uniform";
        // Red and amber light: red well above green, green above blue.
        EXPECT_GT(stats.mean[0], stats.mean[1] * 1.3f) << stats.mean[0] << " " << stats.mean[1] << " " << stats.mean[2];
        EXPECT_GT(stats.mean[1], stats.mean[2] * 0.9f) << stats.mean[0] << " " << stats.mean[1] << " " << stats.mean[2];
        EXPECT_TRUE(tentaclesFinite(*m_part));
        frames.push_back(m_pixels);
    }
    testsupport::expectDistinctFrames(frames, beats);
    EXPECT_EQ(0, testsupport::drainGLErrors());
    EXPECT_EQ("", faultInLog()) << logText();
}

TEST_F(TheGunTest, StatuesShapesAndTentaclesComeFromTheScene)
{
    ASSERT_TRUE(initiatePart()) << logText();
    EXPECT_EQ(6u, m_part->getStatues().size());
    // A box round each statue's body, the floor and the walls, a sphere round each head.
    int boxes = 0, spheres = 0;
    for (const Reference<Intersector>& shape : m_part->getIntersectors())
    {
        boxes += dynamic_cast<BoxIntersector*>(shape.get()) != nullptr;
        spheres += dynamic_cast<SphereIntersector*>(shape.get()) != nullptr;
    }
    EXPECT_EQ(9, boxes);
    EXPECT_EQ(6, spheres);
    ASSERT_TRUE(m_part->getTentacleSprings() != nullptr);
    EXPECT_EQ(128, m_part->getTentacleSprings()->getParticleCount());
    EXPECT_EQ(208, m_part->getTentacleSprings()->getEdgeCount());
    EXPECT_EQ(16, m_part->getTentacleExtrude()->getPathCount());
    ASSERT_TRUE(m_part->getParticleLights() != nullptr);
    EXPECT_EQ(2048, m_part->getParticleLights()->getCount());
    // The sentinel's mesh lights come from the sentinel part's own scene.
    EXPECT_FALSE(m_part->getMeshLights().empty());
    EXPECT_TRUE(m_part->getMeshLightProgram() != nullptr);
    EXPECT_EQ(1u, m_part->getShadowLights().size());
    // After the warm-up the tentacles hang below the sentinel, some on the
    // statues, none through the floor (the tunnel's floor lies at -4).
    SpringSystem& springs = *m_part->getTentacleSprings();
    for (int chain = 0; chain < 16; ++chain)
    {
        const Vector3<float>& root = springs.getParticlePosition(chain * 8);
        const Vector3<float>& tip = springs.getParticlePosition(chain * 8 + 7);
        EXPECT_LT(tip.y, root.y - 1.0f) << chain;
        for (int j = 0; j < 8; ++j)
            EXPECT_GT(springs.getParticlePosition(chain * 8 + j).y, -4.0f) << chain << " " << j;
    }

    // The mesh lights flicker: two frames a tenth of a beat apart light them differently.
    drawFrame(400.0f);
    std::vector<float> flicker = m_part->getSentinelLights().getLastFlicker();
    drawFrame(400.1f);
    ASSERT_EQ(m_part->getMeshLights().size(), flicker.size());
    float change = 0.0f;
    for (size_t i = 0; i < flicker.size(); ++i)
        change = std::max(change, std::fabs(flicker[i] - m_part->getSentinelLights().getLastFlicker()[i]));
    EXPECT_GT(change, 0.1f);

    // Played through, the tentacles stay finite and the tubes stay unmapped between frames.
    for (float beat = 360.0f; beat < 438.0f; beat += 3.0f)
    {
        m_device->resetDevice();
        m_part->onUpdate(beat, 1.0f / 30.0f);
        EXPECT_FLOAT_EQ(beat, m_part->getCurrentTime());
        m_part->onDraw(m_device, beat, 1.0f / 30.0f);
        EXPECT_FALSE(m_part->getTentacleExtrude()->isMapped());
        ASSERT_TRUE(tentaclesFinite(*m_part)) << beat;
    }
    EXPECT_EQ(0, testsupport::drainGLErrors());
    EXPECT_EQ("", faultInLog()) << logText();
}

TEST_F(TheGunTest, WithoutTheSentinelSceneThereAreNoMeshLightsAndFramesStillDraw)
{
    useDataWithout(SENTINEL_SCENE);
    clearLog();
    ASSERT_TRUE(initiatePart()) << logText();
    EXPECT_TRUE(m_part->getMeshLights().empty());
    EXPECT_TRUE(m_part->getMeshLightProgram() == nullptr);
    // The forward pass leaves the mesh lights out instead of drawing with no program.
    drawFrame(400.0f);
    FrameStats stats = measure(m_pixels);
    EXPECT_TRUE(stats.finite);
    EXPECT_GT(stats.luminanceDeviation, 0.02f);
    EXPECT_EQ(0, testsupport::drainGLErrors());
    EXPECT_EQ("", faultInLog()) << logText();
}

TEST_F(TheGunTest, ParameterRecordsReadAndWriteInOrderWithTwoBlurPasses)
{
    Reference<TheGun> part(new TheGun());
    PostProcessingSettings stored;
    stored.blit.passes[PPT_BLUR] = 5;
    stored.blit.gammaParams[1] = 2.2f;
    std::ostringstream file;
    ASSERT_TRUE(writePostProcessingBlock(file, stored));
    const std::string block = file.str();
    Reference<Envelope> cameras(new Envelope()), gamma(new Envelope());
    cameras->addKey(EnvelopeKey::createStepped(2.0f, 360.0f));
    gamma->addKey(EnvelopeKey::createLinear(0.75f, 360.0f));
    ASSERT_TRUE(cameras->writeToStream(file));
    const float raw[9] = {0.1f, 0.2f, 0.3f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f};
    file.write(reinterpret_cast<const char*>(raw), sizeof(raw));
    const size_t beforeGamma = file.str().size();
    ASSERT_TRUE(gamma->writeToStream(file));
    const std::string bytes = file.str();

    // Without a chain nothing can be read.
    std::istringstream noChain(bytes);
    EXPECT_FALSE(part->readFromStream(noChain));

    Reference<BlitEngine> chain(new BlitEngine());
    ASSERT_TRUE(chain->initiate(true, true, false, WIDTH, HEIGHT, "intro_gradient")) << logText();
    part->setBlitEngine(chain);
    // Cut short among the raw values: the gamma curve that should follow fails the read.
    std::istringstream cut(bytes.substr(0, beforeGamma - 10));
    EXPECT_FALSE(part->readFromStream(cut));

    std::istringstream complete(bytes);
    ASSERT_TRUE(part->readFromStream(complete));
    EXPECT_FLOAT_EQ(2.0f, part->getCameraEnvelope()->evaluate(400.0f));
    EXPECT_FLOAT_EQ(0.75f, part->getGammaEnvelope()->evaluate(400.0f));
    EXPECT_FLOAT_EQ(0.1f, part->getNormalOffset().x);
    EXPECT_FLOAT_EQ(0.3f, part->getNormalOffset().z);
    EXPECT_FLOAT_EQ(1.0f, part->getParams().x);
    EXPECT_FLOAT_EQ(4.0f, part->getParams().w);
    EXPECT_EQ(2, part->getBlitEngine()->getBlitSettings().passes[PPT_BLUR]);

    // Written back: the same records, the blur count as the part uses it.
    std::ostringstream written;
    ASSERT_TRUE(part->writeToStream(written));
    std::string expected = bytes;
    int32_t two = 2;
    std::memcpy(&expected[67], &two, 4);
    EXPECT_EQ(expected, written.str());
    EXPECT_EQ("", faultInLog()) << logText();
}

TEST_F(TheGunTest, WithoutItsMaterialProgramThePartGivesUpAndLeavesNothingBehind)
{
    ProgramRegistry::get("deferred/geometry_dot3") = nullptr;
    clearLog();
    EXPECT_FALSE(initiatePart());
    EXPECT_TRUE(logContains("unable to find program: deferred/geometry_dot3")) << logText();
    // The half-built node tree is taken apart (the leak check at exit sees what is not).
    m_part = nullptr;
    EXPECT_EQ("", faultInLog()) << logText();
}

TEST_F(TheGunTest, TheLogCheckSeesAFailedAssertion)
{
    // The checks above rely on it: a failed assertion's record is recognised.
    EXPECT_EQ("", faultInLog());
    QV_ASSERT(m_part != nullptr);
    EXPECT_NE("", faultInLog()) << logText();
}

TEST_F(TheGunTest, TheFirstSixStatueItemsEachDrawTheBinOfTheirLayer)
{
    // A camera, fillers up to the sentinel at record 5, then seven statue
    // items: the third names a layer the mesh has no bin for, the seventh
    // comes too late.
    LightwaveScene scene;
    LightwaveItem camera;
    camera.kind = LIK_CAMERA;
    camera.name = "Camera";
    camera.setStaticTransform(Vector3<float>(-30, 0, 0), Vector3<float>(1.57f, 0, 0));
    scene.add(camera);
    for (int i = 1; i < 5; ++i)
    {
        LightwaveItem filler;
        filler.kind = LIK_NULL_OBJECT;
        filler.name = "Filler" + std::to_string(i);
        filler.setStaticTransform(Vector3<float>(0, 0, 0), Vector3<float>(0, 0, 0));
        scene.add(filler);
    }
    LightwaveItem sentinel;
    sentinel.kind = LIK_NULL_OBJECT;
    sentinel.name = "Sentinel";
    sentinel.setStaticTransform(Vector3<float>(-45, 2, 0), Vector3<float>(0, 0, 0));
    sentinel.channels[0] = LightwaveEnvelope();
    sentinel.channels[0].key(lightwaveSecondsFromBeats(350.0f), -40.0f).key(lightwaveSecondsFromBeats(440.0f), -50.0f);
    scene.add(sentinel);
    const int layers[7] = {3, 1, 9, 2, 5, 6, 4};
    for (int i = 0; i < 7; ++i)
    {
        LightwaveItem statue;
        statue.kind = LIK_OBJECT_LAYER;
        statue.name = "Objects/tarsen-statues.lwo";
        statue.layer = layers[i];
        statue.setStaticTransform(Vector3<float>(-40.0f - 2.0f * float(i), -4, 3), Vector3<float>(0, 0, 0));
        scene.add(statue);
    }
    useDataWithout("", &scene);
    clearLog();
    ASSERT_TRUE(initiatePart()) << logText();
    EXPECT_TRUE(logContains("uses layer 9")) << logText();

    Reference<Mesh>& statues = MeshRegistry::get("statues");
    ASSERT_TRUE(statues != nullptr);
    const std::vector<Reference<Node>>& made = m_part->getStatues();
    const int expectedBins[5] = {2, 0, 1, 4, 5};
    ASSERT_EQ(5u, made.size());
    for (int i = 0; i < 5; ++i)
    {
        const SubModel* statue = dynamic_cast<const SubModel*>(made[i].get());
        ASSERT_TRUE(statue != nullptr);
        EXPECT_EQ(statues->getIndexBins()[expectedBins[i]].firstIndex, statue->getIndexBin().firstIndex) << i;
        EXPECT_EQ(2u, statue->getPassMask()) << i;
    }
    drawFrame(380.0f);
    EXPECT_EQ("", faultInLog()) << logText();
}
