// The file writers of the content tools.
#include "audiowriter.h"
#include "io/jpegdecoder.h"
#include "jpegwriter.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sndfile.h>
#include <vector>

TEST(AudioWriterTest, WritesOggVorbisThatReadsBackFrameExact)
{
    std::string dir = testsupport::makeTempDir("audiowriter");
    // Three seconds plus 17 frames, so a writer that drops a partial block would fail the exact
    // frame count.
    const long frames = 44100 * 3 + 17;
    std::vector<float> samples(frames * 2);
    for (long n = 0; n < frames; ++n)
    {
        // Interleaved stereo: 440 Hz at 0.5 amplitude on the left and 660 Hz at 0.25 on the right.
        samples[2 * n] = 0.5f * std::sin(2.0f * 3.14159265f * 440.0f * n / 44100.0f);
        samples[2 * n + 1] = 0.25f * std::sin(2.0f * 3.14159265f * 660.0f * n / 44100.0f);
    }
    std::string path = dir + "/tone.ogg";
    ASSERT_TRUE(writeOggVorbis(path, samples.data(), frames, 2, 44100, 0.4));

    SF_INFO info = {};
    // libsndfile decodes the file back for comparison.
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(frames, info.frames);
    EXPECT_EQ(2, info.channels);
    std::vector<float> back(frames * 2);
    // All frames must be readable, not just the header's count.
    EXPECT_EQ(frames, sf_readf_float(file, back.data(), frames));
    sf_close(file);

    double error = 0.0, energy = 0.0;
    for (long i = 0; i < frames * 2; ++i)
    {
        error += (back[i] - samples[i]) * (back[i] - samples[i]);
        energy += samples[i] * samples[i];
    }
    // Lossy coding passes if the squared error stays below 1 percent of the signal energy.
    EXPECT_LT(error / energy, 0.01);
}

TEST(AudioWriterTest, RefusesEmptyInputAndUnwritablePaths)
{
    std::string dir = testsupport::makeTempDir("audiowriter_bad");
    float samples[4] = {0, 0, 0, 0};
    // These cases cover null samples, zero frames and a folder that does not exist.
    EXPECT_FALSE(writeOggVorbis(dir + "/a.ogg", nullptr, 2, 2, 44100, 0.4));
    EXPECT_FALSE(writeOggVorbis(dir + "/b.ogg", samples, 0, 2, 44100, 0.4));
    EXPECT_FALSE(writeOggVorbis(dir + "/missing/c.ogg", samples, 2, 2, 44100, 0.4));
}

TEST(JPEGWriterTest, WritesRGBTopRowFirst)
{
    std::string dir = testsupport::makeTempDir("jpegwriter");
    const int width = 64, height = 32;
    // Top half red, bottom half blue.
    std::vector<unsigned char> rgb(width * height * 3);
    // The colour boundary lies at row 16.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            unsigned char* p = &rgb[(y * width + x) * 3];
            p[0] = y < height / 2 ? 220 : 10;
            p[1] = 20;
            p[2] = y < height / 2 ? 10 : 220;
        }
    std::string path = dir + "/picture.jpg";
    ASSERT_TRUE(writeJPEG(path, rgb.data(), width, height, 90));

    unsigned char* pixels = nullptr;
    int backWidth = 0, backHeight = 0, channels = 0;
    PixelFormat format = PF_UNKNOWN;
    // The decoder allocates the pixels, and they are copied into back before being freed.
    ASSERT_TRUE(decodeJPEG(path, pixels, backWidth, backHeight, channels, format));
    std::vector<unsigned char> back(pixels, pixels + size_t(backWidth) * backHeight * channels);
    delete[] pixels;
    ASSERT_EQ(width, backWidth);
    ASSERT_EQ(height, backHeight);
    ASSERT_EQ(3, channels);

    // The decoder gives the bottom row first: rows 4 from the top and from the bottom.
    const unsigned char* top = &back[((height - 1 - 4) * width + 8) * 3];
    const unsigned char* bottom = &back[(3 * width + 8) * 3];
    // Loose limits allow for lossy coding at quality 90.
    EXPECT_GT(top[0], 180);
    EXPECT_LT(top[2], 60);
    EXPECT_GT(bottom[2], 180);
    EXPECT_LT(bottom[0], 60);
}

TEST(JPEGWriterTest, RefusesEmptyInputAndUnwritablePaths)
{
    std::string dir = testsupport::makeTempDir("jpegwriter_bad");
    unsigned char rgb[3] = {1, 2, 3};
    // These cases cover null pixels, zero width and a folder that does not exist.
    EXPECT_FALSE(writeJPEG(dir + "/a.jpg", nullptr, 1, 1, 90));
    EXPECT_FALSE(writeJPEG(dir + "/b.jpg", rgb, 0, 1, 90));
    EXPECT_FALSE(writeJPEG(dir + "/missing/c.jpg", rgb, 1, 1, 90));
}
