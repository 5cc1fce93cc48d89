/*
 * Checks JPEGLoader's decoding through loadImage against reference data and against files written
 * here with libjpeg. decodeFile copies the returned buffer into a Decoded and frees it, so each
 * case can compare pixels, size, channel count and pixel format. The decoder returns rows bottom
 * first, and flipRows undoes this before comparing with the top-first PPM. Bad content, a CMYK
 * file and a cut file show which failures are logged with the path and which decode anyway.
 */
#include "io/jpegloader.h"

#include "logcapture.h"
#include "testsupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <jpeglib.h>

namespace
{
const std::string JPEG_DIR = std::string(QV_TESTDATA_DIR) + "/jpeg/";

struct Decoded
{
    bool ok = false;
    std::vector<unsigned char> pixels;
    int width = -1, height = -1, channels = -1;
    PixelFormat format = PF_UNKNOWN;
};

Decoded decodeFile(const std::string& path)
{
    Reference<JPEGLoader> loader(new JPEGLoader());
    Decoded d;
    unsigned char* pixels = nullptr;
    int components = 0;
    d.ok = loader->loadImage(path, pixels, d.width, d.height, components, d.format);
    if (d.ok)
    {
        // The buffer length is taken from the pixel format (one byte for PF_RED_8, three
        // otherwise), not from the reported components. channels is then overwritten with
        // components for the checks.
        d.channels = d.format == PF_RED_8 ? 1 : 3;
        d.pixels.assign(pixels, pixels + static_cast<size_t>(d.width) * d.height * d.channels);
        d.channels = components;
        delete[] pixels;
    }
    return d;
}

// The binary PPM: rows top first.
bool readPPM(const std::string& path, int& width, int& height, std::vector<unsigned char>& rgb)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    in.get();
    if (magic != "P6" || maxValue != 255)
        return false;
    // Each pixel takes three bytes at a maximum value of 255, and the stream state afterwards
    // tells whether all of them arrived.
    rgb.resize(static_cast<size_t>(width) * height * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    return static_cast<bool>(in);
}

// Encodes rows (top first) of the given colour space with libjpeg.
bool writeJpeg(const std::string& path, int width, int height, int components, J_COLOR_SPACE space,
               const std::vector<unsigned char>& rows)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    // Quality 95 keeps the lossy result close enough for the tolerances the tests use.
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height)
    {
        // next_scanline counts the rows written so far, so each call writes the next top-first row
        // from the buffer.
        JSAMPROW row = const_cast<unsigned char*>(rows.data()) + static_cast<size_t>(info.next_scanline) * width * components;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    fclose(file);
    return true;
}

double meanDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    double sum = 0;
    // Only the overlapping bytes are compared, and the sum is averaged over a's length; an empty a
    // gives 0.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        sum += std::abs(int(a[i]) - int(b[i]));
    return a.empty() ? 0 : sum / static_cast<double>(a.size());
}

// Rows of a bottom-first buffer flipped back to top first.
std::vector<unsigned char> flipRows(const std::vector<unsigned char>& pixels, int height)
{
    std::vector<unsigned char> out(pixels.size());
    // Every row is taken to be the same length, the total size divided by the height, so the
    // height must not be zero.
    size_t stride = pixels.size() / static_cast<size_t>(height);
    for (int row = 0; row < height; ++row)
        std::copy(pixels.begin() + static_cast<std::ptrdiff_t>(row * stride),
                  pixels.begin() + static_cast<std::ptrdiff_t>((row + 1) * stride),
                  out.begin() + static_cast<std::ptrdiff_t>((height - 1 - row) * stride));
    return out;
}

class JpegDecoderTest : public ::testing::Test
{
protected:
    testsupport::LogCapture m_log{"jpeg_log"};
    // makeTempDir runs once for each test object, giving each test its own directory.
    std::string m_dir = testsupport::makeTempDir("jpeg");
};
}

TEST_F(JpegDecoderTest, ColourFilesDecodeCloseToTheOriginal)
{
    int width = 0, height = 0;
    std::vector<unsigned char> original;
    ASSERT_TRUE(readPPM(JPEG_DIR + "testorig.ppm", width, height, original));
    for (const char* name : {"testorig.jpg", "testimgint.jpg", "testimgari.jpg"})
    {
        Decoded d = decodeFile(JPEG_DIR + name);
        ASSERT_TRUE(d.ok) << name;
        EXPECT_EQ(width, d.width) << name;
        EXPECT_EQ(height, d.height) << name;
        EXPECT_EQ(3, d.channels) << name;
        EXPECT_EQ(PF_RGB_888, d.format) << name;
        // Lossy, but close, and only with the rows in the right order.
        std::vector<unsigned char> topFirst = flipRows(d.pixels, d.height);
        // The mean absolute difference per byte must be under 4 after flipping yet over 20
        // unflipped, so the test also fails if rows come out top first.
        EXPECT_LT(meanDifference(topFirst, original), 4.0) << name;
        EXPECT_GT(meanDifference(d.pixels, original), 20.0) << name;
    }
}

TEST_F(JpegDecoderTest, GreyFilesDecodeToOneChannel)
{
    const int width = 16, height = 8;
    std::vector<unsigned char> rows(width * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rows[y * width + x] = static_cast<unsigned char>(y < height / 2 ? 32 : 224);
    std::string path = m_dir + "/grey.jpg";
    ASSERT_TRUE(writeJpeg(path, width, height, 1, JCS_GRAYSCALE, rows));
    Decoded d = decodeFile(path);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(PF_RED_8, d.format);
    EXPECT_EQ(1, d.channels);
    ASSERT_EQ(size_t(width * height), d.pixels.size());
    // Bottom row first: the bright half of the picture comes first.
    EXPECT_NEAR(224, d.pixels[0], 6);
    EXPECT_NEAR(32, d.pixels[d.pixels.size() - 1], 6);
}

TEST_F(JpegDecoderTest, FileCutInsideTheImageDataStillDecodes)
{
    std::string whole = testsupport::readFile(JPEG_DIR + "testorig.jpg");
    std::string path = m_dir + "/cut.jpg";
    // Two thirds of the file cuts inside the compressed data, yet the decode still succeeds with
    // the full 227x149 size from the header.
    std::ofstream(path, std::ios::binary) << whole.substr(0, whole.size() * 2 / 3);
    Decoded d = decodeFile(path);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(227, d.width);
    EXPECT_EQ(149, d.height);
}

TEST_F(JpegDecoderTest, BadFilesFailWithTheirName)
{
    std::string whole = testsupport::readFile(JPEG_DIR + "testorig.jpg");
    std::vector<std::pair<std::string, std::string>> files = {
        {"empty.jpg", ""},
        {"text.jpg", "no picture in here"},
        {"header_only.jpg", whole.substr(0, 200)},
    };
    for (const auto& file : files)
        std::ofstream(m_dir + "/" + file.first, std::ios::binary) << file.second;

    // libjpeg can write a CMYK file, but the loader is expected to refuse it with the same log
    // line as the broken files.
    std::vector<unsigned char> cmyk(8 * 8 * 4, 100);
    ASSERT_TRUE(writeJpeg(m_dir + "/cmyk.jpg", 8, 8, 4, JCS_CMYK, cmyk));
    // Its content is already written, so the empty string in this pair is never used.
    files.push_back({"cmyk.jpg", ""});

    for (const auto& file : files)
    {
        std::string path = m_dir + "/" + file.first;
        Decoded d = decodeFile(path);
        EXPECT_FALSE(d.ok) << file.first;
        EXPECT_TRUE(m_log.hasLine("Error while loading JPEG image " + path)) << file.first;
    }
}

TEST_F(JpegDecoderTest, MissingFileFailsWithoutAMessage)
{
    EXPECT_FALSE(decodeFile(m_dir + "/nothere.jpg").ok);
    // A missing file fails without any log line, unlike the bad content above.
    EXPECT_TRUE(m_log.lines().empty());
}

TEST_F(JpegDecoderTest, MemoryAndStreamEntryPointsAreNotSupported)
{
    Reference<JPEGLoader> loader(new JPEGLoader());
    std::string whole = testsupport::readFile(JPEG_DIR + "testorig.jpg");
    std::istringstream stream(whole);
    EXPECT_EQ(nullptr, loader->load(whole.data(), static_cast<int>(whole.size())).get());
    EXPECT_EQ(nullptr, loader->load(stream).get());
    EXPECT_EQ(nullptr, loader->loadTexture3D(stream, 4).get());
    EXPECT_EQ(nullptr, loader->loadTexture3D(whole.data(), static_cast<int>(whole.size()), 4).get());
    // The unsupported entry points return null without logging anything.
    EXPECT_TRUE(m_log.lines().empty());
}
