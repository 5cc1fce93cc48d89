/*
 * Checks that PNGLoader and JPEGLoader turn images into OpenGL textures inside a test GL context.
 * writeRowPng makes PNGs whose red channel holds the row number and green the column, so reading a
 * texture back shows which file row landed where. Texture row 0 is the image's bottom row, and
 * strips for 3D textures are cut from the bottom. Also covered: memory, stream and file sources
 * giving the same texels, slice heights that do not fit, and broken PNG files refused with their
 * path in the log.
 */
#include "io/jpegloader.h"
#include "io/pngloader.h"
#include "rend/texture1d.h"
#include "rend/texture2d.h"
#include "rend/texture3d.h"

#include "glcontext.h"
#include "logcapture.h"
#include "testsupport.h"

#include <fstream>
#include <gtest/gtest.h>
#include <png.h>
#include <sstream>

namespace
{
const std::string TESTDATA = QV_TESTDATA_DIR;

// An 8-bit RGB PNG whose rows (top first) hold the row number in red.
std::string writeRowPng(const std::string& path, int width, int height)
{
    FILE* file = fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            // The row number is truncated to a byte, so rows beyond 255 would wrap; the tallest
            // image here has 70 rows.
            row[x * 3] = static_cast<unsigned char>(y);
            row[x * 3 + 1] = static_cast<unsigned char>(x);
            // Blue is a constant 7 in every texel.
            row[x * 3 + 2] = 7;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    fclose(file);
    return path;
}

class ImageLoaderTest : public testsupport::GLTest
{
protected:
    void SetUp() override
    {
        testsupport::GLTest::SetUp();
        // Alignment 1 lets rows of 3-byte pixels whose width is not a multiple of four be uploaded
        // and read back without padding; TearDown restores the default of 4.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
    }
    void TearDown() override
    {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        testsupport::GLTest::TearDown();
    }

    std::vector<unsigned char> readBack(Texture& texture, size_t bytes, GLenum format)
    {
        std::vector<unsigned char> pixels(bytes);
        texture.bind();
        // The caller must size bytes for the whole of level 0 in the given format, because
        // glGetTexImage writes that much with no bound.
        glGetTexImage(texture.getTarget(), 0, format, GL_UNSIGNED_BYTE, pixels.data());
        texture.unbind();
        return pixels;
    }
};
}

TEST_F(ImageLoaderTest, SingleRowsBecome1DTexturesOthers2D)
{
    Reference<PNGLoader> loader(new PNGLoader());
    Reference<Texture> line = loader->load(writeRowPng(tempDir() + "/line.png", 5, 1));
    ASSERT_NE(nullptr, line.get());
    EXPECT_EQ(TEXTURE_1D, line->getType());
    EXPECT_EQ(5, static_cast<Texture1D*>(line.get())->getWidth());
    EXPECT_TRUE(logContains("PNG: create Texture1D from resource (5x1 3)"));

    Reference<Texture> picture = loader->load(writeRowPng(tempDir() + "/picture.png", 3, 2));
    ASSERT_NE(nullptr, picture.get());
    EXPECT_EQ(TEXTURE_2D, picture->getType());
    EXPECT_EQ(PF_RGB_888, picture->getPixelFormat());
    EXPECT_TRUE(logContains("PNG: create Texture2D from resource (3x2 3)"));
    // Texture row 0 is the picture's bottom row (file row 1).
    std::vector<unsigned char> pixels = readBack(*picture, 3 * 2 * 3, GL_RGB);
    // In the 3x2 picture read back as RGB, texel 0 is in texture row 0, which holds file row 1, so
    // its red is 1. Index 9 starts texture row 1, which is file row 0. Index 9+6+1 is the green of
    // that row's third texel, column 2.
    EXPECT_EQ(1, pixels[0]);
    EXPECT_EQ(0, pixels[9]);
    EXPECT_EQ(2, pixels[9 + 6 + 1]);
    // The state create gives it stays.
    EXPECT_EQ(LINEAR, picture->getTextureState().minFilter);
}

TEST_F(ImageLoaderTest, MemoryAndStreamSourcesMakeTextures)
{
    std::string bytes = testsupport::readFile(TESTDATA + "/pngsuite/basn6a08.png");
    Reference<PNGLoader> loader(new PNGLoader());
    Reference<Texture> fromMemory = loader->load(bytes.data(), static_cast<int>(bytes.size()));
    std::istringstream stream(bytes);
    Reference<Texture> fromStream = loader->load(stream);
    Reference<Texture> fromFile = loader->load(TESTDATA + "/pngsuite/basn6a08.png");
    ASSERT_NE(nullptr, fromMemory.get());
    ASSERT_NE(nullptr, fromStream.get());
    ASSERT_NE(nullptr, fromFile.get());
    // The texture loaded from the file is the reference; 32x32 RGBA fills 4096 bytes.
    std::vector<unsigned char> expected = readBack(*fromFile, 32 * 32 * 4, GL_RGBA);
    EXPECT_EQ(expected, readBack(*fromMemory, 32 * 32 * 4, GL_RGBA));
    EXPECT_EQ(expected, readBack(*fromStream, 32 * 32 * 4, GL_RGBA));
    EXPECT_FALSE(logContains(" : GL_"));
}

TEST_F(ImageLoaderTest, StripsBecome3DTexturesFromTheBottom)
{
    Reference<PNGLoader> loader(new PNGLoader());
    std::string path = writeRowPng(tempDir() + "/strip.png", 16, 70);
    // 70 rows with a slice height of 16 give 4 whole slices, and the top 6 rows (70 - 64) are left
    // out.
    Reference<Texture> volume = loader->loadTexture3D(path, 16);
    ASSERT_NE(nullptr, volume.get());
    ASSERT_EQ(TEXTURE_3D, volume->getType());
    Texture3D* texture = static_cast<Texture3D*>(volume.get());
    EXPECT_EQ(16, texture->getWidth());
    EXPECT_EQ(16, texture->getHeight());
    EXPECT_EQ(4, texture->getDepth());
    EXPECT_TRUE(logContains("PNG: create Texture3D from resource (16x70x4 3)"));
    std::vector<unsigned char> voxels = readBack(*volume, 16 * 16 * 4 * 3, GL_RGB);
    // Slice 0 row 0 is the picture's last row (69); the top 6 rows are unused.
    EXPECT_EQ(69, voxels[0]);
    EXPECT_EQ(69 - 63, voxels[voxels.size() - 3]);

    // A slice height that does not fit gives no texture.
    EXPECT_EQ(nullptr, loader->loadTexture3D(path, 0).get());
    EXPECT_EQ(nullptr, loader->loadTexture3D(path, 71).get());
    EXPECT_TRUE(logContains("PNG: slice height 0 does not fit"));
    // The other 3D entry points are not supported.
    std::string bytes = testsupport::readFile(path);
    std::istringstream stream(bytes);
    // Stream and memory sources give no 3D texture, even with valid data and the same slice
    // height.
    EXPECT_EQ(nullptr, loader->loadTexture3D(stream, 16).get());
    EXPECT_EQ(nullptr, loader->loadTexture3D(bytes.data(), static_cast<int>(bytes.size()), 16).get());
}

TEST_F(ImageLoaderTest, JpegFilesMakeTextures)
{
    Reference<JPEGLoader> loader(new JPEGLoader());
    Reference<Texture> picture = loader->load(TESTDATA + "/jpeg/testorig.jpg");
    ASSERT_NE(nullptr, picture.get());
    EXPECT_EQ(TEXTURE_2D, picture->getType());
    EXPECT_EQ(PF_RGB_888, picture->getPixelFormat());
    EXPECT_TRUE(logContains("JPEG: create Texture2D from resource (227x149 3)"));

    Reference<Texture> volume = loader->loadTexture3D(TESTDATA + "/jpeg/testorig.jpg", 16);
    ASSERT_NE(nullptr, volume.get());
    // 149 rows in slices of 16 give 9 whole slices, since 9 * 16 = 144, and the last 5 rows are
    // dropped.
    EXPECT_EQ(9, static_cast<Texture3D*>(volume.get())->getDepth());
    EXPECT_TRUE(logContains("JPEG: create Texture3D from resource (227x149x9 3)"));
    EXPECT_EQ(nullptr, loader->load(tempDir() + "/missing.jpg").get());
    EXPECT_FALSE(logContains(" : GL_"));
}

TEST(PngFileReading, ABrokenFileIsRefusedWithItsPathInTheLog)
{
    std::string dir = testsupport::makeTempDir("png-broken");
    std::string whole = writeRowPng(dir + "/whole.png", 16, 16);
    std::ifstream in(whole, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    struct Case
    {
        const char* name;
        std::string content;
    };
    // The three broken files are empty, cut in half, and with their first four signature bytes
    // overwritten.
    const Case cases[] = {{"empty", ""},
                          {"cut", bytes.substr(0, bytes.size() / 2)},
                          {"magic", "XXXX" + bytes.substr(4)}};
    for (const Case& c : cases)
    {
        std::string path = dir + "/" + c.name + ".png";
        std::ofstream(path, std::ios::binary) << c.content;
        // Each case gets a fresh capture, so its log line is checked on its own.
        testsupport::LogCapture log(std::string("png-") + c.name);
        PNGLoader loader;
        unsigned char* pixels = nullptr;
        int width = 0, height = 0, channels = 0;
        PixelFormat format = PF_UNKNOWN;
        EXPECT_FALSE(loader.loadImage(path, pixels, width, height, channels, format)) << c.name;
        EXPECT_TRUE(log.contains("PNG: unable to read " + path)) << c.name;
    }
}
