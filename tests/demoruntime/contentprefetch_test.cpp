// The song and images of the content list decoded ahead of time on threads
// of their own: the same pictures, levels and log lines as decoding them in
// place, handed over in the list's order, and the threads always ended.
#include "audiowriter.h"
#include "core/logger.h"
#include "contentprefetch.h"
#include "io/jpegloader.h"
#include "io/pngloader.h"
#include "jpegwriter.h"
#include "pngwriter.h"
#include "sound/pcmdata.h"
#include "sound/songdecode.h"
#include "testsupport.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace
{
// Writes in binary mode, so texts that contain raw bytes reach the file unchanged.
void writeText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A picture with some structure, so that every mipmap level differs.
ColorImage pattern(int width, int height, int channels, int seed)
{
    ColorImage image;
    image.width = width;
    image.height = height;
    image.channels = channels;
    // The pixel count is computed in size_t, so width times height times channels cannot overflow
    // int.
    image.pixels.resize(static_cast<size_t>(width) * height * channels);
    // Each byte mixes its index, the index divided by 7 and the seed. Neighbouring pixels and
    // pictures made with different seeds therefore differ, and masking with 0xff keeps the value
    // in one byte.
    for (size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = static_cast<unsigned char>((i * 37 + (i / 7) * 11 + static_cast<size_t>(seed) * 53) & 0xff);
    return image;
}

std::string list(const std::string& textures)
{
    // The song element is only there to make the list complete; these tests never write s.ogg.
    return "<?xml version=\"1.0\"?>\n<demo><song file=\"s.ogg\" bpm=\"1\"/><textures>" + textures +
           "</textures></demo>\n";
}

class ContentPrefetchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The working directory moves into a fresh temporary directory, so the relative data/
        // paths used by the list resolve there. TearDown moves it back.
        m_previous = std::filesystem::current_path().string();
        std::string dir = testsupport::makeTempDir("contentprefetch");
        std::filesystem::current_path(dir);
        std::filesystem::create_directories("data/textures/cube");
        m_logPath = dir + "/log.txt";
        // The logger is a singleton. Destroying it and opening it again on this test's file means
        // logLines sees only the lines written during this test.
        Logger::destroyInstance();
        Logger::getInstance()->open(m_logPath);

        // Three PNGs cover RGBA at an odd width, a single channel, and a single RGB row that is
        // later handed to a 1D texture.
        ASSERT_TRUE(writeColorPng("data/textures/rgba.png", pattern(37, 20, 4, 1)));
        ASSERT_TRUE(writeColorPng("data/textures/grey.png", pattern(16, 9, 1, 2)));
        ASSERT_TRUE(writeColorPng("data/textures/row.png", pattern(8, 1, 3, 3)));
        ColorImage photo = pattern(24, 24, 3, 4);
        ASSERT_TRUE(writeJPEG("data/textures/photo.jpg", photo.pixels.data(), 24, 24, 90));
        // broken.png is a file the PNG loader opens but cannot read. No loader takes the .bmp
        // extension.
        writeText("data/textures/broken.png", "\x89PNG\r\n\x1a\n not really");
        writeText("data/textures/picture.bmp", "BM");
        for (int face = 0; face < 6; ++face)
        {
            // Cube faces are named base plus _c00.png to _c05.png. "sky" gets all six faces, while
            // "short" gets only faces 0 and 1.
            std::string suffix = "_c0" + std::to_string(face) + ".png";
            ASSERT_TRUE(writeColorPng("data/textures/cube/sky" + suffix, pattern(4, 4, 3, 10 + face)));
            if (face < 2)
            {
                ASSERT_TRUE(writeColorPng("data/textures/cube/short" + suffix, pattern(4, 4, 3, face)));
            }
        }
    }

    void TearDown() override
    {
        Logger::destroyInstance();
        std::filesystem::current_path(m_previous);
    }

    std::vector<std::string> logLines() { return testsupport::splitLines(testsupport::readFile(m_logPath)); }

    // Builds the request the content step makes for one entry: whether it is a cube map, its path
    // under data/textures/, and whether to premultiply. take and sameSource compare against these
    // three fields.
    static PreparedImage wanted(bool cube, const std::string& file, bool premultiply = false)
    {
        PreparedImage image;
        image.cube = cube;
        image.path = "data/textures/" + file;
        image.premultiply = premultiply;
        return image;
    }

    // The same image decoded on this thread, as the content step does without a prefetch.
    static PreparedImage inPlace(const PreparedImage& what)
    {
        PNGLoader png;
        JPEGLoader jpeg;
        // The path is cut back to the name under data/textures/, because wanted adds that prefix
        // again.
        PreparedImage image = wanted(what.cube, what.path.substr(std::strlen("data/textures/")), what.premultiply);
        // prepareImage fills files with one entry per file it tried, each holding its decode
        // result and the log lines it produced.
        prepareImage(image, png, jpeg);
        return image;
    }

    static void expectSame(const PreparedImage& expected, const PreparedImage& got, const std::string& what)
    {
        // sameSource compares the request. The rest compares each file's decode flag and held log
        // lines with their depth. For decoded files it also compares size, format, prefix, base
        // pixels and every mipmap level.
        EXPECT_TRUE(expected.sameSource(got)) << what;
        ASSERT_EQ(expected.files.size(), got.files.size()) << what;
        for (size_t f = 0; f < got.files.size(); ++f)
        {
            const PreparedFile& a = expected.files[f];
            const PreparedFile& b = got.files[f];
            ASSERT_EQ(a.decoded, b.decoded) << what << " file " << f;
            ASSERT_EQ(a.lines.size(), b.lines.size()) << what << " file " << f;
            for (size_t l = 0; l < a.lines.size(); ++l)
            {
                EXPECT_EQ(a.lines[l].text, b.lines[l].text) << what;
                EXPECT_EQ(a.lines[l].depth, b.lines[l].depth) << what;
            }
            // A file that did not decode has no image, so only its flag and lines can be compared.
            if (!a.decoded)
                continue;
            const DecodedImage& x = a.image;
            const DecodedImage& y = b.image;
            ASSERT_EQ(x.width, y.width) << what;
            ASSERT_EQ(x.height, y.height) << what;
            ASSERT_EQ(x.channels, y.channels) << what;
            EXPECT_EQ(x.format, y.format) << what;
            EXPECT_STREQ(x.prefix, y.prefix) << what;
            // This is the byte count of the base level. For rgba.png it is 37 x 20 x 4 = 2960.
            size_t bytes = static_cast<size_t>(x.width) * x.height * x.channels;
            ASSERT_TRUE(x.pixels && y.pixels) << what;
            EXPECT_EQ(0, std::memcmp(x.pixels.get(), y.pixels.get(), bytes)) << what;
            EXPECT_EQ(x.levelsMade, y.levelsMade) << what;
            ASSERT_EQ(x.levels.size(), y.levels.size()) << what;
            for (size_t l = 0; l < x.levels.size(); ++l)
            {
                EXPECT_EQ(x.levels[l].width, y.levels[l].width) << what << " level " << l + 1;
                EXPECT_EQ(x.levels[l].height, y.levels[l].height) << what << " level " << l + 1;
                EXPECT_EQ(x.levels[l].texels, y.levels[l].texels) << what << " level " << l + 1;
            }
        }
    }

    std::string m_previous;
    std::string m_logPath;
};
}

TEST_F(ContentPrefetchTest, HandsOverEveryImageInListOrderAsDecodingInPlaceGivesIt)
{
    // The cube map before the first image is not part of the list the content step walks.
    writeText("data/demo.xml", list("<cubemap name=\"before\" file=\"cube/sky\"/>"
                                    "<image name=\"a\" file=\"rgba.png\"/>"
                                    "<image name=\"b\" file=\"rgba.png\" premult=\"yes\"/>"
                                    "<image name=\"c\" file=\"grey.png\"/>"
                                    "<imagestrip name=\"d\" file=\"row.png\"/>"
                                    "<image name=\"e\" file=\"photo.jpg\"/>"
                                    "<image name=\"f\" file=\"broken.png\"/>"
                                    "<image name=\"g\" file=\"missing.png\"/>"
                                    "<image name=\"h\" file=\"picture.bmp\"/>"
                                    "<cubemap name=\"i\" file=\"cube/sky\"/>"
                                    "<cubemap name=\"j\" file=\"cube/short\"/>"));
    // The list order is kept, except that "before" is skipped. Files that fail to decode are still
    // entries and are handed over with their failure recorded.
    const PreparedImage expected[] = {
        wanted(false, "rgba.png"),   wanted(false, "rgba.png", true), wanted(false, "grey.png"),
        wanted(false, "row.png"),    wanted(false, "photo.jpg"),      wanted(false, "broken.png"),
        wanted(false, "missing.png"), wanted(false, "picture.bmp"),   wanted(true, "cube/sky"),
        wanted(true, "cube/short"),
    };
    // The prefetch reads the list and starts decoding on three worker threads. getCount is the
    // number of entries the content step will walk.
    ContentPrefetch prefetch("data/demo.xml", 3);
    ASSERT_EQ(std::size(expected), prefetch.getCount());
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        PreparedImage got;
        // take(i, request, got) hands over entry i only when the request matches it. After that,
        // the same index returns false.
        ASSERT_TRUE(prefetch.take(i, expected[i], got)) << expected[i].path;
        expectSame(inPlace(expected[i]), got, expected[i].path);
        // Handed over once only.
        PreparedImage again;
        EXPECT_FALSE(prefetch.take(i, expected[i], again)) << expected[i].path;
    }
    // The premultiplied picture really is another one, and the levels go down to 1x1.
    PreparedImage plain = inPlace(expected[0]);
    PreparedImage premultiplied = inPlace(expected[1]);
    // Premultiplying changes the RGBA bytes, so the two decodes of rgba.png must differ somewhere
    // in their 37 x 20 x 4 bytes.
    EXPECT_NE(0, std::memcmp(plain.files[0].image.pixels.get(), premultiplied.files[0].image.pixels.get(), 37 * 20 * 4));
    // Halving 37x20 and rounding down gives 18x10, 9x5, 4x2, 2x1 and 1x1: five levels below the
    // base.
    ASSERT_EQ(5u, plain.files[0].image.levels.size());
    EXPECT_EQ(1, plain.files[0].image.levels.back().width);
    // A single row is left to the 1D texture, without levels.
    EXPECT_FALSE(inPlace(expected[3]).files[0].image.levelsMade);

    // What the broken files logged is held with them, not written by the workers.
    PreparedImage broken = inPlace(expected[5]);
    ASSERT_FALSE(broken.files.empty());
    EXPECT_FALSE(broken.files[0].decoded);
    ASSERT_FALSE(broken.files[0].lines.empty());
    // Each failing file's last held line is its loader's message, while the log file itself must
    // stay empty (checked at the end).
    EXPECT_EQ("PNG: unable to read data/textures/broken.png", broken.files[0].lines.back().text);
    EXPECT_EQ("PNG: unable to open data/textures/missing.png", inPlace(expected[6]).files[0].lines.back().text);
    // No loader takes a .bmp: no file at all. The short cube map stops at its first missing face.
    EXPECT_TRUE(inPlace(expected[7]).files.empty());
    // Faces 0 and 1 decode and face 2 is tried and fails, which gives three file entries before
    // the walk stops.
    EXPECT_EQ(3u, inPlace(expected[9]).files.size());
    EXPECT_TRUE(logLines().empty());
}

TEST_F(ContentPrefetchTest, AnImageOtherThanTheListedOneIsNotHandedOver)
{
    writeText("data/demo.xml", list("<image name=\"a\" file=\"rgba.png\"/><image name=\"b\" file=\"grey.png\"/>"
                                    "<cubemap name=\"c\" file=\"cube/sky\"/>"));
    ContentPrefetch prefetch("data/demo.xml", 2);
    // The entries in order are 0 rgba.png, 1 grey.png and 2 the sky cube map.
    ASSERT_EQ(3u, prefetch.getCount());
    PreparedImage got;
    // Each request differs from its entry in path, premultiply flag or kind, and index 3 is past
    // the end, so every call returns false.
    EXPECT_FALSE(prefetch.take(0, wanted(false, "grey.png"), got));
    EXPECT_FALSE(prefetch.take(1, wanted(false, "grey.png", true), got));
    EXPECT_FALSE(prefetch.take(2, wanted(false, "cube/sky"), got));
    EXPECT_FALSE(prefetch.take(3, wanted(false, "rgba.png"), got));
    // A refused image stays refused.
    EXPECT_FALSE(prefetch.take(0, wanted(false, "rgba.png"), got));
}

TEST_F(ContentPrefetchTest, AListItCannotReadGivesNothingAndABrokenElementEndsTheList)
{
    struct Case
    {
        const char* what;
        std::string xml;
        size_t count;
    };
    // count is the number of entries read before the first element that is not an image or cube
    // map with both name and file. "without file" keeps only a. "without name" keeps none, because
    // its first element is broken. "another kind" stops at the mesh.
    const Case cases[] = {
        {"no file", "", 0},
        {"not xml", "<demo><textures>", 0},
        {"no demo", "<show><textures><image name=\"a\" file=\"rgba.png\"/></textures></show>", 0},
        {"no textures", "<demo><images><image name=\"a\" file=\"rgba.png\"/></images></demo>", 0},
        {"empty", list(""), 0},
        {"without file", list("<image name=\"a\" file=\"rgba.png\"/><image name=\"b\"/><image name=\"c\" file=\"grey.png\"/>"), 1},
        {"without name", list("<image file=\"rgba.png\"/>"), 0},
        {"another kind", list("<image name=\"a\" file=\"rgba.png\"/><mesh name=\"m\" file=\"m.rmsh\"/>"
                              "<image name=\"c\" file=\"grey.png\"/>"),
         1},
    };
    for (const Case& c : cases)
    {
        // The list is removed first, so the "no file" case, which writes nothing, really has no
        // list.
        std::filesystem::remove("data/demo.xml");
        if (!c.xml.empty())
            writeText("data/demo.xml", c.xml);
        // No thread count is passed here, so the constructor's default is used.
        ContentPrefetch prefetch("data/demo.xml");
        EXPECT_EQ(c.count, prefetch.getCount()) << c.what;
        PreparedImage got;
        // Whenever any entry was read, entry 0 is rgba.png, so take succeeds exactly when count is
        // not zero.
        EXPECT_EQ(c.count > 0, prefetch.take(0, wanted(false, "rgba.png"), got)) << c.what;
    }
    // A directory, which the XML library would take for a file of its size.
    std::filesystem::remove("data/demo.xml");
    std::filesystem::create_directory("data/demo.xml");
    EXPECT_EQ(0u, ContentPrefetch("data/demo.xml").getCount());
    std::filesystem::remove("data/demo.xml");
    // The reading itself is quiet: the content step reports the faults.
    EXPECT_TRUE(logLines().empty());
}

TEST_F(ContentPrefetchTest, EndsItsThreadsWhileTheyStillDecode)
{
    // Enough large pictures that the workers are still busy when it goes.
    ASSERT_TRUE(writeColorPng("data/textures/large.png", pattern(512, 512, 4, 5)));
    std::string images;
    for (int i = 0; i < 40; ++i)
        images += "<image name=\"l" + std::to_string(i) + "\" file=\"large.png\"/>";
    writeText("data/demo.xml", list(images));
    // Run 0 destroys the prefetch untouched, run 1 after taking entry 0, and run 2 after taking
    // entry 7, when earlier entries may still be decoding.
    for (int run = 0; run < 3; ++run)
    {
        ContentPrefetch prefetch("data/demo.xml", 4);
        ASSERT_EQ(40u, prefetch.getCount());
        if (run == 1)
        {
            PreparedImage got;
            ASSERT_TRUE(prefetch.take(0, wanted(false, "large.png"), got));
            EXPECT_TRUE(got.files[0].decoded);
        }
        if (run == 2)
        {
            // A later image first: the one asked for is waited for.
            PreparedImage got;
            ASSERT_TRUE(prefetch.take(7, wanted(false, "large.png"), got));
            // 512 halves nine times down to 1: 256, 128, 64, 32, 16, 8, 4, 2 and 1.
            EXPECT_EQ(9u, got.files[0].image.levels.size());
        }
    }
    EXPECT_TRUE(logLines().empty());
}

TEST_F(ContentPrefetchTest, TheSongDecodesAtOnceAndIsHandedOverForItsOwnFileOnly)
{
    // 2 x 4410 interleaved samples make 4410 two-channel frames at 44100 Hz, which is a tenth of a
    // second.
    std::vector<float> sound(2 * 4410);
    for (size_t i = 0; i < sound.size(); ++i)
        sound[i] = 0.1f * static_cast<float>(i % 50) / 50.0f;
    ASSERT_TRUE(writeOggVorbis("data/song.ogg", sound.data(), 4410, 2, 44100, 0.3));
    const std::string song = "<?xml version=\"1.0\"?>\n<demo><song file=\"song.ogg\" bpm=\"140\"/></demo>\n";
    writeText("data/demo.xml", song);
    {
        ContentPrefetch prefetch("data/demo.xml");
        // The song element names "song.ogg", and only the request for "data/song.ogg" is taken as
        // that file.
        EXPECT_TRUE(prefetch.takeSong("data/other.ogg") == nullptr);
        // Asked for another file, the decoding is dropped.
        EXPECT_TRUE(prefetch.takeSong("data/song.ogg") == nullptr);
    }
    {
        ContentPrefetch prefetch("data/demo.xml");
        Reference<SongDecode> decode = prefetch.takeSong("data/song.ogg");
        ASSERT_TRUE(decode != nullptr);
        // The song is handed over once. The caller then holds the decode and waits on it for the
        // PCM data.
        EXPECT_TRUE(prefetch.takeSong("data/song.ogg") == nullptr);
        std::shared_ptr<PcmData> pcm = decode->wait();
        ASSERT_TRUE(pcm != nullptr);
    }
    // Not taken: the prefetch waits for it as it goes; a song without a file is not begun.
    {
        ContentPrefetch prefetch("data/demo.xml");
    }
    writeText("data/demo.xml", "<demo><song bpm=\"140\"/></demo>");
    ContentPrefetch prefetch("data/demo.xml");
    // With no file attribute no decode was started, so any request, even the bare "data/", gets
    // null.
    EXPECT_TRUE(prefetch.takeSong("data/") == nullptr);
    EXPECT_TRUE(logLines().empty());
}
