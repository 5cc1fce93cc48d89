// The post-processing block of a part's parameter file and the chain's
// settings logic that needs no OpenGL.

#include "blitengine.h"
#include "mssaoengine.h"
#include "parameterfile.h"
#include "postprocessingblock.h"

#include "logcapture.h"
#include "testsupport.h"

#include "core/gzstream.h"
#include "math/randomgenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>

namespace
{
// Serialises settings into a binary string and records a test failure if writing fails; the other
// tests compare these strings byte for byte.
std::string writeBlock(const PostProcessingSettings& settings)
{
    std::ostringstream out(std::ios::binary);
    EXPECT_TRUE(writePostProcessingBlock(out, settings));
    return out.str();
}

template <typename T>
T valueAt(const std::string& bytes, size_t offset)
{
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

template <typename T>
void putAt(std::string& bytes, size_t offset, T value)
{
    // Overwrites sizeof(T) bytes in place, so the block keeps its size and only the one field is
    // corrupted.
    std::memcpy(&bytes[offset], &value, sizeof(T));
}

// Settings that differ from the defaults in every field of every record.
PostProcessingSettings unusualSettings()
{
    PostProcessingSettings s;
    s.blit.lutFade = 0.75f;
    for (int i = 0; i < 4; ++i)
    {
        s.blit.distortParams[i] = 0.01f * float(i + 1);
        s.blit.dofParams[i] = 3.0f + float(i);
    }
    s.blit.gammaParams[0] = 0.9f;
    s.blit.gammaParams[1] = 2.2f;
    s.blit.noiseParams[0] = 0.5f;
    s.blit.noiseParams[1] = 12.0f;
    s.blit.noiseParams[2] = 0.06f;
    for (int i = 0; i < PPT_COUNT; ++i)
    {
        // Even-numbered effect types are switched on and each pass count is the type plus 2; the
        // round-trip test relies on this when it expects blur on and 5 passes for PPT_SSAO.
        s.blit.enabled[i] = (i % 2) == 0;
        s.blit.passes[i] = i + 2;
    }
    s.glow.color.set(1.0f, 0.8f, 0.6f, 1.5f);
    s.lightStreaks.color.set(0.9f, 0.9f, 0.7f, 3.0f);
    s.lightStreaks.directions[0].set(0.5f, 1.0f);
    s.lightStreaks.weights[1].set(0.3f, 0.2f, 0.1f, 0.05f);
    s.mssao.dMax = 4.0f;
    s.mssao.rMax = 9.0f;
    s.mssao.aoPower = 1.5f;
    s.radialBlur.origin.set(0.25f, 0.75f);
    s.radialBlur.params.set(0.1f, 0.6f);
    return s;
}

void expectSameBytes(const PostProcessingSettings& a, const PostProcessingSettings& b)
{
    // Comparing the written bytes covers every stored field at once.
    EXPECT_EQ(writeBlock(a), writeBlock(b));
}
}

TEST(PostProcessingBlockTest, DefaultsLayOutAsStored)
{
    std::string bytes = writeBlock(PostProcessingSettings());
    ASSERT_EQ(size_t(POST_PROCESSING_BLOCK_SIZE), bytes.size());
    EXPECT_EQ("BLIT", bytes.substr(0, 4));
    EXPECT_EQ(0.0f, valueAt<float>(bytes, 4));   // lut fade
    EXPECT_EQ(0.0f, valueAt<float>(bytes, 20));  // distortion w
    EXPECT_EQ(1.0f, valueAt<float>(bytes, 24));  // depth of field
    EXPECT_EQ(2.0f, valueAt<float>(bytes, 32));
    EXPECT_EQ(1.0f, valueAt<float>(bytes, 36));
    EXPECT_EQ(1.0f, valueAt<float>(bytes, 40));  // gamma factor
    EXPECT_EQ(1.0f, valueAt<float>(bytes, 44));  // gamma
    EXPECT_EQ(0.0f, valueAt<float>(bytes, 56));  // grain
    // Seven one-byte flags at 60..66 are followed by int32 pass counts from 67, so the blit record
    // ends at 67+4*7 = 95, where BLUR begins. Blur defaults to 4 passes and every other effect to
    // 1.
    for (int i = 0; i < PPT_COUNT; ++i)
    {
        EXPECT_EQ(0, bytes[60 + i]) << i;
        EXPECT_EQ(i == PPT_BLUR ? 4 : 1, valueAt<int32_t>(bytes, 67 + 4 * i)) << i;
    }
    // The engines' records follow in their order, each where the one before ends.
    const std::pair<const char*, size_t> records[] = {{"BLUR", 95}, {"GLOW", 99},  {"LSTK", 119},
                                                      {"MSAO", 187}, {"MOTB", 203}, {"RADB", 207}};
    // BLUR and MOTB are a bare 4-byte tag. GLOW runs 99..118, LSTK runs 119..186, and MSAO holds
    // three floats behind its tag.
    for (const auto& record : records)
        EXPECT_EQ(record.first, bytes.substr(record.second, 4)) << record.first;
    EXPECT_EQ(2.5f, valueAt<float>(bytes, 191));
    EXPECT_EQ(7.0f, valueAt<float>(bytes, 195));
    EXPECT_EQ(1.0f, valueAt<float>(bytes, 199));
}

TEST(PostProcessingBlockTest, RoundTripKeepsEveryField)
{
    PostProcessingSettings written = unusualSettings();
    std::string bytes = writeBlock(written);
    ASSERT_EQ(size_t(POST_PROCESSING_BLOCK_SIZE), bytes.size());
    EXPECT_EQ(1, bytes[60 + PPT_BLUR]);
    EXPECT_EQ(5, valueAt<int32_t>(bytes, 67 + 4 * PPT_SSAO));

    // The trailing bytes show that reading stops exactly at the block's end.
    std::istringstream in(bytes + "rest", std::ios::binary);
    PostProcessingSettings read;
    ASSERT_TRUE(readPostProcessingBlock(in, read));
    expectSameBytes(written, read);
    // The part's own records start right behind the block.
    std::string rest;
    in >> rest;
    EXPECT_EQ("rest", rest);
}

// A bad block changes nothing: the settings are read into a copy and kept
// only when every record is whole and in range.
TEST(PostProcessingBlockTest, BadBlocksLeaveTheSettingsAsTheyWere)
{
    const std::string good = writeBlock(unusualSettings());
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* logged;
    };
    // Each corrupt input changes one field of an otherwise good block: a pass count, a record tag
    // or the length.
    std::string zeroPasses = good;
    putAt<int32_t>(zeroPasses, 67 + 4 * PPT_GLOW, 0);
    std::string negativePasses = good;
    putAt<int32_t>(negativePasses, 67 + 4 * PPT_RADIAL_BLUR, -3);
    std::string wrongGlow = good;
    wrongGlow.replace(99, 4, "GLOX");
    std::string wrongBlit = good;
    wrongBlit.replace(0, 4, "BLOT");
    // Cutting at 70 lands inside the pass counts (67..94) and at 150 inside LSTK (119..186).
    // Cutting at 207 ends exactly where RADB would start, so every earlier record reads.
    const Case cases[] = {
        {"zero passes", zeroPasses, "0 passes of glow is out of range"},
        {"negative passes", negativePasses, "-3 passes of radial blur is out of range"},
        {"wrong glow tag", wrongGlow, "unable to read the GLOW record"},
        {"wrong blit tag", wrongBlit, "expected a BLIT record"},
        {"cut inside the blit record", good.substr(0, 70), "the BLIT record ends early"},
        {"cut inside the light streaks", good.substr(0, 150), "unable to read the LSTK record"},
        {"cut before the radial blur", good.substr(0, 207), "unable to read the RADB record"},
        {"empty", std::string(), "expected a BLIT record"},
    };
    for (const Case& c : cases)
    {
        // A fresh capture per case keeps each expected message tied to its own input.
        testsupport::LogCapture log("badblock");
        PostProcessingSettings settings;
        std::istringstream in(c.bytes, std::ios::binary);
        EXPECT_FALSE(readPostProcessingBlock(in, settings)) << c.what;
        // The target starts as defaults, so after a failed read it must still write the default
        // bytes.
        expectSameBytes(PostProcessingSettings(), settings);
        EXPECT_TRUE(log.contains(c.logged)) << c.what;
    }
}

TEST(PostProcessingBlockTest, AnyNonZeroFlagByteReadsAsOn)
{
    std::string bytes = writeBlock(PostProcessingSettings());
    bytes[60 + PPT_GLOW] = 7;
    bytes[60 + PPT_DOF] = static_cast<char>(0xff);
    std::istringstream in(bytes, std::ios::binary);
    PostProcessingSettings read;
    ASSERT_TRUE(readPostProcessingBlock(in, read));
    EXPECT_TRUE(read.blit.enabled[PPT_GLOW]);
    EXPECT_TRUE(read.blit.enabled[PPT_DOF]);
    EXPECT_FALSE(read.blit.enabled[PPT_BLUR]);
    // With glow and depth of field both on, the blit program is index 6, the combined one named in
    // the table test below.
    EXPECT_EQ(6, selectBlitProgramIndex(read.blit.enabled));
    // Written back as plain 1s.
    std::string again = writeBlock(read);
    EXPECT_EQ(1, again[60 + PPT_GLOW]);
    EXPECT_EQ(1, again[60 + PPT_DOF]);
}

// The content tools write the block at the head of a gzip-compressed
// parameter file; the runtime's gzip stream reads it back.
TEST(PostProcessingBlockTest, ParameterFileWrittenByTheContentToolsReadsBack)
{
    std::string dir = testsupport::makeTempDir("parameterfile");
    std::string path = dir + "/part.dat";
    PostProcessingSettings written = unusualSettings();
    // The file holds the block followed by the given trailing tag, so its unpacked size is the
    // block size plus 4.
    ASSERT_TRUE(writeParameterFile(path, written, std::string("ENVL")));
    EXPECT_EQ(size_t(POST_PROCESSING_BLOCK_SIZE + 4), testsupport::readGzipFile(path).size());

    gzifstream file(path.c_str());
    ASSERT_TRUE(file.is_open());
    PostProcessingSettings read;
    ASSERT_TRUE(readPostProcessingBlock(file, read));
    expectSameBytes(written, read);
    char tag[4] = {0, 0, 0, 0};
    // After the block has been read, the gzip stream is positioned at the trailing tag.
    file.read(tag, 4);
    EXPECT_EQ("ENVL", std::string(tag, 4));
}

TEST(BlitEngineSettingsTest, BlitProgramFollowsTheEnabledEffects)
{
    struct Case
    {
        std::initializer_list<int> enabled;
        int index;
    };
    // Glow, light streaks and radial blur each select index 2, and depth of field selects 4; both
    // groups together give 6. SSAO, blur and motion blur leave the index unchanged.
    const Case cases[] = {
        {{}, 0},
        {{PPT_SSAO}, 0},
        {{PPT_BLUR}, 0},
        {{PPT_MOTION_BLUR}, 0},
        {{PPT_GLOW}, 2},
        {{PPT_LIGHT_STREAKS}, 2},
        {{PPT_RADIAL_BLUR}, 2},
        {{PPT_GLOW, PPT_LIGHT_STREAKS}, 2},
        {{PPT_RADIAL_BLUR, PPT_SSAO}, 2},
        {{PPT_MOTION_BLUR, PPT_LIGHT_STREAKS}, 2},
        {{PPT_DOF}, 4},
        {{PPT_DOF, PPT_SSAO}, 4},
        {{PPT_DOF, PPT_MOTION_BLUR}, 4},
        {{PPT_GLOW, PPT_DOF}, 6},
        {{PPT_LIGHT_STREAKS, PPT_DOF, PPT_SSAO}, 6},
        {{PPT_RADIAL_BLUR, PPT_DOF, PPT_MOTION_BLUR}, 6},
        {{PPT_BLUR, PPT_GLOW, PPT_LIGHT_STREAKS, PPT_SSAO, PPT_DOF, PPT_MOTION_BLUR, PPT_RADIAL_BLUR}, 6},
    };
    for (const Case& c : cases)
    {
        // A new chain per case keeps flags from earlier cases out of the result.
        Reference<BlitEngine> chain(new BlitEngine());
        std::string flags;
        for (int type : c.enabled)
        {
            chain->enable(type, true);
            flags += std::to_string(type) + " ";
        }
        EXPECT_EQ(c.index, chain->getBlitProgramIndex()) << "enabled: " << flags;
        // Switching them off again goes back to the plain blit.
        for (int type : c.enabled)
            chain->enable(type, false);
        EXPECT_EQ(0, chain->getBlitProgramIndex()) << "enabled: " << flags;
    }
    EXPECT_STREQ("post/blit_dof_glow", getBlitProgramName(6));
    EXPECT_STREQ("post/blit_glow", getBlitProgramName(2));
    // Index 8 lies outside the table and yields a null name.
    EXPECT_EQ(nullptr, getBlitProgramName(8));
}

TEST(BlitEngineSettingsTest, CameraRangeAndDefaults)
{
    Reference<BlitEngine> chain(new BlitEngine());
    // The four values are near, far, far minus near and minus near times far. Setting 0.5 and 100
    // gives 99.5 and -50; the defaults 1 and 1024 give 1023 and -1024.
    const float expected[4] = {1.0f, 1024.0f, 1023.0f, -1024.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(expected[i], chain->getCameraRange()[i]) << i;
    chain->setCameraRange(0.5f, 100.0f);
    const float set[4] = {0.5f, 100.0f, 99.5f, -50.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(set[i], chain->getCameraRange()[i]) << i;
    chain->setCameraRange(1.0f, 1024.0f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(expected[i], chain->getCameraRange()[i]) << i;

    // A fresh chain stores the default block; time and gamma land in their fields.
    EXPECT_EQ(writeBlock(PostProcessingSettings()), writeBlock(chain->getSettings()));
    chain->setTime(7.5f);
    chain->setGamma(2.2f);
    chain->setGammaFactor(0.5f);
    // Time goes into noiseParams[1], gamma into gammaParams[1] and the gamma factor into
    // gammaParams[0].
    EXPECT_EQ(7.5f, chain->getBlitSettings().noiseParams[1]);
    EXPECT_EQ(2.2f, chain->getBlitSettings().gammaParams[1]);
    EXPECT_EQ(0.5f, chain->getBlitSettings().gammaParams[0]);
}

TEST(BlitEngineSettingsTest, BadPassCountsAreReportedAndIgnored)
{
    testsupport::LogCapture log("passes");
    Reference<BlitEngine> chain(new BlitEngine());
    chain->setPasses(PPT_GLOW, 3);
    EXPECT_EQ(3, chain->getBlitSettings().passes[PPT_GLOW]);
    chain->setPasses(PPT_COUNT, 2);
    chain->setPasses(-1, 2);
    // Types outside [PPT_BLUR, PPT_COUNT) and non-positive counts are reported through the log,
    // whose messages quote the failed condition.
    EXPECT_TRUE(log.contains("type >= PPT_BLUR && type < PPT_COUNT"));
    chain->setPasses(PPT_BLUR, 0);
    EXPECT_TRUE(log.contains("passes > 0"));
}

TEST(BlitEngineSettingsTest, ReadingNeedsAnInitiatedChain)
{
    testsupport::LogCapture log("uninitiated");
    Reference<BlitEngine> chain(new BlitEngine());
    std::istringstream in(writeBlock(unusualSettings()), std::ios::binary);
    // Before initiation the read fails, logs the reason and leaves the chain on its default
    // settings.
    EXPECT_FALSE(chain->readFromStream(in));
    EXPECT_TRUE(log.contains("not initiated"));
    EXPECT_EQ(writeBlock(PostProcessingSettings()), writeBlock(chain->getSettings()));
}

// Every chain draws its grain offsets from its own generator with the same
// seed: the same sequence on every run and for every chain.
TEST(BlitEngineSettingsTest, GrainSequenceRepeatsFromTheFixedSeed)
{
    Reference<BlitEngine> first(new BlitEngine());
    Reference<BlitEngine> second(new BlitEngine());
    // The reference generator has the same seed as the chains, so each offset pair must equal its
    // next two draws.
    RandomGenerator reference(0x12345678u);
    // previousX starts at 2, outside [-1, 1), so the first frame counts as a change and all 32
    // frames must differ from the one before.
    float previousX = 2.0f;
    int changes = 0;
    for (int frame = 0; frame < 32; ++frame)
    {
        float x = 0.0f, y = 0.0f, x2 = 0.0f, y2 = 0.0f;
        first->nextNoiseOffset(x, y);
        second->nextNoiseOffset(x2, y2);
        EXPECT_EQ(reference.nextFloat(), x) << frame;
        EXPECT_EQ(reference.nextFloat(), y) << frame;
        EXPECT_EQ(x, x2);
        EXPECT_EQ(y, y2);
        EXPECT_GE(x, -1.0f);
        EXPECT_LT(x, 1.0f);
        changes += x != previousX ? 1 : 0;
        previousX = x;
    }
    EXPECT_EQ(32, changes);
}

TEST(MSSAOSettingsTest, RadiusStaysFiniteOverTheWholeFieldOfView)
{
    Reference<MSSAOEngine> engine(new MSSAOEngine());
    const int width = 640;
    // 45 degrees: half the field of view gives the screen's half height at distance 1.
    engine->setFieldOfView(45.0f);
    // At 45 degrees the half angle's tangent is about 0.4142, giving 640*2.5/0.8284, which is
    // about 1931.4 pixels.
    EXPECT_NEAR(width * 2.5f / (2.0f * std::tan(22.5f * 3.14159265f / 180.0f)), engine->computeRadius(width), 0.01f);
    // 90 degrees: tan 45 = 1, not the vanishing tangent of the whole angle.
    engine->setFieldOfView(90.0f);
    EXPECT_NEAR(width * 2.5f / 2.0f, engine->computeRadius(width), 0.01f);
    float previous = std::numeric_limits<float>::infinity();
    // As the angle grows, the radius must stay finite and positive and never increase, including
    // at 180 degrees and beyond.
    for (float fov : {0.0f, 0.5f, 1.0f, 10.0f, 45.0f, 89.9f, 90.0f, 90.1f, 120.0f, 179.0f, 180.0f, 200.0f})
    {
        engine->setFieldOfView(fov);
        float r = engine->computeRadius(width);
        EXPECT_TRUE(std::isfinite(r)) << fov;
        EXPECT_GT(r, 0.0f) << fov;
        EXPECT_LE(r, previous) << fov;
        previous = r;
    }
    // Negative and NaN angles must still give a finite radius.
    engine->setFieldOfView(-5.0f);
    EXPECT_TRUE(std::isfinite(engine->computeRadius(width)));
    engine->setFieldOfView(std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isfinite(engine->computeRadius(width)));
}

TEST(MSSAOSettingsTest, TablesAndProjectionCoefficients)
{
    Reference<MSSAOEngine> engine(new MSSAOEngine());
    // Each offset carries its weight in z. Entry 0 is the corner (-1, -1) at 0.25, entry 4 has
    // weight 1 and entry 5 is (1, 0) at 0.5.
    const Vector3<float>* blur = engine->getBlurOffsets();
    EXPECT_EQ(-1.0f, blur[0].x);
    EXPECT_EQ(-1.0f, blur[0].y);
    EXPECT_EQ(0.25f, blur[0].z);
    EXPECT_EQ(1.0f, blur[4].z);
    EXPECT_EQ(0.5f, blur[5].z);
    EXPECT_EQ(1.0f, blur[5].x);
    EXPECT_EQ(0.0f, blur[5].y);
    EXPECT_EQ(1.0f, blur[8].y);
    EXPECT_EQ(-0.6116678f, engine->getPoissonDisk()[0].x);
    EXPECT_EQ(0.8695006f, engine->getPoissonDisk()[15].y);

    Matrix4<float> projection, inverseProjection, previous;
    setIdentity(projection);
    setIdentity(previous);
    // Filling the inverse projection with 0..15 makes each coefficient show which element it came
    // from: m[0], m[5], m[11], m[14] and m[15].
    for (int i = 0; i < 16; ++i)
        inverseProjection.m[i] = float(i);
    engine->setMatrices(projection, inverseProjection, previous);
    const float expected[5] = {0.0f, 5.0f, 11.0f, 14.0f, 15.0f};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(expected[i], engine->getProjCoeffs()[i]) << i;
}
