/*
 * Compares the mip chain MipmapLevels builds on the CPU with the one the driver makes, for all
 * four 8-bit channel counts and a mix of power-of-two, odd and one-texel-wide sizes. Each case
 * uploads the same generated picture to two textures, lets the driver fill one and generateMipMaps
 * with the source pixels fill the other, then reads every level of both back and compares them
 * byte by byte. A second test checks downsample and countBelow on small hand-worked inputs without
 * a context.
 */
#include "rend/mipmaplevels.h"
#include "rend/texture2d.h"

#include "glcontext.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
class MipmapLevelsTest : public testsupport::GLTest
{
};

// Noise with some smooth ramps, so both rounding and averaging show.
std::vector<unsigned char> picture(int width, int height, int channels, unsigned seed)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * channels);
    for (size_t i = 0; i < pixels.size(); ++i)
    {
        // A multiply-and-add advances the seed and its top byte gives the noise; every third texel
        // instead holds a ramp rising by 7 per byte and wrapping at 256.
        seed = seed * 1103515245u + 12345u;
        pixels[i] = (i / channels) % 3 == 0 ? static_cast<unsigned char>((i * 7) & 0xff)
                                              : static_cast<unsigned char>(seed >> 24);
    }
    return pixels;
}

GLenum readFormat(int channels)
{
    // Channel counts 1 to 4 index this table.
    const GLenum formats[] = {GL_RED, GL_RG, GL_RGB, GL_RGBA};
    return formats[channels - 1];
}

// Every level of the bound 2D texture, tightly packed.
std::vector<std::vector<unsigned char>> readLevels(int width, int height, int channels)
{
    std::vector<std::vector<unsigned char>> levels;
    // Pack alignment 1 keeps rows of odd byte width, such as 7 x 3, tightly packed to match the
    // buffer size.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (int level = 0;; ++level)
    {
        levels.emplace_back(static_cast<size_t>(width) * height * channels);
        glGetTexImage(GL_TEXTURE_2D, level, readFormat(channels), GL_UNSIGNED_BYTE, levels.back().data());
        // Sides halve with rounding down and stop at 1, so 13 x 1 reads levels of 13, 6, 3 and 1
        // texels.
        if (width == 1 && height == 1)
            break;
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
    }
    return levels;
}
}

TEST_F(MipmapLevelsTest, LevelsMadeHereMatchTheDrivers)
{
    const PixelFormat formats[] = {PF_RED_8, PF_RED_GREEN_88, PF_RGB_888, PF_RGBA_8888};
    struct Case
    {
        int width;
        int height;
        int channels;
    } cases[] = {{64, 64, 4}, {32, 8, 3}, {16, 16, 1}, {8, 32, 2}, {1, 16, 4}, {48, 20, 3}, {7, 5, 4}, {13, 1, 1}};
    // Unpack alignment 1 lets rows such as 7 RGBA texels or 13 red bytes upload without padding.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (const Case& c : cases)
    {
        std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.channels);
        std::vector<unsigned char> pixels = picture(c.width, c.height, c.channels, c.width * 31u + c.height);
        PixelFormat format = formats[c.channels - 1];

        Reference<Texture2D> driver(new Texture2D());
        ASSERT_TRUE(driver->create(c.width, c.height, format)) << what;
        driver->bind();
        driver->uploadData(0, pixels.data(), 0);
        driver->generateMipMaps();
        // Binds again so the read-back reads this texture whatever generateMipMaps left bound.
        driver->bind();
        std::vector<std::vector<unsigned char>> expected = readLevels(c.width, c.height, c.channels);

        Reference<Texture2D> made(new Texture2D());
        ASSERT_TRUE(made->create(c.width, c.height, format)) << what;
        made->bind();
        made->uploadData(0, pixels.data(), 0);
        made->generateMipMaps(pixels.data());
        made->bind();
        std::vector<std::vector<unsigned char>> got = readLevels(c.width, c.height, c.channels);
        made->unbind();

        ASSERT_EQ(expected.size(), got.size()) << what;
        // countBelow is the level count less the base: 7 x 5 reads 7 x 5, 3 x 2 and 1 x 1, so 2.
        EXPECT_EQ(static_cast<int>(expected.size()) - 1, MipmapLevels::countBelow(c.width, c.height)) << what;
        for (size_t level = 0; level < expected.size(); ++level)
        {
            int worst = 0;
            for (size_t i = 0; i < expected[level].size(); ++i)
                worst = std::max(worst, std::abs(expected[level][i] - got[level][i]));
            // Halving sizes give the very same texels; other sizes may round apart.
            bool halving = (c.width & (c.width - 1)) == 0 && (c.height & (c.height - 1)) == 0;
            EXPECT_LE(worst, halving ? 0 : 1) << what << " level " << level;
        }
        EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError()) << what;
    }
    // The unpack alignment the caller set stays.
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(1, alignment);
}

TEST(MipmapLevelsMathTest, EvenSidesAverageTwoByTwoBlocksAndOddSidesClampAtTheEdge)
{
    // 4x2 single-channel: each output texel is the rounded mean of its block.
    const unsigned char square[] = {0, 10, 100, 101, 20, 31, 200, 255};
    std::vector<unsigned char> level;
    int width = 0, height = 0;
    MipmapLevels::downsample(square, 4, 2, 1, level, width, height);
    ASSERT_EQ(2, width);
    ASSERT_EQ(1, height);
    EXPECT_EQ(16, level[0]);  // rows (0 + 10 + 1) / 2 = 5 and (20 + 31 + 1) / 2 = 26, then (5 + 26 + 1) / 2
    EXPECT_EQ(165, level[1]); // rows 101 and 228, then (101 + 228 + 1) / 2
    // A single column keeps its width of 1; a 1x1 image has no level below.
    const unsigned char column[] = {0, 255, 0, 255, 0};
    // Height 5 halves to 2, rounding down.
    MipmapLevels::downsample(column, 1, 5, 1, level, width, height);
    EXPECT_EQ(1, width);
    EXPECT_EQ(2, height);
    EXPECT_EQ(0, MipmapLevels::countBelow(1, 1));
    // The longer side 64 halves six times to reach 1, while the height stops at 1 once it gets
    // there.
    EXPECT_EQ(6, MipmapLevels::countBelow(64, 3));
}
