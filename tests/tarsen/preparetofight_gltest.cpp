// The fighters' landing on a real context with the data set the build lays
// out: it initiates from the shared scene and its parameter file, builds its
// tentacles, strands and particles, renders frames at four beats through its
// own update and draw (written as PNG files into the build folder), and its
// spring step reads only what the main thread handed it.
#include "preparetofight/preparetofight.h"

#include "blitengine.h"
#include "contentreader.h"
#include "glcontext.h"
#include "gradienttextures.h"
#include "lightwavesceneloader.h"
#include "lightwavescenewriter.h"
#include "particlesystem.h"
#include "pngwriter.h"
#include "postprocessingblock.h"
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
#include "rend/mesh.h"
#include "rend/meshregistry.h"
#include "rend/programregistry.h"
#include "rend/textureregistry.h"
#include "scenegraph/group.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"
#include "sound/sounddevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace
{
// A failed assertion is logged as "<source> : <function> +<line>".
bool hasFailedCheck(const std::string& log)
{
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line))
    {
        size_t source = line.find(".cpp : ");
        size_t at = line.rfind(" +");
        if (source != std::string::npos && at != std::string::npos && at > source && at + 2 < line.size() &&
            line.find_first_not_of("0123456789", at + 2) == std::string::npos)
            return true;
    }
    return false;
}


class PrepareToFightTest : public testsupport::PartImageTest
{
protected:
    PrepareToFightTest() : PartImageTest("preparetofight-frames") {}

    void releaseParts() override
    {
        for (Reference<PrepareToFight>& part : {std::ref(m_part), std::ref(m_other)})
            if (part != nullptr)
                part->terminate();
        m_part = nullptr;
        m_other = nullptr;
    }

    bool initiatePart(Reference<PrepareToFight>& part)
    {
        part = new PrepareToFight();
        return part->initiate();
    }

    void drawFrame(PrepareToFight* part, float beat, float delta = 1.0f / 30.0f)
    {
        drawPartFrame(*part, beat, beat, delta);
    }

    // Every tentacle particle, in order.
    static std::vector<Vector3<float>> tentacleParticles(PrepareToFight& part)
    {
        std::vector<Vector3<float>> positions;
        const SpringSystem& springs = *part.getTentacleSprings();
        for (int i = 0; i < springs.getParticleCount(); ++i)
            positions.push_back(springs.getParticlePosition(i));
        return positions;
    }

    Reference<PrepareToFight> m_part;
    Reference<PrepareToFight> m_other;
};

using testsupport::FrameStats;
using testsupport::measure;
}

TEST_F(PrepareToFightTest, FourBeatsRenderWarmDistinctFrames)
{
    ASSERT_TRUE(initiatePart(m_part)) << logText();
    // Fighter arriving, a touch-down, tentacles swaying, blasters firing.
    const float beats[4] = {146.0f, 164.5f, 196.0f, 234.0f};
    const char* names[4] = {"arrival", "touchdown", "tentacles", "blasters"};
    std::vector<std::vector<float>> frames;
    for (int i = 0; i < 4; ++i)
    {
        float beat = beats[i];
        // A few beats of frames before the one kept, so that the tentacles
        // swing as they would in the program.
        const float step = 0.25f;
        for (float lead = beat - 4.0f; lead < beat; lead += step)
            drawFrame(m_part.get(), lead, step * 60.0f / 140.0f);
        drawFrame(m_part.get(), beat, step * 60.0f / 140.0f);
        std::string path = saveFrame(std::string("preparetofight_") + names[i]);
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
    EXPECT_FALSE(hasFailedCheck(logText())) << logText();
}

namespace
{
// Keeps a pool worker busy until released or until its time is up, so that a
// chain queued meanwhile is left for ThreadPool::wait to run.
class BusyWorkItem : public WorkItem
{
public:
    explicit BusyWorkItem(std::atomic<bool>* release) : m_release(release) {}
    void run() override
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
        while (!m_release->load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    }

private:
    std::atomic<bool>* m_release;
};
}

TEST_F(PrepareToFightTest, SpringStepUsesThePinsOfItsFrameWhateverTheMainThreadDoesToTheScene)
{
    ASSERT_TRUE(initiatePart(m_part)) << logText();
    ASSERT_TRUE(initiatePart(m_other)) << logText();
    ASSERT_FALSE(m_part->getTentacleAnchors().empty());
    {
        std::vector<Vector3<float>> a = tentacleParticles(*m_part), b = tentacleParticles(*m_other);
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i)
            ASSERT_EQ(0.0f, (a[i] - b[i]).length()) << "both start from the same warm-up";
    }
    std::atomic<bool> release(false);
    Reference<WorkItem> busy[2] = {Reference<WorkItem>(new BusyWorkItem(&release)),
                                   Reference<WorkItem>(new BusyWorkItem(&release))};
    for (int frame = 0; frame < 6; ++frame)
    {
        float beat = 148.0f + float(frame) * 0.5f;
        // The reference: frames as the program draws them.
        drawFrame(m_part.get(), beat);
        // The same frame while both workers are held, so that the spring chain
        // runs in wait, after the main thread has posed the whole scene at
        // another beat: a step that read the scene's nodes would see that pose.
        // (The held workers make onUpdate's empty-pool check report; its log
        // is not looked at here.)
        release = false;
        ThreadPool::addWorkItem(busy[0].get());
        ThreadPool::addWorkItem(busy[1].get());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        clearLog();
        m_device->resetDevice();
        m_other->onUpdate(beat, 1.0f / 30.0f);
        m_other->getScene()->update(beat + 40.0f);
        release = true;
        m_other->onDraw(m_device, beat, 1.0f / 30.0f);
        std::vector<Vector3<float>> expected = tentacleParticles(*m_part), actual = tentacleParticles(*m_other);
        ASSERT_EQ(expected.size(), actual.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            ASSERT_FLOAT_EQ(expected[i].x, actual[i].x) << "frame " << frame << " particle " << i;
            ASSERT_FLOAT_EQ(expected[i].y, actual[i].y) << "frame " << frame << " particle " << i;
            ASSERT_FLOAT_EQ(expected[i].z, actual[i].z) << "frame " << frame << " particle " << i;
        }
    }
}

TEST_F(PrepareToFightTest, TentaclesSwayAndStayFiniteAfterAStall)
{
    ASSERT_TRUE(initiatePart(m_part)) << logText();
    const std::vector<SpringAnchor>& anchors = m_part->getTentacleAnchors();
    ASSERT_EQ(6u, anchors.size());
    // Warm-up: every chain already hangs below its node at the first beat.
    for (const SpringAnchor& anchor : anchors)
    {
        const Vector3<float>& top = m_part->getTentacleSprings()->getParticlePosition(anchor.particle);
        const Vector3<float>& end = m_part->getTentacleSprings()->getParticlePosition(anchor.particle + 15);
        EXPECT_LT(end.y, top.y - 1.0f);
    }
    // While the fighter walks the free ends move from frame to frame.
    std::vector<Vector3<float>> before = tentacleParticles(*m_part);
    for (float beat = 200.0f; beat < 202.0f; beat += 0.1f)
        drawFrame(m_part.get(), beat);
    std::vector<Vector3<float>> after = tentacleParticles(*m_part);
    float moved = 0.0f;
    for (size_t i = 0; i < before.size(); ++i)
        moved = std::max(moved, (after[i] - before[i]).length());
    EXPECT_GT(moved, 0.5f);
    // A long stall, then frames again: nothing runs away.
    drawFrame(m_part.get(), 210.0f, 6.0f);
    drawFrame(m_part.get(), 210.1f, 1.0f / 30.0f);
    for (size_t a = 0; a < anchors.size(); ++a)
    {
        const Vector3<float>& pin = m_part->getTentacleSprings()->getParticlePosition(anchors[a].particle);
        EXPECT_NEAR(0.0f, (pin - anchors[a].node->getTransform().m_worldPosition).length(), 1.0e-4f);
        for (int j = 0; j < 16; ++j)
        {
            const Vector3<float>& p = m_part->getTentacleSprings()->getParticlePosition(anchors[a].particle + j);
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << a << " " << j;
            EXPECT_LT((p - pin).length(), 16.0f * 0.5f * 1.5f) << a << " " << j;
            EXPECT_GE(p.y, 0.75f - 1.0e-3f);
        }
        // The tube keys follow the particles.
        EXPECT_FLOAT_EQ(m_part->getTentacleSprings()->getParticlePosition(anchors[a].particle + 15).y,
                        anchors[a].envelopes[1]->evaluate(140.0f));
    }
    EXPECT_FALSE(hasFailedCheck(logText())) << logText();
}

TEST_F(PrepareToFightTest, SolesTouchDownOnTheBeatsOfTheWalkAndTheTracksClimbTheSlope)
{
    ASSERT_TRUE(initiatePart(m_part)) << logText();
    std::vector<PrepareToFight::FighterTouchDown>& touchDowns = m_part->getTouchDowns();
    ASSERT_EQ(56u, touchDowns.size());
    for (int i = 0; i < 20; ++i)
    {
        // The first leg takes the odd beats of the table, the second the even ones.
        int j = i < 10 ? 1 + 2 * i : 2 * (i - 10);
        const PrepareToFight::FighterTouchDown& t = touchDowns[i];
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(PrepareToFight::TOUCH_DOWN_BEATS[j], t.start);
        EXPECT_FLOAT_EQ(t.start + 8.0f, t.stop);
        // On the sole's beat the point just under the sole is on the ground.
        EXPECT_NEAR(-0.16f, t.position.y, 0.08f);
        ASSERT_TRUE(t.extrude != nullptr && t.extrude->getMesh() != nullptr);
        EXPECT_EQ(3, t.extrude->getPathCount());
    }
    // The fighter walks towards -z: each sole lands ahead of its last print.
    for (int i = 1; i < 10; ++i)
    {
        EXPECT_LT(touchDowns[i].position.z, touchDowns[i - 1].position.z);
        EXPECT_LT(touchDowns[10 + i].position.z, touchDowns[10 + i - 1].position.z);
    }
    EXPECT_NEAR(-2.0f, touchDowns[20].position.x, 1.0e-5f);
    EXPECT_NEAR(-0.2f, touchDowns[20].position.y, 1.0e-5f);
    EXPECT_NEAR(-21.0f, touchDowns[20].position.z, 1.0e-5f);
    EXPECT_FLOAT_EQ(168.0f, touchDowns[21].start);
    EXPECT_NEAR(14.5f, touchDowns[54].position.y, 1.0e-4f);
    EXPECT_FLOAT_EQ(244.0f, touchDowns[55].stop);

    // Frames queue the touch-downs whose window holds the beat, ends included.
    struct Case
    {
        float beat;
        int queued;
    } cases[] = {{150.0f, 0}, {155.94f, 1}, {163.94f, 1}, {164.0f, 2}, {168.0f, 4}, {244.0f, 1}};
    for (const Case& c : cases)
    {
        drawFrame(m_part.get(), c.beat);
        EXPECT_EQ(c.queued, m_part->getQueuedTouchDowns()) << c.beat;
        for (const PrepareToFight::FighterTouchDown& t : touchDowns)
            EXPECT_FALSE(t.extrude->isMapped());
        EXPECT_FALSE(m_part->getDecalsNode()->isEnabled());
    }
    EXPECT_FALSE(hasFailedCheck(logText())) << logText();
}

TEST_F(PrepareToFightTest, ParticlesLieAlongTheBlasterPathsAndInTheDustBowl)
{
    ASSERT_TRUE(initiatePart(m_part)) << logText();
    ASSERT_EQ(2u, m_part->getParticleBlasters().size());
    ASSERT_EQ(3072, m_part->getBlasterParticles()->getCount());
    const auto& particles = m_part->getBlasterParticles()->getParticles();
    for (const PrepareToFight::ParticleBlaster& blaster : m_part->getParticleBlasters())
    {
        EXPECT_EQ(blaster.firstParticle == 0 ? 0 : 1536, blaster.firstParticle);
        float step = (blaster.stop - blaster.start) / 1536.0f;
        EXPECT_FLOAT_EQ(blaster.start - 0.5f, particles[blaster.firstParticle].value1);
        EXPECT_NEAR(blaster.stop - step - 0.5f, particles[blaster.firstParticle + 1535].value1, 1.0e-3f);
        for (int k = 0; k < 1536; k += 97)
        {
            const ParticleSystem::Particle& p = particles[blaster.firstParticle + k];
            float t = p.value1 + 0.5f;
            Vector3<float> q(blaster.pathEnvelopes[0]->evaluate(t), blaster.pathEnvelopes[1]->evaluate(t),
                             blaster.pathEnvelopes[2]->evaluate(t));
            EXPECT_NEAR(0.0f, (p.position - q - p.vector1 * 0.1f).length(), 1.0e-3f);
            EXPECT_FLOAT_EQ(1.0f / 12.0f, p.value2);
        }
    }
    const auto& dust = m_part->getDustParticles()->getParticles();
    ASSERT_EQ(2048, m_part->getDustParticles()->getCount());
    for (int i : {0, 1024})
    {
        float rho = 100.0f - dust[i].position.y;
        EXPECT_GE(rho, 50.0f - 1.0e-3f);
        EXPECT_LT(rho, 150.0f);
    }
    for (int i : {1023, 2047})
    {
        float rho = 100.0f - dust[i].position.y;
        EXPECT_GE(rho, -50.0f - 1.0e-3f);
        EXPECT_LT(rho, 50.0f);
    }
}

TEST_F(PrepareToFightTest, MissingContentFailsTheStartWithALogLine)
{
    // Each entry taken out of its registry for one start, then put back.
    struct Case
    {
        std::function<void(bool)> swap;
        const char* message;
    };
    Reference<Mesh> mesh;
    Reference<Program> program;
    const Case cases[] = {
        {[&](bool out) { std::swap(MeshRegistry::get("fighter"), mesh); (void)out; }, "unable to find mesh: fighter"},
        {[&](bool out) { std::swap(ProgramRegistry::get("ptf/particle"), program); (void)out; },
         "unable to find program: ptf/particle"},
        {[&](bool out) { std::swap(ProgramRegistry::get("deferred/geometry_dot3"), program); (void)out; },
         "unable to find program: deferred/geometry_dot3"},
    };
    for (const Case& c : cases)
    {
        c.swap(true);
        clearLog();
        Reference<PrepareToFight> part(new PrepareToFight());
        EXPECT_FALSE(part->initiate()) << c.message;
        EXPECT_TRUE(logContains(c.message)) << logText();
        EXPECT_FALSE(hasFailedCheck(logText())) << logText();
        part->terminate();
        c.swap(false);
    }
    // Everything back: the part starts.
    ASSERT_TRUE(initiatePart(m_part)) << logText();
}

TEST_F(PrepareToFightTest, ParameterRecordsAreTheBlockThenTwoCurvesWithTwoBlurPasses)
{
    Reference<PrepareToFight> part(new PrepareToFight());
    PostProcessingSettings stored;
    stored.blit.passes[PPT_BLUR] = 5;
    stored.blit.gammaParams[1] = 2.2f;
    std::ostringstream blockStream;
    ASSERT_TRUE(writePostProcessingBlock(blockStream, stored));
    std::string block = blockStream.str();
    std::ostringstream curves;
    for (int i = 0; i < 2; ++i)
    {
        Reference<Envelope> curve(new Envelope());
        curve->addKey(EnvelopeKey::createStepped(float(i + 1), 132.0f));
        curve->addKey(EnvelopeKey::createStepped(float(i + 3), 200.0f));
        ASSERT_TRUE(curve->writeToStream(curves));
    }
    std::string first = curves.str().substr(0, curves.str().size() / 2);

    Reference<BlitEngine> chain(new BlitEngine());
    ASSERT_TRUE(chain->initiate(true, true, false, WIDTH, HEIGHT, "intro_gradient")) << logText();
    part->setBlitEngine(chain);
    // The block and one curve are not enough.
    std::istringstream short_(block + first, std::ios::binary);
    EXPECT_FALSE(part->readFromStream(short_));
    std::istringstream whole(block + curves.str() + "trailing", std::ios::binary);
    ASSERT_TRUE(part->readFromStream(whole));
    EXPECT_EQ(2, part->getBlitEngine()->getBlitSettings().passes[PPT_BLUR]);
    EXPECT_FLOAT_EQ(3.0f, part->getCameraEnvelope()->evaluate(210.0f));
    EXPECT_FLOAT_EQ(2.0f, part->getGammaEnvelope()->evaluate(150.0f));
    std::ostringstream written(std::ios::binary);
    ASSERT_TRUE(part->writeToStream(written));
    std::string expected = block + curves.str();
    ASSERT_EQ(expected.size(), written.str().size());
    // The block as the engine writes it back (blur forced to 2), then the curves unchanged.
    EXPECT_EQ(curves.str(), written.str().substr(block.size()));
}
