/*
 * Tests PNGLoader decoding by writing small PNGs with libpng and reading them back, and also by
 * decoding files from the pngsuite test data. The test files check four things: the output row
 * order, the channel count and PixelFormat for each colour type, premultiplied alpha, and
 * interlaced decoding. They also check the failure paths. decodeFile is the common entry point: it
 * copies the loader's pixel buffer into a vector and frees it. PngDecoderTest gives each test a
 * temporary directory, used by write, and a log capture so that tests can check the loader's
 * messages.
 */
#include "io/pngloader.h"

#include "logcapture.h"
#include "testsupport.h"

#include <fstream>
#include <gtest/gtest.h>
#include <png.h>
#include <sstream>

namespace
{
const std::string SUITE = std::string(QV_TESTDATA_DIR) + "/pngsuite/";

// Results of one loadImage call. The -1 and PF_UNKNOWN defaults stay in place when the load fails,
// because the out-values are then left untouched.
struct Decoded
{
    bool ok = false;
    std::vector<unsigned char> pixels;
    int width = -1, height = -1, channels = -1;
    PixelFormat format = PF_UNKNOWN;
};

// Copies width * height * channels bytes out of the buffer that loadImage hands back, then
// releases it with delete[], so the caller takes ownership only on success. For a 2 by 2 RGB image
// that is 12 bytes.
Decoded decodeFile(const std::string& path, bool premultiply = false)
{
    Reference<PNGLoader> loader(new PNGLoader());
    loader->setPremultiply(premultiply);
    Decoded d;
    unsigned char* pixels = nullptr;
    d.ok = loader->loadImage(path, pixels, d.width, d.height, d.channels, d.format);
    if (d.ok)
    {
        d.pixels.assign(pixels, pixels + static_cast<size_t>(d.width) * d.height * d.channels);
        delete[] pixels;
    }
    return d;
}

// A PNG written with libpng's writer: rows top first in file layout.
struct PngSpec
{
    int width = 2;
    int height = 2;
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    // One byte vector per image row, already packed for bitDepth. At 2 bits, one byte holds four
    // grey samples, and the high bits hold the leftmost pixel.
    std::vector<std::vector<unsigned char>> rows;
    std::vector<png_color> palette;
    // tRNS alphas for the first palette entries. Entries beyond its length stay opaque.
    std::vector<unsigned char> paletteAlpha;
    bool greyTransparent = false;
    png_color_16 transparentColor{};
};

// Writes spec as a non-interlaced PNG and returns false if the file cannot be opened or libpng
// reports an error. libpng reports errors by longjmp to the setjmp point, which then frees the
// write structs and closes the file.
bool writePng(const std::string& path, const PngSpec& spec)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!spec.palette.empty())
        png_set_PLTE(png, info, spec.palette.data(), static_cast<int>(spec.palette.size()));
    // A palette tRNS and a grey tRNS are set separately; the spec is expected to use only one of
    // them.
    if (!spec.paletteAlpha.empty())
        png_set_tRNS(png, info, spec.paletteAlpha.data(), static_cast<int>(spec.paletteAlpha.size()), nullptr);
    if (spec.greyTransparent)
        png_set_tRNS(png, info, nullptr, 0, &spec.transparentColor);
    png_write_info(png, info);
    for (const std::vector<unsigned char>& row : spec.rows)
        png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    fclose(file);
    return true;
}

class PngDecoderTest : public ::testing::Test
{
protected:
    // Uses EXPECT rather than ASSERT, because Google Test's ASSERT macros can only be used in
    // functions returning void.
    std::string write(const std::string& name, const PngSpec& spec)
    {
        std::string path = m_dir + "/" + name;
        EXPECT_TRUE(writePng(path, spec));
        return path;
    }

    // Members are initialised in declaration order, so the log capture starts before the temp
    // directory is made.
    testsupport::LogCapture m_log{"png_log"};
    std::string m_dir = testsupport::makeTempDir("png");
};
}

// Row order is reversed against the file: the last file row is at offset 0 of the buffer.
TEST_F(PngDecoderTest, RowsAreStoredBottomFirst)
{
    PngSpec spec;
    spec.rows = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
    Decoded d = decodeFile(write("rgb.png", spec));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(2, d.width);
    EXPECT_EQ(2, d.height);
    EXPECT_EQ(3, d.channels);
    EXPECT_EQ(PF_RGB_888, d.format);
    // The file's first row is buffer row 1.
    EXPECT_EQ((std::vector<unsigned char>{7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}), d.pixels);
}

// Each case writes a 2 by 2 image (the default size) and compares every decoded byte. The expected
// vectors list the second file row first.
TEST_F(PngDecoderTest, ColourTypesDecodeToTheirFormatsAndValues)
{
    struct Case
    {
        const char* name;
        PngSpec spec;
        int channels;
        PixelFormat format;
        std::vector<unsigned char> pixels; // bottom row first
    };
    std::vector<Case> cases;
    {
        // Plain 8-bit grey keeps one channel. Rows {10, 20} and {30, 40} come out as 30, 40, 10,
        // 20.
        Case c{"grey8", {}, 1, PF_RED_8, {30, 40, 10, 20}};
        c.spec.colorType = PNG_COLOR_TYPE_GRAY;
        c.spec.rows = {{10, 20}, {30, 40}};
        cases.push_back(c);
    }
    {
        // 2-bit grey is scaled to 8 bits: 0, 85, 170, 255.
        Case c{"grey2", {}, 1, PF_RED_8, {170, 255, 0, 85}};
        c.spec.colorType = PNG_COLOR_TYPE_GRAY;
        c.spec.bitDepth = 2;
        // 0x10 is the 2-bit samples 0 and 1, which become 0 and 85. 0xb0 is 2 and 3, which become
        // 170 and 255. The second row comes first.
        c.spec.rows = {{0x10}, {0xb0}};
        cases.push_back(c);
    }
    {
        // 16-bit samples keep their high byte.
        Case c{"grey16", {}, 1, PF_RED_8, {0xab, 0x01, 0x12, 0xff}};
        c.spec.colorType = PNG_COLOR_TYPE_GRAY;
        c.spec.bitDepth = 16;
        // 0x1234 becomes 0x12 and 0x0100 becomes 0x01, so the low bytes (0x34, 0xcd, 0xff, 0x00)
        // never appear.
        c.spec.rows = {{0x12, 0x34, 0xff, 0xff}, {0xab, 0xcd, 0x01, 0x00}};
        cases.push_back(c);
    }
    {
        Case c{"grey_alpha", {}, 2, PF_RED_GREEN_88, {5, 6, 7, 8, 1, 2, 3, 4}};
        c.spec.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
        c.spec.rows = {{1, 2, 3, 4}, {5, 6, 7, 8}};
        cases.push_back(c);
    }
    {
        // A transparent grey value becomes a second, alpha channel.
        Case c{"grey_trns", {}, 2, PF_RED_GREEN_88, {9, 255, 7, 0, 7, 0, 9, 255}};
        c.spec.colorType = PNG_COLOR_TYPE_GRAY;
        c.spec.greyTransparent = true;
        c.spec.transparentColor.gray = 7;
        // Grey 7 gets alpha 0 and grey 9 gets alpha 255. The bottom row {9, 7} therefore gives 9,
        // 255, 7, 0.
        c.spec.rows = {{7, 9}, {9, 7}};
        cases.push_back(c);
    }
    {
        Case c{"rgb16", {}, 3, PF_RGB_888, {0x70, 0x80, 0x90, 0xa0, 0xb0, 0xc0, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60}};
        c.spec.bitDepth = 16;
        // Each sample is two bytes, high byte first. 0x10, 0 reads as 0x1000 and keeps 0x10, so
        // the low bytes 0 and 1 disappear.
        c.spec.rows = {{0x10, 0, 0x20, 0, 0x30, 0, 0x40, 0, 0x50, 0, 0x60, 0},
                       {0x70, 1, 0x80, 1, 0x90, 1, 0xa0, 1, 0xb0, 1, 0xc0, 1}};
        cases.push_back(c);
    }
    {
        Case c{"rgba", {}, 4, PF_RGBA_8888, {9, 10, 11, 12, 13, 14, 15, 16, 1, 2, 3, 4, 5, 6, 7, 8}};
        c.spec.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        c.spec.rows = {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16}};
        cases.push_back(c);
    }
    {
        Case c{"palette", {}, 3, PF_RGB_888, {40, 50, 60, 10, 20, 30, 10, 20, 30, 40, 50, 60}};
        c.spec.colorType = PNG_COLOR_TYPE_PALETTE;
        c.spec.palette = {{10, 20, 30}, {40, 50, 60}};
        c.spec.rows = {{0, 1}, {1, 0}};
        cases.push_back(c);
    }
    {
        // A palette with transparency decodes to four channels.
        Case c{"palette_trns", {}, 4, PF_RGBA_8888, {40, 50, 60, 255, 10, 20, 30, 128, 10, 20, 30, 128, 40, 50, 60, 255}};
        c.spec.colorType = PNG_COLOR_TYPE_PALETTE;
        c.spec.palette = {{10, 20, 30}, {40, 50, 60}};
        // Only entry 0 gets an alpha (128). Entry 1 stays at 255.
        c.spec.paletteAlpha = {128};
        c.spec.rows = {{0, 1}, {1, 0}};
        cases.push_back(c);
    }
    {
        // A 1-bit palette: two pixels packed into one byte.
        Case c{"palette1", {}, 3, PF_RGB_888, {3, 3, 3, 1, 1, 1, 1, 1, 1, 3, 3, 3}};
        c.spec.colorType = PNG_COLOR_TYPE_PALETTE;
        c.spec.bitDepth = 1;
        c.spec.palette = {{1, 1, 1}, {3, 3, 3}};
        // 0x40 has the bits 0 then 1, so its pixels use palette entries 0 and 1. 0x80 gives
        // entries 1 and 0. The second row, 0x80, comes first: (3,3,3), (1,1,1).
        c.spec.rows = {{0x40}, {0x80}};
        cases.push_back(c);
    }
    for (const Case& c : cases)
    {
        Decoded d = decodeFile(write(std::string(c.name) + ".png", c.spec));
        ASSERT_TRUE(d.ok) << c.name;
        EXPECT_EQ(c.channels, d.channels) << c.name;
        EXPECT_EQ(c.format, d.format) << c.name;
        EXPECT_EQ(c.pixels, d.pixels) << c.name;
    }
}

// Each colour byte becomes c * a / 256, rounded down, and alpha is kept. 200 * 128 / 256 = 100, 50
// * 128 / 256 = 25, and for an opaque pixel 255 * 255 / 256 = 254.0, so even full alpha lowers
// white by one.
TEST_F(PngDecoderTest, PremultiplicationDividesBy256)
{
    PngSpec rgba;
    rgba.width = 2;
    rgba.height = 1;
    rgba.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    rgba.rows = {{200, 100, 50, 128, 255, 255, 255, 255}};
    Decoded d = decodeFile(write("premult.png", rgba), true);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ((std::vector<unsigned char>{100, 50, 25, 128, 254, 254, 254, 255}), d.pixels);

    PngSpec greyAlpha;
    greyAlpha.width = 1;
    greyAlpha.height = 1;
    greyAlpha.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
    // Grey with alpha follows the same rule: 200 * 64 / 256 = 50.
    greyAlpha.rows = {{200, 64}};
    d = decodeFile(write("premult_ga.png", greyAlpha), true);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ((std::vector<unsigned char>{50, 64}), d.pixels);

    // Without alpha nothing changes; with the flag off neither.
    PngSpec rgb;
    rgb.width = 1;
    rgb.height = 1;
    rgb.rows = {{200, 100, 50}};
    d = decodeFile(write("premult_rgb.png", rgb), true);
    EXPECT_EQ((std::vector<unsigned char>{200, 100, 50}), d.pixels);
    // Reads premult.png again, written above, without premultiplication. The raw bytes then come
    // back as stored.
    d = decodeFile(m_dir + "/premult.png", false);
    EXPECT_EQ((std::vector<unsigned char>{200, 100, 50, 128, 255, 255, 255, 255}), d.pixels);
}

TEST_F(PngDecoderTest, SuiteFilesDecodeToTheExpectedFormats)
{
    struct Case
    {
        const char* file;
        int channels;
        PixelFormat format;
    };
    // Every suite image here is 32 by 32. Expected results: 1-bit to 16-bit grey gives one 8-bit
    // channel, palettes give RGB, grey+alpha gives two channels and RGBA gives four. The ftb files
    // get an extra alpha channel for their transparency.
    const Case cases[] = {
        {"basn0g01.png", 1, PF_RED_8},        {"basn0g02.png", 1, PF_RED_8},
        {"basn0g04.png", 1, PF_RED_8},        {"basn0g08.png", 1, PF_RED_8},
        {"basn0g16.png", 1, PF_RED_8},        {"basn2c08.png", 3, PF_RGB_888},
        {"basn2c16.png", 3, PF_RGB_888},      {"basn3p01.png", 3, PF_RGB_888},
        {"basn3p02.png", 3, PF_RGB_888},      {"basn3p04.png", 3, PF_RGB_888},
        {"basn3p08.png", 3, PF_RGB_888},      {"basn4a08.png", 2, PF_RED_GREEN_88},
        {"basn4a16.png", 2, PF_RED_GREEN_88}, {"basn6a08.png", 4, PF_RGBA_8888},
        {"basn6a16.png", 4, PF_RGBA_8888},    {"ftbbn0g04.png", 2, PF_RED_GREEN_88},
        {"ftbrn2c08.png", 4, PF_RGBA_8888},   {"ftbbn3p08.png", 4, PF_RGBA_8888},
        {"ftbwn0g16.png", 2, PF_RED_GREEN_88}, {"ftp0n3p08.png", 3, PF_RGB_888},
    };
    for (const Case& c : cases)
    {
        Decoded d = decodeFile(SUITE + c.file);
        ASSERT_TRUE(d.ok) << c.file;
        EXPECT_EQ(32, d.width) << c.file;
        EXPECT_EQ(32, d.height) << c.file;
        EXPECT_EQ(c.channels, d.channels) << c.file;
        EXPECT_EQ(c.format, d.format) << c.file;
    }
}

TEST_F(PngDecoderTest, InterlacedFilesDecodeLikeTheirPlainTwins)
{
    // Each name is decoded next to the suite file of the same name with an "i" prefix.
    // Premultiplication is on, so the alpha path is compared as well.
    for (const char* name : {"basn0g08", "basn0g16", "basn2c08", "basn2c16", "basn3p08", "basn4a08", "basn4a16",
                             "basn6a08", "basn6a16", "ftbbn3p08", "ftbrn2c08", "ftbwn0g16", "ftp0n3p08"})
    {
        std::string plainName = name;
        std::string interlacedName = "i" + plainName;
        Decoded plain = decodeFile(SUITE + plainName + ".png", true);
        Decoded interlaced = decodeFile(SUITE + interlacedName + ".png", true);
        ASSERT_TRUE(plain.ok) << name;
        ASSERT_TRUE(interlaced.ok) << name;
        EXPECT_EQ(plain.format, interlaced.format) << name;
        EXPECT_EQ(plain.pixels, interlaced.pixels) << name;
    }
}

TEST_F(PngDecoderTest, BadFilesFailWithAMessage)
{
    std::string good = testsupport::readFile(SUITE + "basn6a08.png");
    size_t idat = good.find("IDAT");
    ASSERT_NE(std::string::npos, idat);
    // The damaged range runs from 10 to 50 bytes past the "IDAT" tag, so the file must reach
    // beyond it.
    ASSERT_GT(good.size(), idat + 60);
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    std::string corrupt = good;
    // XOR with 0x5a flips bits in 40 bytes of compressed data, while the signature and header stay
    // valid.
    for (size_t i = idat + 10; i < idat + 50; ++i)
        corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5a);
    const Case cases[] = {
        {"empty", ""},
        {"text", "this is not a picture at all"},
        {"signature_only", good.substr(0, 8)},
        {"cut_in_header", good.substr(0, 20)},
        {"cut_in_data", good.substr(0, good.size() / 2)},
        {"corrupt_data", corrupt},
    };
    for (const Case& c : cases)
    {
        std::string path = m_dir + "/" + c.name + ".png";
        std::ofstream(path, std::ios::binary) << c.bytes;
        // Out-values start as sentinels (this object's address, -7, PF_DXT1) so that any write by
        // a failed load is detected.
        unsigned char* pixels = reinterpret_cast<unsigned char*>(this);
        int width = -7, height = -7, channels = -7;
        PixelFormat format = PF_DXT1;
        Reference<PNGLoader> loader(new PNGLoader());
        EXPECT_FALSE(loader->loadImage(path, pixels, width, height, channels, format)) << c.name;
        // Out-values are written only on success.
        EXPECT_EQ(reinterpret_cast<unsigned char*>(this), pixels) << c.name;
        EXPECT_EQ(-7, width) << c.name;
        EXPECT_EQ(PF_DXT1, format) << c.name;
    }
    // Six bad inputs must produce six lines of this exact text in total. The missing-file case is
    // reported with a different line.
    int errors = 0;
    for (const std::string& line : m_log.lines())
        errors += line == "Error while loading PNG image";
    EXPECT_EQ(6, errors);
}

TEST_F(PngDecoderTest, MissingFileIsReported)
{
    // A missing file logs the path it failed on, and decodeFile keeps its defaults.
    Decoded d = decodeFile(m_dir + "/nothere.png");
    EXPECT_FALSE(d.ok);
    EXPECT_TRUE(m_log.hasLine("PNG: unable to open " + m_dir + "/nothere.png"));
}

TEST_F(PngDecoderTest, MemoryAndStreamSourcesStopAtTheirEnd)
{
    // Failures return before any texture is made, so no context is needed.
    std::string good = testsupport::readFile(SUITE + "basn2c08.png");
    Reference<PNGLoader> loader(new PNGLoader());
    // The cuts are 0 bytes, part of the signature, a header cut, a third of the file and a file 13
    // bytes short. The memory and stream loaders must each return null for every one of them.
    for (size_t cut : {size_t(0), size_t(7), size_t(33), good.size() / 3, good.size() - 13})
    {
        // A private copy of exactly the bytes given, so a read past them is caught.
        std::vector<unsigned char> block(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_EQ(nullptr, loader->load(block.data(), static_cast<int>(block.size())).get()) << cut;
        std::istringstream stream(good.substr(0, cut));
        EXPECT_EQ(nullptr, loader->load(stream).get()) << cut;
    }
    // A null block of size 0 is turned down as well and yields null.
    EXPECT_EQ(nullptr, loader->load(nullptr, 0).get());
    EXPECT_TRUE(m_log.hasLine("Error while loading PNG image"));
}
