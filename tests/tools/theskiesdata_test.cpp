// The skies' generated data in the build's data directory: the parameter
// file's record sequence and curves, the shared scene's items where the part
// looks for them, its two pictures and every name it looks up registered.
#include "lightwavesceneloader.h"
#include "testsupport.h"

#include "io/pngdecoder.h"
#include "math/envelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <vector>

namespace
{
// Every file these tests read is under this build-time data directory.
const std::string DATA = QV_BUILD_DATA_DIR;

// The picture's RGB bytes, top row first; empty when it cannot be read.
std::vector<unsigned char> readPicture(const std::string& name, int& width, int& height)
{
    // A missing file reads as empty, and the check below returns an empty picture without calling
    // the decoder.
    std::string bytes = testsupport::readFile(DATA + "/textures/" + name + ".png");
    PNGSource source;
    source.data = reinterpret_cast<const unsigned char*>(bytes.data());
    source.size = bytes.size();
    unsigned char* pixels = nullptr;
    int channels = 0;
    PixelFormat format;
    // The short circuit skips decoding empty bytes. Pictures with fewer than three channels are
    // rejected, since the copy below reads three per pixel.
    if (bytes.empty() || !decodePNG(source, false, pixels, width, height, channels, format) || channels < 3)
    {
        // Deleting a null pointer does nothing, so this works whether or not the decoder allocated
        // pixels.
        delete[] pixels;
        return {};
    }
    // The output always has three bytes per pixel; with four source channels, the extra one is
    // skipped by the stride below.
    std::vector<unsigned char> rgb(size_t(width) * height * 3);
    // Output row y takes source row height - 1 - y, so the decoder's bottom-first rows come out
    // top first. For example, with height 4, output row 0 reads source row 3.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < 3; ++k)
                rgb[(size_t(y) * width + x) * 3 + k] = pixels[(size_t(height - 1 - y) * width + x) * channels + k];
    delete[] pixels;
    return rgb;
}

// Averages channels in 0..1 over pixels first to first + count - 1, in pixel units, not bytes.
void meanColour(const std::vector<unsigned char>& rgb, size_t first, size_t count, double mean[3])
{
    mean[0] = mean[1] = mean[2] = 0.0;
    for (size_t i = first; i < first + count; ++i)
        for (int k = 0; k < 3; ++k)
            mean[k] += rgb[i * 3 + k] / 255.0;
    for (int k = 0; k < 3; ++k)
        mean[k] /= double(count);
}
}

TEST(TheSkiesParameterFileTest, BlitBlockThenCameraBaseValuesGammaAndCubifyCurves)
{
    // The parameter file is stored gzipped and read whole.
    std::string bytes = testsupport::readGzipFile(DATA + "/theskies.dat");
    // The curves start at byte 243, so a shorter file cannot hold the fixed block.
    ASSERT_GE(bytes.size(), 243u);
    EXPECT_EQ(0, bytes.compare(0, 4, "BLIT"));
    float lutFade, gamma;
    // memcpy reads the floats at byte offsets 4 and 44 without alignment concerns, in the host's
    // byte order.
    std::memcpy(&lutFade, bytes.data() + 4, 4);
    std::memcpy(&gamma, bytes.data() + 44, 4);
    EXPECT_FLOAT_EQ(0.0f, lutFade) << "the warm grade stays off in the sky";
    EXPECT_FLOAT_EQ(2.2f, gamma);
    // Seven int32 counts occupy bytes 67 to 94, and each must be positive.
    for (int i = 0; i < 7; ++i)
    {
        int32_t passes;
        std::memcpy(&passes, bytes.data() + 67 + i * 4, 4);
        EXPECT_GT(passes, 0) << i;
    }

    // The rest is read in order: the camera curve, four base floats, the gamma factor curve and
    // the cubify curve. Each read consumes the stream, so the order must match the file.
    std::istringstream rest(bytes.substr(243), std::ios::binary);
    Reference<Envelope> cameras(new Envelope()), gammaFactor(new Envelope()), cubify(new Envelope());
    ASSERT_TRUE(cameras->readFromStream(rest));
    float base[4];
    ASSERT_TRUE(rest.read(reinterpret_cast<char*>(base), sizeof(base)));
    ASSERT_TRUE(gammaFactor->readFromStream(rest));
    ASSERT_TRUE(cubify->readFromStream(rest));
    // peek returns eof only if the cubify curve ended exactly at the end of the data.
    EXPECT_EQ(rest.peek(), std::char_traits<char>::eof()) << "nothing after the cubify curve";

    // Grid size and share of cells that get a cube.
    EXPECT_GT(base[0], 0.05f);
    EXPECT_GT(base[1], 0.0f);
    EXPECT_LE(base[1], 1.0f);
    // base[2] must be a fraction in 0..1; base[3] is read but not checked.
    EXPECT_GE(base[2], 0.0f);
    EXPECT_LE(base[2], 1.0f);

    // The scene's cameras, in file order, for the cut beats.
    LightwaveSceneLoader loader(140.0f);
    ASSERT_TRUE(loader.open(DATA + "/scenes/preparetofight.lwz"));
    int cameraCount = 0;
    // Counts camera items in file order; the camera curve's values index into them.
    for (const auto& item : loader.getNodes())
        cameraCount += item.kind == LightwaveSceneLoader::NK_CAMERA ? 1 : 0;
    float previous = -1.0f;
    // 192 samples from beat 244 to 291.75. The camera curve must give whole, non-decreasing
    // indices below the camera count, since it selects a camera.
    for (float beat = 244.0f; beat < 292.0f; beat += 0.25f)
    {
        float value = cameras->evaluate(beat);
        EXPECT_FLOAT_EQ(std::floor(value), value) << beat;
        EXPECT_GE(value, previous) << beat;
        EXPECT_LT(value, float(cameraCount)) << beat;
        previous = value;
        EXPECT_GE(gammaFactor->evaluate(beat), 0.0f) << beat;
        // The curve scales the grid and divides the share: it stays well above 0.
        EXPECT_GE(cubify->evaluate(beat), 0.25f) << beat;
    }
    // previous now holds the value at beat 291.75, so at least one cut must happen within the
    // part.
    EXPECT_GT(previous, cameras->evaluate(244.0f)) << "the part cuts between cameras";
    EXPECT_NEAR(1.0f, gammaFactor->evaluate(260.0f), 1.0e-4f);
    EXPECT_GT(cubify->evaluate(290.0f), cubify->evaluate(250.0f)) << "the tubes break into larger cubes";
}

TEST(TheSkiesSceneTest, TentacleChainsAndThePipeAreWhereThePartReadsThem)
{
    LightwaveSceneLoader loader(140.0f);
    ASSERT_TRUE(loader.open(DATA + "/scenes/preparetofight.lwz"));
    const auto& nodes = loader.getNodes();
    ASSERT_GT(nodes.size(), 24u);
    // The tentacle root sits at node index 23; its direct children are the tentacles.
    const LightwaveSceneLoader::Node& root = nodes[23];
    int tentacles = 0;
    for (const LightwaveSceneLoader::Node* child = root.firstChild; child != nullptr; child = child->nextSibling)
    {
        int n = 0;
        // Each chain follows firstChild only, so a tentacle is a single line of descendants. Every
        // link needs six channels.
        for (const LightwaveSceneLoader::Node* link = child->firstChild; link != nullptr; link = link->firstChild)
        {
            ++n;
            for (int c = 0; c < 6; ++c)
                EXPECT_TRUE(link->channels[c] != nullptr) << tentacles << " " << n;
        }
        EXPECT_GE(n, 2) << tentacles;
        EXPECT_LE(n, 9) << tentacles;
        ++tentacles;
    }
    EXPECT_GE(tentacles, 1);
    // A negative result means no node named Pipe.
    int pipe = loader.findNodeByName("Pipe", 0);
    ASSERT_GE(pipe, 0);
    // The pipe needs seven channels; the sweep is judged by channel 0.
    for (int c = 0; c < 7; ++c)
        ASSERT_TRUE(nodes[pipe].channels[c] != nullptr) << c;
    const Reference<Envelope>& x = nodes[pipe].channels[0];
    EXPECT_GE(x->getEndTime() - x->getStartTime(), 1.0f) << "long enough to sweep";
    EXPECT_GE(x->getStartTime(), 244.0f);
    // The x curve must end at least 16.5 beats before 292. For example, an end at beat 275.5
    // passes exactly.
    EXPECT_LE(x->getEndTime() + 16.5f, 292.0f) << "the last branches finish growing within the part";
}

TEST(TheSkiesPictureTest, IceCubesAndABlueSkyWithWhiteClouds)
{
    int w = 0, h = 0;
    std::vector<unsigned char> ice = readPicture("cube2-diffuse", w, h);
    ASSERT_FALSE(ice.empty());
    double mean[3];
    // Mean over every pixel of the ice picture.
    meanColour(ice, 0, size_t(w) * h, mean);
    EXPECT_GT(mean[2], mean[0]) << "cool";
    // A channel sum above 2.0 out of 3 means an average channel above about 0.67.
    EXPECT_GT(mean[0] + mean[1] + mean[2], 2.0) << "pale";

    std::vector<unsigned char> sky = readPicture("theskies-clouds", w, h);
    ASSERT_FALSE(sky.empty());
    ASSERT_GT(h, 8);
    double zenith[3], horizon[3], all[3];
    // The first output row is the top of the sky, because readPicture returns rows top first.
    meanColour(sky, 0, size_t(w), zenith);
    // The last row starts at pixel (h - 1) * w.
    meanColour(sky, size_t(h - 1) * w, size_t(w), horizon);
    meanColour(sky, 0, size_t(w) * h, all);
    EXPECT_GT(all[2], all[0] * 1.1) << "blue above red";
    EXPECT_GT(zenith[2], zenith[0] * 1.5) << "deep blue overhead";
    EXPECT_GT(horizon[0] + horizon[1] + horizon[2], zenith[0] + zenith[1] + zenith[2]) << "paler at the horizon";
    // White clouds: some pixels are near white, and they vary along the sky.
    int white = 0;
    // Counts pixels with all three channels above 220. The limit w * h / 50, with integer
    // division, is 2 percent; for example, 5242 for 1024 x 256.
    for (size_t i = 0; i < size_t(w) * h; ++i)
        white += (sky[i * 3] > 220 && sky[i * 3 + 1] > 220 && sky[i * 3 + 2] > 220) ? 1 : 0;
    EXPECT_GT(white, w * h / 50);
    // The seam at u = 0 / 1: the first and last columns differ no more than neighbours do.
    int seam = 0, inner = 0;
    // For each row and channel, the largest jump across the wrap (column 0 against w - 1) is
    // compared with the largest jump between the two middle columns.
    for (int y = 0; y < h; ++y)
        for (int k = 0; k < 3; ++k)
        {
            auto at = [&](int x) { return int(sky[(size_t(y) * w + x) * 3 + k]); };
            seam = std::max(seam, std::abs(at(0) - at(w - 1)));
            inner = std::max(inner, std::abs(at(w / 2) - at(w / 2 - 1)));
        }
    // The seam may exceed the inner jump by at most 6 levels.
    EXPECT_LE(seam, inner + 6);
}

TEST(TheSkiesContentListTest, EveryNameThePartLooksUpIsRegistered)
{
    std::string xml = testsupport::readFile(DATA + "/demo.xml");
    auto registered = [&](const std::string& element, const std::string& name) {
        // The opening tag must have name as its first attribute, exactly as written here, or it is
        // not found.
        return xml.find("<" + element + " name=\"" + name + "\"") != std::string::npos;
    };
    for (const char* program : {"terrain/geometry", "terrain/dome", "deferred/geometry_dot3", "deferred/decals",
                                "vegetation/shrubs", "sentinel/particle", "cubify/geometry", "cubify/draw"})
        EXPECT_TRUE(registered("program", program)) << program;
    for (const char* mesh : {"ground", "pyramid-1", "dome"})
        EXPECT_TRUE(registered("mesh", mesh)) << mesh;
    for (const char* texture : {"cube-diffuse", "cube-specular", "cube-dot3", "cube2-diffuse", "cube2-specular",
                                "theskies-clouds", "diffuse", "specular", "normal", "dirt-decal-02", "pointlight"})
    {
        EXPECT_TRUE(registered("image", texture)) << texture;
        // Each registered image must also have a non-empty PNG file in the textures folder.
        EXPECT_FALSE(testsupport::readFile(DATA + "/textures/" + std::string(texture) + ".png").empty()) << texture;
    }
}
