// The last part on a real context with the data set the build lays out: it
// initiates from its scene and parameter file, builds the hall, the fighters,
// their fire tubes and the particle flow, and renders frames at four beats
// through its own update and draw; the frames are written as PNG files into
// the build folder. The two fire-tube chains are run at the same time over
// the shared room shapes and must come out as they do one after the other.
#include "thefight/thefight.h"

#include "blitengine.h"
#include "contentreader.h"
#include "glcontext.h"
#include "gradienttextures.h"
#include "particleflow/particleflow.h"
#include "pngwriter.h"
#include "springsystem.h"
#include "partimagetest.h"
#include "testsupport.h"
#include "threadpool.h"

#include "core/gzstream.h"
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
#include <thread>

namespace
{
const float DELTA = 1.0f / 30.0f;

class TheFightTest : public testsupport::PartImageTest
{
protected:
    TheFightTest() : PartImageTest("thefight-frames") {}

    void releaseParts() override
    {
        for (Reference<TheFight>* part : {&m_part, &m_other})
        {
            if (*part != nullptr)
                (*part)->terminate();
            *part = nullptr;
        }
    }

    // One frame at beat: update, draw, read the finished picture back.
    void drawFrame(float beat, bool read = true) { drawPartFrame(*m_part, beat, beat, DELTA, read); }

    // Frames from one beat to another in steps of a quarter beat, as the program would draw them.
    void play(float from, float to)
    {
        for (float beat = from; beat < to; beat += 0.25f)
            drawFrame(beat, false);
        drawFrame(to);
    }

    Reference<TheFight> m_part;
    Reference<TheFight> m_other;
};

using testsupport::FrameStats;
using testsupport::measure;

void expectGoodFrame(const std::vector<float>& pixels, const std::string& path)
{
    FrameStats stats = measure(pixels);
    SCOPED_TRACE(path);
    EXPECT_TRUE(stats.finite);
    float luminance = testsupport::meanLuminance(stats);
    EXPECT_GT(luminance, 0.02f) << "black";
    EXPECT_GT(stats.luminanceDeviation, 0.02f) << "uniform";
    // Pale stone in warm light and orange fire: red above blue.
    EXPECT_GT(stats.mean[0], stats.mean[2]) << stats.mean[0] << " " << stats.mean[1] << " " << stats.mean[2];
}
}

TEST_F(TheFightTest, FourMomentsRenderDistinctFramesAndTheFlowStaysWithinItsCapacity)
{
    m_part = new TheFight();
    ASSERT_TRUE(m_part->initiate()) << logText();
    std::vector<std::vector<float>> frames;
    std::vector<std::string> names;

    // The fighters squaring up.
    drawFrame(465.8f, false);
    drawFrame(466.0f);
    names.push_back(saveFrame("thefight_beat466_fighters"));
    frames.push_back(m_pixels);

    // The first fire tubes in flight and falling, shedding particles.
    play(482.0f, 495.0f);
    names.push_back(saveFrame("thefight_beat495_firetubes"));
    frames.push_back(m_pixels);
    EXPECT_GT(m_part->getParticleFlow()->getParticleCount(), 0u);

    // The flow drawn to the fighters.
    play(507.0f, 514.0f);
    names.push_back(saveFrame("thefight_beat514_flow"));
    frames.push_back(m_pixels);

    // The floor balls, the ring's particles settling on them.
    play(523.5f, 536.0f);
    names.push_back(saveFrame("thefight_beat536_floorballs"));
    frames.push_back(m_pixels);
    unsigned count = m_part->getParticleFlow()->getParticleCount();
    EXPECT_GT(count, 1000u);
    EXPECT_LE(count, unsigned(TheFight::PARTICLE_CAPACITY));

    for (size_t i = 0; i < frames.size(); ++i)
        expectGoodFrame(frames[i], names[i]);
    testsupport::expectDistinctFrames(frames, names);
    // Every emission fired once; the emitter and the decals are off outside their passes.
    for (const std::pair<float, bool>& entry : m_part->getEmissionSchedule())
        EXPECT_TRUE(entry.second) << entry.first;
    EXPECT_FALSE(m_part->getEmitter()->isEnabled());
    EXPECT_FALSE(m_part->getDecalsNode()->isEnabled());
    EXPECT_EQ(0, testsupport::drainGLErrors());
    EXPECT_FALSE(logContains("Assertion")) << logText();
    EXPECT_FALSE(logContains("GL_INVALID")) << logText();
}

TEST_F(TheFightTest, SceneConstructionFollowsTheData)
{
    m_part = new TheFight();
    ASSERT_TRUE(m_part->initiate()) << logText();
    // Five emissions: the ring at 524, then each tube 3.25 beats after its start.
    const float beats[5] = {524.0f, 486.25f, 502.0f, 494.5f, 510.0f};
    ASSERT_EQ(5u, m_part->getEmissionSchedule().size());
    for (int j = 0; j < 5; ++j)
        EXPECT_FLOAT_EQ(beats[j], m_part->getEmissionSchedule()[j].first) << j;
    EXPECT_EQ(12u, m_part->getFighter1Intersectors().size());
    EXPECT_EQ(12u, m_part->getFighter2Intersectors().size());
    EXPECT_EQ(m_part->getFighter1Intersectors().size(), m_part->getFighterBoxCentres().size());
    EXPECT_EQ(6u, m_part->getFloorBalls().size());
    // The floor and the room's boxes.
    EXPECT_GE(m_part->getEnvironment().size(), 2u);
    ASSERT_TRUE(m_part->getParticleFlow() != nullptr);
    EXPECT_EQ(unsigned(TheFight::PARTICLE_CAPACITY), m_part->getParticleFlow()->getMaxParticleCount());
    // Two tubes per fighter, 49 particles each, laid from the launching hand towards the target.
    for (TheFight::FighterFire* fire : {&m_part->getFighter1Fire(), &m_part->getFighter2Fire()})
    {
        ASSERT_EQ(2u, fire->anchors.size());
        EXPECT_EQ(98, fire->springSystem->getParticleCount());
        EXPECT_EQ(0, fire->anchors[0].nodeCount);
        EXPECT_EQ(49, fire->anchors[1].firstParticle);
    }

    // Attractors: the fighters before 524, the floor balls from it.
    drawFrame(523.9f, false);
    EXPECT_FLOAT_EQ(0.16f, m_part->getSpheres()[0].w);
    drawFrame(524.0f, false);
    EXPECT_FLOAT_EQ(0.4225f, m_part->getSpheres()[0].w);
    EXPECT_FALSE(m_part->getEmissionSchedule()[0].second) << "the ring fires after 524, not at it";
    drawFrame(524.1f, false);
    EXPECT_TRUE(m_part->getEmissionSchedule()[0].second);
    EXPECT_FALSE(logContains("Assertion")) << logText();
}

TEST_F(TheFightTest, FireTubeChainsRunTogetherAsTheyRunOneAfterTheOther)
{
    // Two parts from the same data: one steps its two tube chains one after
    // the other, the other on two threads at once. Both query the same room
    // shapes; with shared contacts the concurrent run would drift.
    m_part = new TheFight();
    ASSERT_TRUE(m_part->initiate()) << logText();
    m_other = new TheFight();
    ASSERT_TRUE(m_other->initiate()) << logText();

    float beat = 492.0f;
    for (int frame = 0; frame < 150; ++frame, beat += 0.07f)
    {
        for (TheFight* part : {m_part.get(), m_other.get()})
        {
            part->setTime(beat);
            for (int i = 0; i < 2; ++i)
                part->getWorkItem(i)->setTime(beat, DELTA);
        }
        m_part->getWorkItem(0)->run();
        m_part->getWorkItem(1)->run();
        std::thread first([&] { m_other->getWorkItem(0)->run(); });
        std::thread second([&] { m_other->getWorkItem(1)->run(); });
        first.join();
        second.join();
    }
    int floorContacts = 0;
    for (int f = 0; f < 2; ++f)
    {
        const SpringSystem& serial = *(f == 0 ? m_part->getFighter1Fire() : m_part->getFighter2Fire()).springSystem;
        const SpringSystem& together = *(f == 0 ? m_other->getFighter1Fire() : m_other->getFighter2Fire()).springSystem;
        ASSERT_EQ(serial.getParticleCount(), together.getParticleCount());
        for (int i = 0; i < serial.getParticleCount(); ++i)
        {
            const Vector3<float>& a = serial.getParticlePosition(i);
            const Vector3<float>& b = together.getParticlePosition(i);
            ASSERT_EQ(0, std::memcmp(&a, &b, sizeof(a))) << "fighter " << f + 1 << " particle " << i;
            if (a.y < 0.25f)
                ++floorContacts;
        }
    }
    // The first tubes of both fighters lie on the floor.
    EXPECT_GT(floorContacts, 60);
    EXPECT_FALSE(logContains("Assertion")) << logText();
}

TEST_F(TheFightTest, ParameterFileReadsBackAsWrittenAndRefusesAShortFile)
{
    m_part = new TheFight();
    ASSERT_TRUE(m_part->initiate()) << logText();
    std::string bytes;
    {
        gzifstream file("data/thefight.dat", std::ios::in | std::ios::binary);
        ASSERT_TRUE(file.is_open());
        std::ostringstream copy(std::ios::binary);
        copy << file.rdbuf();
        bytes = copy.str();
    }
    // What the part writes is what it read.
    std::ostringstream written(std::ios::binary);
    ASSERT_TRUE(m_part->writeToStream(written));
    EXPECT_EQ(bytes, written.str());
    {
        std::istringstream whole(bytes, std::ios::binary);
        EXPECT_TRUE(m_part->readFromStream(whole));
    }
    // Cut among the seven raw values, or within the last curve: refused.
    const size_t gammaCurve = 4 + 4 * 4 + 7 * 40; // the last curve's tag, header and seven keys
    for (size_t cut : {bytes.size() - gammaCurve - 20, bytes.size() - gammaCurve - 1, bytes.size() - 10})
    {
        std::istringstream shortFile(bytes.substr(0, cut), std::ios::binary);
        EXPECT_FALSE(m_part->readFromStream(shortFile)) << cut;
    }
}
