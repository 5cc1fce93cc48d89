/*
 * Drives image tests of parts on a real GL context. SetUp recreates the context at the frame size
 * and, unless told not to, loads the data set. drawPartFrame runs a part's update and draw and
 * reads the back buffer into m_pixels, and saveFrame writes that buffer as a PNG. TearDown first
 * lets the test terminate its parts and then undoes loadData only if it ran. The free functions
 * reduce RGBA float frames to mean colour, luminance spread, finiteness and differences.
 */
#include "partimagetest.h"

#include "contentreader.h"
#include "gradienttextures.h"
#include "pngwriter.h"
#include "threadpool.h"

#include "math/gradientnoise.h"
#include "rend/framebuffer.h"
#include "rend/framebufferregistry.h"
#include "rend/meshregistry.h"
#include "rend/programregistry.h"
#include "rend/textureregistry.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace testsupport
{
PartImageTest::PartImageTest(const std::string& frameFolder, bool loadOnSetUp, int width, int height)
    : m_width(width), m_height(height), m_frameFolder(frameFolder), m_loadOnSetUp(loadOnSetUp)
{
}

void PartImageTest::SetUp()
{
    // A fatal failure in the base SetUp leaves no context to work with.
    GLTest::SetUp();
    if (HasFatalFailure())
        return;
    // A window as large as the frame: the post-processing chain ends in its back buffer.
    m_target.destroy();
    // The base target is dropped, and the context is recreated at the frame size with up to three
    // attempts.
    bool created = false;
    for (int attempt = 0; attempt < 3 && !created; ++attempt)
        created = context().create(m_width, m_height);
    ASSERT_TRUE(created) << context().getError();
    // Remembered so TearDown can return to it, because loadData changes the working directory.
    m_previousDirectory = std::filesystem::current_path().string();
    if (getenv("SDL_AUDIODRIVER") == nullptr)
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (m_loadOnSetUp)
        loadData(buildFolder());
}

void PartImageTest::TearDown()
{
    releaseParts();
    m_device = nullptr;
    // Only what loadData started is ended, so a test without loadOnSetUp that never calls loadData
    // skips this.
    if (m_loaded)
    {
        ThreadPool::terminate();
        MeshRegistry::terminate();
        ProgramRegistry::terminate();
        FramebufferRegistry::terminate();
        TextureRegistry::terminate();
        GradientNoise::terminate();
    }
    m_soundDevice = nullptr;
    // Empty when SetUp stopped before recording it.
    if (!m_previousDirectory.empty())
        std::filesystem::current_path(m_previousDirectory);
    GLTest::TearDown();
}

std::string PartImageTest::buildFolder()
{
    // The parent of the configured data folder.
    return std::filesystem::path(QV_BUILD_DATA_DIR).parent_path().string();
}

void PartImageTest::loadData(const std::string& directory)
{
    std::filesystem::current_path(directory);
    // Set before the assertions below, so TearDown still cleans up when loading fails partway.
    m_loaded = true;
    TextureRegistry::initiate();
    FramebufferRegistry::initiate();
    ProgramRegistry::initiate();
    MeshRegistry::initiate();
    GradientNoise::initiate();
    ASSERT_TRUE(ThreadPool::initiate(2));
    m_soundDevice = new SoundDevice();
    ASSERT_TRUE(m_soundDevice->initiate(nullptr));
    ContentReader reader(m_width, m_height, 0.0f, m_soundDevice);
    ASSERT_TRUE(reader.read("data/demo.xml")) << logText();
    ASSERT_TRUE(createGradientTextures("data/"));
    m_device = new Device();
    m_device->resetDevice();
}

void PartImageTest::drawPartFrame(Part& part, float beat, float drawBeat, float delta, bool read)
{
    m_device->resetDevice();
    part.onUpdate(beat, delta);
    part.onDraw(m_device, drawBeat, delta);
    // The default framebuffer is bound again so the back buffer holds the final picture for
    // readFrame.
    m_device->setFramebuffer(Reference<Framebuffer>());
    if (read)
        readFrame();
}

void PartImageTest::readFrame()
{
    // Each read starts from a zeroed buffer of width × height RGBA floats.
    m_pixels.assign(size_t(m_width) * m_height * 4, 0.0f);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_FLOAT, m_pixels.data());
}

std::string PartImageTest::saveFrame(const std::string& name) const
{
    std::string dir = std::string(QV_BINARY_DIR) + "/" + m_frameFolder;
    std::filesystem::create_directories(dir);
    ColorImage image;
    image.width = m_width;
    image.height = m_height;
    image.channels = 3;
    image.pixels.resize(size_t(m_width) * m_height * 3);
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            for (int k = 0; k < 3; ++k)
            {
                // Rows are flipped because GL's first row is the bottom one; alpha is dropped, and
                // each channel is clamped to 0..1 and rounded, so 0.5 gives 128.
                float v = std::max(0.0f, m_pixels[(size_t(m_height - 1 - y) * m_width + x) * 4 + k]);
                image.pixels[(size_t(y) * m_width + x) * 3 + k] = (unsigned char)(std::min(1.0f, v) * 255.0f + 0.5f);
            }
    std::string path = dir + "/" + name + ".png";
    writeColorPng(path, image);
    return path;
}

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
            // A non-finite channel marks the frame and stays out of the sums, but the means still
            // divide by every pixel.
            if (!std::isfinite(p[k]))
                stats.finite = false;
            else
                sum[k] += p[k];
        }
        // Rec. 709 luminance; pixels whose luminance is not finite are left out of the spread.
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
    // Standard deviation as sqrt(E[l²] − E[l]²), clamped at zero against rounding below it.
    stats.luminanceDeviation = float(std::sqrt(std::max(0.0, lum2 / double(n) - m * m)));
    return stats;
}

float meanLuminance(const FrameStats& stats)
{
    // With all pixels finite, this equals the mean of the per-pixel luminances, because the
    // weights are linear.
    return 0.2126f * stats.mean[0] + 0.7152f * stats.mean[1] + 0.0722f * stats.mean[2];
}

float meanDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    double sum = 0.0;
    // Alpha is ignored, and the divisor counts colour channels, so two pixels give 6; both frames
    // are walked by the length of a.
    for (size_t i = 0; i < a.size(); i += 4)
        for (int k = 0; k < 3; ++k)
            sum += std::fabs(double(a[i + k]) - double(b[i + k]));
    return float(sum / double(a.size() / 4 * 3));
}
}
