// The skies part on a real context. Most cases run it over a small scene of
// their own (written with the scene writer into a data folder that otherwise
// links to the build's data set); the image case renders the build's data
// set at four beats and writes the frames as PNG files into the build folder.
#include "theskies/theskies.h"

#include "blitengine.h"
#include "contentreader.h"
#include "cubify/cubify.h"
#include "glcontext.h"
#include "gradienttextures.h"
#include "lightwavesceneloader.h"
#include "lightwavescenewriter.h"
#include "mssaoengine.h"
#include "particlesystem.h"
#include "pngwriter.h"
#include "postprocessingblock.h"
#include "shapeextrude.h"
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
#include "rend/vertexbuffer.h"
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
typedef Vector3<float> V3;
const float PI = 3.14159265f;

// Scene keys are timed in seconds while the part works in beats, so every key below passes through
// this conversion.
float seconds(float beats)
{
    return lightwaveSecondsFromBeats(beats);
}

// Later code gives single channels of such an item a fresh keyed envelope to animate them, as for
// the near camera, the tentacle root and the pipe.
LightwaveItem staticItem(LightwaveItemKind kind, const char* name, const V3& position, const V3& angles = V3(0, 0, 0))
{
    LightwaveItem item;
    item.kind = kind;
    item.name = name;
    item.setStaticTransform(position, angles);
    return item;
}

// Heading and pitch that turn a camera or light from eye towards target.
V3 lookAngles(const V3& eye, const V3& target)
{
    // Heading comes from the direction's x and z, and pitch from its y alone because d has unit
    // length; bank stays 0. For example, looking straight down from (0,0,0) to (0,-1,0) gives
    // pitch -asin(-1) = π/2.
    V3 d = target - eye;
    d.normalize();
    return V3(-std::atan2(-d.x, d.z), -std::asin(d.y), 0.0f);
}

// A small scene with what the part reads of the shared one: two cameras, a
// shadowed sun and a sky light, item 23 with five tentacles of four to eight
// items swaying over the plateau, and a "Pipe" from pipeStart to pipeStop
// (none when pipeStop is not above pipeStart).
LightwaveScene makeSkiesScene(float pipeStart, float pipeStop)
{
    LightwaveScene scene;
    // Both cameras aim at (0, 30, 20). Index 0 is named Near and index 1 is named Far.
    const V3 eyes[2] = {V3(0.0f, 34.0f, 78.0f), V3(-40.0f, 44.0f, 60.0f)};
    for (int c = 0; c < 2; ++c)
        scene.add(staticItem(LIK_CAMERA, c == 0 ? "Near" : "Far", eyes[c], lookAngles(eyes[c], V3(0, 30, 20))));
    // The near camera comes from far away long before the part and drifts on during it.
    scene.items[0].channels[2] = LightwaveEnvelope();
    // Channel 2 of the near camera is rekeyed to 160 at beat 0, the eye's 78 at beat 244 and 70 at
    // beat 292. It moves about 0.34 a beat before beat 244 and about 0.17 a beat after.
    scene.items[0].channels[2].key(seconds(0.0f), 160.0f, LST_LINEAR).key(seconds(244.0f), 78.0f, LST_LINEAR);
    scene.items[0].channels[2].key(seconds(292.0f), 70.0f, LST_LINEAR);
    LightwaveItem sun = staticItem(LIK_LIGHT, "Sun", V3(60, 120, 90), lookAngles(V3(60, 120, 90), V3(0, 20, 20)));
    sun.lightType = LLT_SPOT;
    sun.lightColor = V3(1.0f, 0.97f, 0.92f);
    sun.lightIntensity = 1.4f;
    sun.lightRange = 400.0f;
    sun.coneAngle = 30.0f;
    // The sun is the only light given a shadow type; the directional sky light below sets none.
    sun.shadowType = 1;
    scene.add(sun);
    LightwaveItem sky = staticItem(LIK_LIGHT, "Sky", V3(0, 100, 0), lookAngles(V3(0, 0, 0), V3(0.2f, -1.0f, -0.3f)));
    sky.lightType = LLT_DIRECTIONAL;
    sky.lightColor = V3(0.6f, 0.75f, 1.0f);
    sky.lightIntensity = 0.6f;
    scene.add(sky);
    // Null fillers pad the list so that the tentacle root added next receives index 23.
    while (scene.items.size() < 23)
        scene.add(staticItem(LIK_NULL_OBJECT, "Filler", V3(0, 0, 0)));

    LightwaveItem rootItem = staticItem(LIK_NULL_OBJECT, "TentacleRoot", V3(0, 44, 24));
    rootItem.channels[0] = LightwaveEnvelope();
    // Thirteen TCB keys, one every five beats from beat 240 to 300, sway channel 0 of the root
    // with 6 sin(1.3 k), between -6 and 6.
    for (int k = 0; k <= 12; ++k)
        rootItem.channels[0].key(seconds(240.0f + 5.0f * k), 6.0f * std::sin(float(k) * 1.3f), LST_TCB);
    int root = scene.add(rootItem);
    // Five tentacle heads, children of the root, sit 72 degrees apart on a circle of radius 10
    // around it.
    for (int t = 0; t < 5; ++t)
    {
        float a = float(t) / 5.0f * 2.0f * PI;
        int parent = scene.add([&] {
            LightwaveItem head = staticItem(LIK_NULL_OBJECT, "Tentacle", V3(10.0f * std::cos(a), 0, 10.0f * std::sin(a)));
            head.parent = root;
            return head;
        }());
        // Tentacle t gets 4 + t links, so four to eight. Each link hangs 3 units below the
        // previous one and steps 0.6 further out along the head's direction. parent then advances
        // to the newest link so the chain continues from it.
        for (int j = 0; j < 4 + t; ++j)
        {
            LightwaveItem link = staticItem(LIK_NULL_OBJECT, "Link", V3(0.6f * std::cos(a), -3.0f, 0.6f * std::sin(a)));
            link.parent = parent;
            parent = scene.add(link);
        }
    }
    // With pipeStop at or below pipeStart no Pipe item is added; this is how makeSkiesScene(0, 0)
    // leaves the pipe out.
    if (pipeStop > pipeStart)
    {
        LightwaveItem pipe = staticItem(LIK_NULL_OBJECT, "Pipe", V3(0, 0, 0));
        for (int c = 0; c < 3; ++c)
            pipe.channels[c] = LightwaveEnvelope();
        const int keys = 5;
        for (int k = 0; k < keys; ++k)
        {
            // Five keys spread the pipe evenly, with f = 0, 0.25, 0.5, 0.75 and 1. For 246 to 262
            // a key falls every four beats while channel 0 runs from -36 to 36.
            float f = float(k) / float(keys - 1);
            float beat = pipeStart + (pipeStop - pipeStart) * f;
            pipe.channels[0].key(seconds(beat), -36.0f + 72.0f * f, LST_TCB);
            pipe.channels[1].key(seconds(beat), 38.0f + 6.0f * std::sin(f * 5.0f), LST_TCB);
            pipe.channels[2].key(seconds(beat), 10.0f - 8.0f * std::cos(f * 4.0f), LST_TCB);
        }
        scene.add(pipe);
    }
    return scene;
}

// This fixture drives one TheSkies part on the shared context. Its helpers load data, start the
// part, draw frames into m_pixels and read back the cube buffer.
class TheSkiesTest : public testsupport::PartImageTest
{
protected:
    TheSkiesTest() : PartImageTest("theskies-frames", false) {}

    void releaseParts() override
    {
        // A part that was never created is skipped. One that was is terminated before its
        // reference is released.
        if (m_part != nullptr)
            m_part->terminate();
        m_part = nullptr;
    }

    // The build's data set as the program reads it (working directory: the build folder).
    void loadBuildData() { loadData(buildFolder()); }

    // A data folder of links into the build's data set with the given scene
    // in place of the shared one and, unless keepParameters, no "theskies.dat".
    void loadWithScene(const LightwaveScene& scene, bool keepParameters = true)
    {
        namespace fs = std::filesystem;
        // The run folder lives in the test's temporary directory, and data/scenes is created there
        // to hold the written scene.
        fs::path root = fs::path(tempDir()) / "run";
        fs::path data = root / "data";
        fs::create_directories(data / "scenes");
        // Each entry of the build's data set is linked by name, with two exceptions. The scenes
        // folder is skipped so it holds only the written scene, and the parameter file is skipped
        // when keepParameters is false.
        for (const fs::directory_entry& entry : fs::directory_iterator(QV_BUILD_DATA_DIR))
        {
            std::string name = entry.path().filename().string();
            if (name == "scenes" || (!keepParameters && name == "theskies.dat"))
                continue;
            fs::create_symlink(entry.path(), data / name);
        }
        // A fatal assertion here only leaves this helper, so callers check HasFatalFailure after
        // it, as every test here does.
        ASSERT_TRUE(writeLightwaveScene(scene, (data / "scenes" / "preparetofight.lwz").string()));
        // loadData receives the run folder, whose data folder stands in for the build's.
        loadData(root.string());
    }

    bool initiatePart()
    {
        m_part = new TheSkies();
        return m_part->initiate();
    }

    // One frame at beat: update, draw, read the finished picture back.
    void drawFrame(float beat) { drawPartFrame(*m_part, beat, beat, 1.0f / 30.0f); }

    // The points of the cubes' current buffer (eight floats each).
    std::vector<float> readCubePoints()
    {
        Reference<Cubify>& cubify = m_part->getCubify();
        std::vector<float> values(size_t(cubify->getParticleCount()) * 8);
        // With no particles there is nothing to read, so the buffer is neither bound nor queried.
        if (values.empty())
            return values;
        Reference<VertexBuffer> buffer = cubify->getVertexBuffer();
        buffer->bind();
        // Reads count · 8 floats from offset 0 of the buffer bound as GL_ARRAY_BUFFER.
        glGetBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(values.size() * sizeof(float)), values.data());
        buffer->unbind();
        return values;
    }

    Reference<TheSkies> m_part;
};

using testsupport::FrameStats;
using testsupport::measure;
}

TEST_F(TheSkiesTest, FourBeatsRenderCoolDistinctFramesWithCubes)
{
    // This case reads the full build data, so it shows the real scene rather than makeSkiesScene.
    loadBuildData();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(initiatePart()) << logText();
    const float beats[4] = {248.0f, 258.0f, 270.0f, 284.0f};
    std::vector<std::vector<float>> frames;
    for (float beat : beats)
    {
        // A frame 0.2 beats earlier is drawn first, so the checked frame continues from a recent
        // one instead of following a jump in time.
        drawFrame(beat - 0.2f);
        drawFrame(beat);
        // The file name carries the whole beat, for example theskies_beat248.
        std::string path = saveFrame("theskies_beat" + std::to_string(int(beat)));
        FrameStats stats = measure(m_pixels);
        SCOPED_TRACE(path);
        EXPECT_TRUE(stats.finite);
        float luminance = testsupport::meanLuminance(stats);
        // A mean luminance above 0.05 rules out a black frame, and a deviation above 0.02 rules
        // out a flat one.
        EXPECT_GT(luminance, 0.05f) << "black";
        EXPECT_GT(stats.luminanceDeviation, 0.02f) << "uniform";
        // A cool sky: blue above red.
        EXPECT_GT(stats.mean[2], stats.mean[0] * 1.1f) << stats.mean[0] << " " << stats.mean[1] << " " << stats.mean[2];
        // The tubes are there as cubes.
        EXPECT_GT(m_part->getCubify()->getParticleCount(), 100u);
        frames.push_back(m_pixels);
    }
    // The four stored frames must differ from each other, and each is labelled by its beat.
    testsupport::expectDistinctFrames(frames, beats);
    EXPECT_EQ(0, testsupport::drainGLErrors());
    EXPECT_FALSE(logContains("Assertion")) << logText();
}

TEST_F(TheSkiesTest, ParameterRecordsAreReadInOrderAndWrittenBackTheSame)
{
    loadBuildData();
    ASSERT_FALSE(HasFatalFailure());
    // Settings with five blur passes and a gamma parameter of 2.2 become the leading
    // post-processing block.
    PostProcessingSettings stored;
    stored.blit.passes[PPT_BLUR] = 5;
    stored.blit.gammaParams[1] = 2.2f;
    std::ostringstream blockStream;
    ASSERT_TRUE(writePostProcessingBlock(blockStream, stored));
    // Each curve is one linear key at beat 250, so it reads back exactly its value there.
    auto curve = [](float value) {
        Reference<Envelope> envelope(new Envelope());
        envelope->addKey(EnvelopeKey::createLinear(value, 250.0f));
        std::ostringstream stream;
        envelope->writeToStream(stream);
        return stream.str();
    };
    const float base[4] = {0.3f, 0.8f, 0.6f, 0.0f};
    const std::string raw(reinterpret_cast<const char*>(base), sizeof(base));
    const std::string block = blockStream.str();
    // The records are in the order the part reads them: post-processing block, camera curve, four
    // raw floats of cube base parameters, gamma curve, then cubify curve. The values 1, 2 and 3
    // show which getter each curve lands in.
    const std::string file = block + curve(1.0f) + raw + curve(2.0f) + curve(3.0f);

    Reference<TheSkies> part(new TheSkies());
    std::istringstream noChain(file);
    EXPECT_FALSE(part->readFromStream(noChain)) << "nothing is read without a chain";
    Reference<BlitEngine> chain(new BlitEngine());
    ASSERT_TRUE(chain->initiate(true, true, false, WIDTH, HEIGHT, "intro_gradient")) << logText();
    // Only after setBlitEngine does the same file read through.
    part->setBlitEngine(chain);
    std::istringstream complete(file);
    ASSERT_TRUE(part->readFromStream(complete));
    EXPECT_FLOAT_EQ(1.0f, part->getCameraEnvelope()->evaluate(250.0f));
    EXPECT_FLOAT_EQ(2.0f, part->getGammaEnvelope()->evaluate(250.0f));
    EXPECT_FLOAT_EQ(3.0f, part->getCubifyEnvelope()->evaluate(250.0f));
    // Only x, y and z of the raw base are checked; the fourth float is 0.
    EXPECT_FLOAT_EQ(0.3f, part->getCubifyBaseParams().x);
    EXPECT_FLOAT_EQ(0.8f, part->getCubifyBaseParams().y);
    EXPECT_FLOAT_EQ(0.6f, part->getCubifyBaseParams().z);
    EXPECT_EQ(2, chain->getBlitSettings().passes[PPT_BLUR]) << "the blur runs two passes whatever the file says";

    std::ostringstream written;
    ASSERT_TRUE(part->writeToStream(written));
    std::string expected = file;
    int32_t two = 2;
    // The written file must equal the input except for the four bytes at offset 67. There the
    // forced blur count 2 replaces the stored 5.
    std::memcpy(&expected[67], &two, 4);
    EXPECT_EQ(expected, written.str());

    // Every record must be there: cut anywhere, the file is refused.
    const size_t cuts[] = {block.size(), block.size() + curve(1.0f).size() + 8, file.size() - 1};
    for (size_t cut : cuts)
    {
        std::istringstream shortFile(file.substr(0, cut));
        EXPECT_FALSE(part->readFromStream(shortFile)) << cut;
    }
}

TEST_F(TheSkiesTest, TheTubesComeBackAsCubesEveryFrameAndAZeroCurveStaysFinite)
{
    // The pipe runs from beat 246 to 262, so beat 255 lies inside it.
    loadWithScene(makeSkiesScene(246.0f, 262.0f));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(initiatePart()) << logText();
    ASSERT_TRUE(m_part->getTentacleModel() != nullptr);
    ASSERT_TRUE(m_part->getPipeModel() != nullptr);
    EXPECT_EQ(5u, m_part->getTentacleAnchors().size());
    EXPECT_EQ(0u, m_part->getCubify()->getParticleCount()) << "nothing captured before the first frame";

    drawFrame(255.0f);
    Reference<Cubify>& cubify = m_part->getCubify();
    const unsigned count = cubify->getParticleCount();
    // One frame must give more than 100 cubes, within the cube buffer's capacity.
    EXPECT_GT(count, 100u);
    EXPECT_LE(count, cubify->getMaxParticleCount());
    const Vector4<float>& params = m_part->getCubifyParams();
    std::vector<float> points = readCubePoints();
    for (unsigned i = 0; i < count; ++i)
    {
        // Each cube has eight floats. p[0] is checked against the grid and p[3] against half a
        // cell; params.x is the cell size.
        const float* p = &points[size_t(i) * 8];
        for (int k = 0; k < 8; ++k)
            ASSERT_TRUE(std::isfinite(p[k])) << i;
        // A cube sits in the middle of a grid cell, no larger than the cell.
        float cells = p[0] / params.x - 0.5f;
        // A centre at (n + 0.5) · params.x gives a whole number here. For example, with a cell of
        // 2 a centre at 7 gives 3.
        ASSERT_NEAR(std::round(cells), cells, 1.0e-2f) << i;
        ASSERT_GT(p[3], 0.0f);
        ASSERT_LE(p[3], params.x * 0.5f + 1.0e-5f);
    }
    // Only the capture draws the tubes; the decals only their own pass.
    EXPECT_FALSE(m_part->getTentacleModel()->isEnabled());
    EXPECT_FALSE(m_part->getPipeModel()->isEnabled());
    EXPECT_FALSE(m_part->getDecalsNode()->isEnabled());
    EXPECT_FALSE(m_part->getTentacleExtrude()->isMapped());
    EXPECT_FALSE(m_part->getPipeExtrude()->isMapped());

    // A cubify curve at 0: the grid shrinks to its floor and the share stays finite.
    Reference<Envelope>& curve = m_part->getCubifyEnvelope();
    // The reference is replaced in place, so the part's next frame reads this curve. Its single
    // key at beat 0 holds the value 0 at every beat.
    curve = new Envelope();
    curve->addKey(EnvelopeKey::createLinear(0.0f, 0.0f));
    drawFrame(256.0f);
    EXPECT_TRUE(std::isfinite(m_part->getCubifyParams().y));
    EXPECT_LE(cubify->getParticleCount(), cubify->getMaxParticleCount());
    // The buffer is read again after the zero-curve frame, and every float in it must be finite.
    points = readCubePoints();
    for (float v : points)
        ASSERT_TRUE(std::isfinite(v));
    EXPECT_TRUE(measure(m_pixels).finite);
    EXPECT_EQ(0, testsupport::drainGLErrors());
    EXPECT_FALSE(logContains("Assertion")) << logText();
}

TEST_F(TheSkiesTest, TheFirstFrameOfTheCutShowsNothingOfTheFrameBefore)
{
    loadWithScene(makeSkiesScene(246.0f, 262.0f));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(initiatePart()) << logText();
    // What another part left behind: its pictures in every shared target.
    const char* shared[] = {"light_accumulation", "ssao_buffer", "backbuffer", "blur_temp", "blur", "dof",
                            "edge_buffer", "mlaa_buffer"};
    // Each shared target is filled with magenta, the colour the check below looks for.
    for (const char* name : shared)
    {
        Reference<Framebuffer>& target = FramebufferRegistry::get(name);
        ASSERT_TRUE(target != nullptr) << name;
        target->bind();
        glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        target->unbind();
    }
    // The clear colour is still magenta, so the default framebuffer is filled with it as well.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClear(GL_COLOR_BUFFER_BIT);

    drawFrame(244.0f);
    std::string path = saveFrame("theskies_cut");
    size_t stale = 0;
    // m_pixels holds four floats per pixel. A pixel with red and blue above 0.6 and green below
    // 0.3 counts as leftover magenta.
    for (size_t i = 0; i < m_pixels.size(); i += 4)
        if (m_pixels[i] > 0.6f && m_pixels[i + 1] < 0.3f && m_pixels[i + 2] > 0.6f)
            ++stale;
    EXPECT_EQ(0u, stale) << path;
    EXPECT_GT(m_part->getCubify()->getParticleCount(), 0u) << "the first frame already shows its cubes";
    // The view the scene was built with (beat 0) is not this frame's previous view.
    auto expectIdentity = [](const Matrix4<float>& m, const char* what) {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(r == c ? 1.0f : 0.0f, m(r, c), 1.0e-3f) << what << " " << r << "," << c;
    };
    // On the part's first frame, the MSSAO engine's previous view matrix must be the identity.
    expectIdentity(m_part->getBlitEngine()->getMSSAOEngine()->getPreviousMatrix(), "first frame");
    // Beat 244.1 follows closely as a continuing frame. The jump to 270 must then reset the
    // previous matrix to the identity again.
    drawFrame(244.1f);
    // A jump in time starts over the same way.
    drawFrame(270.0f);
    expectIdentity(m_part->getBlitEngine()->getMSSAOEngine()->getPreviousMatrix(), "after a jump");
    EXPECT_FALSE(logContains("Assertion")) << logText();
}

TEST_F(TheSkiesTest, WithoutAPipeItemThePartPlaysWithItsTentaclesOnly)
{
    // pipeStop is not above pipeStart, so the scene holds no Pipe item.
    loadWithScene(makeSkiesScene(0.0f, 0.0f));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(initiatePart()) << logText();
    EXPECT_TRUE(logContains("TheSkies::setupPipeExtrude() the scene has no \"Pipe\" item: no pipes")) << logText();
    EXPECT_TRUE(m_part->getPipeExtrude() == nullptr);
    EXPECT_TRUE(m_part->getPipeModel() == nullptr);
    // Without a pipe there are no branches, and so no particle blasters.
    EXPECT_TRUE(m_part->getParticleBlasters().empty());
    drawFrame(250.0f);
    // The tentacles alone still give cubes.
    EXPECT_GT(m_part->getCubify()->getParticleCount(), 0u);
    EXPECT_TRUE(measure(m_pixels).finite);
    EXPECT_FALSE(logContains("Assertion")) << logText();
}

TEST_F(TheSkiesTest, APipeTooShortToSweepIsRefusedAndNoFileMeansNoPart)
{
    // The pipe lasts half a beat, and keepParameters false leaves theskies.dat out of the data
    // folder.
    loadWithScene(makeSkiesScene(250.0f, 250.5f), false);
    ASSERT_FALSE(HasFatalFailure());
    LightwaveSceneLoader loader(140.0f);
    ASSERT_TRUE(loader.open("data/scenes/preparetofight.lwz"));
    Reference<TheSkies> part(new TheSkies());
    // setupPipeExtrude runs here on a part that was never initiated, and for this short pipe it
    // returns no mesh.
    EXPECT_TRUE(part->setupPipeExtrude(loader) == nullptr);
    EXPECT_TRUE(logContains("is too short to sweep: no pipes")) << logText();
    EXPECT_TRUE(part->getParticleBlasters().empty());

    // Everything else is there, but not "theskies.dat".
    EXPECT_FALSE(initiatePart());
    EXPECT_TRUE(logContains("TheSkies::createScene() unable to open data/theskies.dat")) << logText();
}

TEST_F(TheSkiesTest, BranchesDropOffThePipeInPairsWithTheirParticleStreams)
{
    loadWithScene(makeSkiesScene(246.0f, 262.0f));
    ASSERT_FALSE(HasFatalFailure());
    LightwaveSceneLoader loader(140.0f);
    ASSERT_TRUE(loader.open("data/scenes/preparetofight.lwz"));
    Reference<TheSkies> part(new TheSkies());
    // The 16-beat pipe gives one mesh with one index bin.
    Reference<Mesh> mesh = part->setupPipeExtrude(loader);
    ASSERT_TRUE(mesh != nullptr);
    EXPECT_EQ(1, mesh->getIndexBinCount());
    // There are 33 swept paths: the main pipe, whose blaster is index 0, and 32 branches.
    EXPECT_EQ(33, part->getPipeExtrude()->getPathCount());
    const std::vector<TheSkies::ParticleBlaster>& blasters = part->getParticleBlasters();
    ASSERT_EQ(33u, blasters.size());
    const float S = 246.0f, D = 16.0f;
    // Blaster 0 spans the whole pipe, from 246 to 262.
    EXPECT_NEAR(S, blasters[0].start, 1.0e-3f);
    EXPECT_NEAR(S + D, blasters[0].stop, 1.0e-3f);
    // Branches start in pairs. The first starts at S + D/16 = 247 and lasts 16 beats; its partner
    // starts D/32 = 0.5 later, at 247.5, and lasts 16.5. The last pair starts at 262 and 262.5.
    EXPECT_NEAR(S + D / 16.0f, blasters[1].start, 1.0e-3f);
    EXPECT_NEAR(S + D / 16.0f + 16.0f, blasters[1].stop, 1.0e-3f);
    EXPECT_NEAR(S + D / 16.0f + D / 32.0f, blasters[2].start, 1.0e-3f);
    EXPECT_NEAR(S + D / 16.0f + D / 32.0f + 16.5f, blasters[2].stop, 1.0e-3f);
    EXPECT_NEAR(S + D, blasters[31].start, 1.0e-3f);
    EXPECT_NEAR(S + D + D / 32.0f, blasters[32].start, 1.0e-3f);
    for (size_t b = 1; b < blasters.size(); ++b)
    {
        // Each key: the first branch of a pair drifts to -x, the second to +x; both fall and move to -z.
        const TheSkies::ParticleBlaster& branch = blasters[b];
        float sign = (b % 2 == 1) ? -1.0f : 1.0f;
        // Segment ends lie every two beats from t, which for the second branch of a pair is half a
        // beat after its start. The first segment reaches back to the branch's own start.
        float t = branch.start + (b % 2 == 1 ? 0.0f : 0.5f);
        for (int j = 0; j < 8; ++j)
        {
            float from = j == 0 ? branch.start : t + 2.0f * float(j);
            float to = t + 2.0f * float(j + 1);
            V3 a(branch.pathEnvelopes[0]->evaluate(from), branch.pathEnvelopes[1]->evaluate(from),
                 branch.pathEnvelopes[2]->evaluate(from));
            V3 c(branch.pathEnvelopes[0]->evaluate(to), branch.pathEnvelopes[1]->evaluate(to),
                 branch.pathEnvelopes[2]->evaluate(to));
            V3 d = c - a;
            // Over each two-beat segment, x moves 0.1 to 0.9 towards the branch's side, y falls
            // 0.5 to 1, and z drops 0.2 to 0.8.
            ASSERT_GE(d.x * sign, 0.1f - 1.0e-4f) << b << " " << j;
            ASSERT_LE(d.x * sign, 0.9f + 1.0e-4f) << b << " " << j;
            ASSERT_LE(d.y, -0.5f + 1.0e-4f) << b << " " << j;
            ASSERT_GE(d.y, -1.0f - 1.0e-4f) << b << " " << j;
            ASSERT_LE(d.z, -0.2f + 1.0e-4f) << b << " " << j;
            ASSERT_GE(d.z, -0.8f - 1.0e-4f) << b << " " << j;
        }
    }

    part->setupBlasters();
    ASSERT_TRUE(part->getBlasterParticles() != nullptr);
    // The count is 2048 particles for the main pipe plus 512 for each of the 32 branches, 18432 in
    // all.
    EXPECT_EQ(2048 + 32 * 512, part->getBlasterParticles()->getCount());
    const auto& particles = part->getBlasterParticles()->getParticles();
    // Branch particles follow the pipe's block: branch 1 begins at 2048 and branch 2 at 2560.
    EXPECT_EQ(2048, blasters[1].firstParticle);
    EXPECT_EQ(2048 + 512, blasters[2].firstParticle);
    // Particle k lies at path time start + k L / count, carried two beats early.
    EXPECT_FLOAT_EQ(S - 2.0f, particles[0].value1);
    // For the pipe L = D = 16 and the count is 2048. Particle 2047 therefore sits at 246 + 16 ·
    // 2047/2048 - 2, about 259.992.
    EXPECT_NEAR(S + D - D / 2048.0f - 2.0f, particles[2047].value1, 1.0e-3f);
    EXPECT_FLOAT_EQ(0.05f, particles[5].value0);
    EXPECT_FLOAT_EQ(0.125f, particles[5].value2);
    for (int i = 0; i < part->getBlasterParticles()->getCount(); ++i)
        ASSERT_LE(particles[i].vector1.length(), 0.5f * std::sqrt(2.0f) + 1.0e-4f) << i;

    part->setupDustParticles();
    const auto& dust = part->getDust()->getParticles();
    // Dust holds 2048 particles in two halves of 1024 that share the same height profile.
    ASSERT_EQ(2048, part->getDust()->getCount());
    for (int i = 0; i < 2048; ++i)
    {
        float rho = 100.0f - dust[i].position.y;
        // h falls from 1 at the start of each half to 0 at its end. So particle 0 needs rho in
        // [50, 150) and particle 1023 needs rho in [-50, 50).
        float h = 1.0f - std::pow(float(i % 1024) / 1023.0f, 2.0f);
        ASSERT_GE(rho, 100.0f * h - 50.0f - 1.0e-3f) << i;
        ASSERT_LT(rho, 100.0f * h + 50.0f + 1.0e-3f) << i;
        // The horizontal distance from the y axis equals |rho|, so each particle lies on a circle
        // whose radius is set by its height.
        ASSERT_NEAR(std::fabs(rho), std::sqrt(dust[i].position.x * dust[i].position.x + dust[i].position.z * dust[i].position.z),
                    1.0e-2f) << i;
        ASSERT_GE(dust[i].value0, 0.0f) << i;
        // value0 is at most 0.7 in the first half and 1.05 in the second.
        ASSERT_LE(dust[i].value0, 0.7f * (i >= 1024 ? 1.5f : 1.0f) + 1.0e-4f) << i;
    }
}
