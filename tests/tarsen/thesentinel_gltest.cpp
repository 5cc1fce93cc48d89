// The sentinel part on a real context with the data set the build lays out:
// it initiates from its scene and parameter file, builds its tentacles,
// lights and particles, and renders frames through its own update and draw.
// The frames are written as PNG files into the build folder.
#include "thesentinel/thesentinel.h"

#include "contentreader.h"
#include "glcontext.h"
#include "gradienttextures.h"
#include "particlesystem.h"
#include "pngwriter.h"
#include "shapeextrude.h"
#include "springsystem.h"
#include "testsupport.h"
#include "threadpool.h"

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
#include "sound/sounddevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace
{
const int WIDTH = 640;
const int HEIGHT = 400;

class TheSentinelTest : public testsupport::GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        if (HasFatalFailure())
            return;
        m_target.destroy();
        bool created = false;
        for (int attempt = 0; attempt < 3 && !created; ++attempt)
            created = context().create(WIDTH, HEIGHT);
        ASSERT_TRUE(created) << context().getError();
        m_previousDirectory = std::filesystem::current_path().string();
        std::filesystem::current_path(std::filesystem::path(QV_BUILD_DATA_DIR).parent_path());
        if (getenv("SDL_AUDIODRIVER") == nullptr)
            setenv("SDL_AUDIODRIVER", "dummy", 1);
        TextureRegistry::initiate();
        FramebufferRegistry::initiate();
        ProgramRegistry::initiate();
        MeshRegistry::initiate();
        GradientNoise::initiate();
        ASSERT_TRUE(ThreadPool::initiate(2));
        m_soundDevice = new SoundDevice();
        ASSERT_TRUE(m_soundDevice->initiate(nullptr));
        ContentReader reader(WIDTH, HEIGHT, 0.0f, m_soundDevice);
        ASSERT_TRUE(reader.read("data/demo.xml")) << logText();
        ASSERT_TRUE(createGradientTextures("data/"));
        m_device = new Device();
        m_device->resetDevice();
    }

    void TearDown() override
    {
        if (m_part != nullptr)
            m_part->terminate();
        m_part = nullptr;
        m_device = nullptr;
        ThreadPool::terminate();
        MeshRegistry::terminate();
        ProgramRegistry::terminate();
        FramebufferRegistry::terminate();
        TextureRegistry::terminate();
        GradientNoise::terminate();
        m_soundDevice = nullptr;
        if (!m_previousDirectory.empty())
            std::filesystem::current_path(m_previousDirectory);
        GLTest::TearDown();
    }

    bool initiatePart()
    {
        m_part = new TheSentinel();
        return m_part->initiate();
    }

    // One frame at beat: update, draw, read the finished picture back.
    void drawFrame(float beat)
    {
        m_device->resetDevice();
        m_part->onUpdate(beat, 1.0f / 30.0f);
        m_part->onDraw(m_device, beat, 1.0f / 30.0f);
        m_device->setFramebuffer(Reference<Framebuffer>());
        m_pixels.assign(size_t(WIDTH) * HEIGHT * 4, 0.0f);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_FLOAT, m_pixels.data());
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

    std::string saveFrame(const std::string& name) const
    {
        std::string dir = std::string(QV_BINARY_DIR) + "/thesentinel-frames";
        std::filesystem::create_directories(dir);
        ColorImage image;
        image.width = WIDTH;
        image.height = HEIGHT;
        image.channels = 3;
        image.pixels.resize(size_t(WIDTH) * HEIGHT * 3);
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x)
                for (int k = 0; k < 3; ++k)
                {
                    float v = std::max(0.0f, m_pixels[(size_t(HEIGHT - 1 - y) * WIDTH + x) * 4 + k]);
                    image.pixels[(size_t(y) * WIDTH + x) * 3 + k] = (unsigned char)(std::min(1.0f, v) * 255.0f + 0.5f);
                }
        std::string path = dir + "/" + name + ".png";
        writeColorPng(path, image);
        return path;
    }

    Reference<SoundDevice> m_soundDevice;
    Reference<Device> m_device;
    Reference<TheSentinel> m_part;
    std::vector<float> m_pixels;
    std::string m_previousDirectory;
    float m_played = TheSentinel::START_BEAT;
};

struct FrameStats
{
    float mean[3] = {0.0f, 0.0f, 0.0f};
    float luminanceDeviation = 0.0f;
    bool finite = true;
};

FrameStats measure(const std::vector<float>& pixels)
{
    FrameStats stats;
    double sum[3] = {0.0, 0.0, 0.0}, lum = 0.0, lum2 = 0.0;
    size_t n = pixels.size() / 4;
    for (size_t i = 0; i < n; ++i)
    {
        const float* p = &pixels[i * 4];
        for (int k = 0; k < 3; ++k)
        {
            if (!std::isfinite(p[k]))
                stats.finite = false;
            else
                sum[k] += p[k];
        }
        double l = 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
        if (std::isfinite(l))
        {
            lum += l;
            lum2 += l * l;
        }
    }
    for (int k = 0; k < 3; ++k)
        stats.mean[k] = float(sum[k] / double(n));
    double m = lum / double(n);
    stats.luminanceDeviation = float(std::sqrt(std::max(0.0, lum2 / double(n) - m * m)));
    return stats;
}

float meanDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); i += 4)
        for (int k = 0; k < 3; ++k)
            sum += std::fabs(double(a[i + k]) - double(b[i + k]));
    return float(sum / double(a.size() / 4 * 3));
}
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
        float luminance = 0.2126f * stats.mean[0] + 0.7152f * stats.mean[1] + 0.0722f * stats.mean[2];
        EXPECT_GT(luminance, 0.01f) << "black";
        EXPECT_GT(stats.luminanceDeviation, 0.015f) << "uniform";
        // Dark stone: a dim picture, lit red: red well above green and blue.
        EXPECT_LT(luminance, 0.35f) << "not dark";
        EXPECT_GT(stats.mean[0], stats.mean[1] * 1.4f) << stats.mean[0] << " " << stats.mean[1] << " " << stats.mean[2];
        EXPECT_GT(stats.mean[0], stats.mean[2] * 1.4f) << stats.mean[0] << " " << stats.mean[1] << " " << stats.mean[2];
        frames.push_back(m_pixels);
    }
    for (size_t i = 0; i < frames.size(); ++i)
        for (size_t j = i + 1; j < frames.size(); ++j)
            EXPECT_GT(meanDifference(frames[i], frames[j]), 0.01f) << beats[i] << " and " << beats[j];
    EXPECT_EQ(0, testsupport::drainGLErrors());
    EXPECT_FALSE(logContains("Assertion")) << logText();
}
