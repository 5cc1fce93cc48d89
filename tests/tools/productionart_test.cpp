/*
 * Tests the intro art. buildIntroGradient gives 768 bytes, which the tests read as 256 packed RGB
 * entries. The build writes those same bytes to a data file. paintDialogPicture turns the gradient
 * into an indexed picture whose palette is the gradient. writeIndexedPng saves that picture, and
 * readRgbPicture must read it back as plain RGB. Missing, non-PNG and truncated files must make
 * readRgbPicture fail.
 */
#include "dialogpicture.h"
#include "gradient.h"
#include "rgbpicture.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{
// Weighted sum of entry i's red, green and blue with the Rec. 709 weights, scaled to 0 to 1. For
// example, (255, 255, 255) gives 1.0 and (0, 0, 0) gives 0.
float luminance(const std::vector<unsigned char>& rgb, int i)
{
    return (0.2126f * rgb[i * 3] + 0.7152f * rgb[i * 3 + 1] + 0.0722f * rgb[i * 3 + 2]) / 255.0f;
}
}

TEST(IntroGradient, RisesFromNightToWarmWhiteThroughWarmMidtones)
{
    std::vector<unsigned char> gradient = buildIntroGradient();
    ASSERT_EQ(768u, gradient.size());
    EXPECT_LT(luminance(gradient, 0), 0.05f);
    EXPECT_GT(luminance(gradient, 255), 0.9f);
    for (int i = 1; i < 256; ++i)
        EXPECT_GE(luminance(gradient, i) + 1e-3f, luminance(gradient, i - 1)) << "entry " << i;
    // Shadows lean blue, midtones and highlights warm.
    EXPECT_GT(gradient[30 * 3 + 2], gradient[30 * 3 + 0]);
    for (int i : {128, 160, 200, 230})
        EXPECT_GT(gradient[i * 3 + 0], gradient[i * 3 + 2] + 20) << "entry " << i;
}

TEST(IntroGradient, BuildWritesTheGradientFileIntoTheDataDirectory)
{
    std::string bytes = testsupport::readFile(std::string(QV_BUILD_DATA_DIR) + "/intro_gradient.grad");
    std::vector<unsigned char> expected = buildIntroGradient();
    ASSERT_EQ(768u, bytes.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin(),
                           [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); }));
}

TEST(DialogPicture, IsAPalettePictureOfTheGradientThatReadsBackAsRgb)
{
    std::vector<unsigned char> gradient = buildIntroGradient();
    IndexedImage image = paintDialogPicture(gradient);
    ASSERT_EQ(256, image.width);
    ASSERT_EQ(142, image.height);
    EXPECT_EQ(gradient, image.palette);

    std::string path = testsupport::makeTempDir("dialogpicture") + "/settings.png";
    ASSERT_TRUE(writeIndexedPng(path, image));
    RgbPicture picture;
    ASSERT_TRUE(readRgbPicture(path, picture));
    ASSERT_EQ(256, picture.width);
    ASSERT_EQ(142, picture.height);
    ASSERT_EQ(size_t(256 * 142 * 3), picture.pixels.size());
    // Every 97th pixel is checked: its read-back RGB must equal the palette entry its index names.
    for (size_t p = 0; p < image.indices.size(); p += 97)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(gradient[image.indices[p] * 3 + c], picture.pixels[p * 3 + c]) << "pixel " << p;

    // Night sky above, the sun bright near the horizon on the right.
    EXPECT_LT(luminance(gradient, image.indices[5 * 256 + 20]), 0.15f);
    EXPECT_GT(luminance(gradient, image.indices[84 * 256 + 182]), 0.85f);

    // The build's copy is there for the dialog.
    EXPECT_TRUE(readRgbPicture(std::string(QV_BUILD_DATA_DIR) + "/settings.png", picture));
}

TEST(DialogPicture, MissingOrBrokenFilesReadAsNothing)
{
    std::string dir = testsupport::makeTempDir("dialogpicture_bad");
    RgbPicture picture;
    EXPECT_FALSE(readRgbPicture(dir + "/missing.png", picture));
    std::ofstream(dir + "/junk.png") << "not a png at all";
    // A text file with a png name must also fail.
    EXPECT_FALSE(readRgbPicture(dir + "/junk.png", picture));
    EXPECT_EQ(0, picture.width);
    EXPECT_TRUE(picture.pixels.empty());

    // A real PNG cut short.
    IndexedImage image = paintDialogPicture(buildIntroGradient());
    ASSERT_TRUE(writeIndexedPng(dir + "/whole.png", image));
    std::string bytes = testsupport::readFile(dir + "/whole.png");
    // Only the first half of a valid PNG is written, so the decoder meets a truncated stream.
    std::ofstream(dir + "/cut.png", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    EXPECT_FALSE(readRgbPicture(dir + "/cut.png", picture));
    EXPECT_TRUE(picture.pixels.empty());
}
