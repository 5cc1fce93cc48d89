// The song the content builder lays out in the build's data directory.
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sndfile.h>
#include <vector>

namespace
{
const double BPM = 140.0;
const double LAST_BEAT = 591.0;

struct Audio
{
    SF_INFO info = {};
    std::vector<float> samples; // interleaved

    double framesPerBeat() const { return info.samplerate * 60.0 / BPM; }

    // Root mean square of the mid signal over a beat range, in dB full scale.
    double rmsDb(double fromBeat, double toBeat) const
    {
        long a = static_cast<long>(fromBeat * framesPerBeat());
        long b = std::min<long>(static_cast<long>(toBeat * framesPerBeat()), info.frames);
        double sum = 0.0;
        for (long n = a; n < b; ++n)
        {
            double mid = 0.5 * (samples[2 * n] + samples[2 * n + 1]);
            sum += mid * mid;
        }
        return 10.0 * std::log10(sum / std::max(1L, b - a) + 1e-20);
    }
};

bool readAudio(const std::string& path, Audio& audio)
{
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &audio.info);
    if (file == nullptr)
        return false;
    audio.samples.resize(static_cast<size_t>(audio.info.frames) * audio.info.channels);
    sf_count_t read = sf_readf_float(file, audio.samples.data(), audio.info.frames);
    sf_close(file);
    return read == audio.info.frames;
}

class SongTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_audio = new Audio;
        s_loaded = readAudio(std::string(QV_BUILD_DATA_DIR) + "/song.ogg", *s_audio);
    }
    static void TearDownTestSuite()
    {
        delete s_audio;
        s_audio = nullptr;
    }

    static Audio* s_audio;
    static bool s_loaded;
};

Audio* SongTest::s_audio = nullptr;
bool SongTest::s_loaded = false;
}

TEST_F(SongTest, IsStereoOggVorbisOutlastingTheLastPart)
{
    ASSERT_TRUE(s_loaded);
    EXPECT_EQ(SF_FORMAT_OGG, s_audio->info.format & SF_FORMAT_TYPEMASK);
    EXPECT_EQ(SF_FORMAT_VORBIS, s_audio->info.format & SF_FORMAT_SUBMASK);
    EXPECT_EQ(44100, s_audio->info.samplerate);
    EXPECT_EQ(2, s_audio->info.channels);

    // It outlasts the last part by a short tail.
    double beats = static_cast<double>(s_audio->info.frames) / s_audio->framesPerBeat();
    EXPECT_GE(beats, LAST_BEAT + 1.0);
    EXPECT_LE(beats, LAST_BEAT + 16.0);
}

TEST_F(SongTest, EveryPartHasMusicTheEndFadesAndNothingClips)
{
    ASSERT_TRUE(s_loaded);
    const double parts[] = {0, 132, 244, 292, 360, 438, 566};
    for (size_t i = 0; i + 1 < sizeof(parts) / sizeof(parts[0]); ++i)
        EXPECT_GT(s_audio->rmsDb(parts[i], parts[i + 1]), -35.0) << "beats " << parts[i] << " to " << parts[i + 1];

    // The climax is loud; the fade leaves the last beat near silence.
    double climax = s_audio->rmsDb(438, 524);
    EXPECT_GT(climax, -18.0);
    EXPECT_LT(s_audio->rmsDb(LAST_BEAT - 1, LAST_BEAT), climax - 30.0);
    // The quiet opening and the breakdown stand apart from the grooves around them.
    EXPECT_LT(s_audio->rmsDb(0, 56), s_audio->rmsDb(132, 244) - 6.0);
    EXPECT_LT(s_audio->rmsDb(244, 292), s_audio->rmsDb(292, 360) - 4.0);

    // Mastered below full scale, and wide.
    float peak = 0.0f;
    double side = 0.0;
    for (long n = 0; n < s_audio->info.frames; ++n)
    {
        float l = s_audio->samples[2 * n], r = s_audio->samples[2 * n + 1];
        peak = std::max(peak, std::max(std::fabs(l), std::fabs(r)));
        side += 0.25 * (l - r) * (l - r);
    }
    EXPECT_LT(peak, 1.0f);
    EXPECT_GT(peak, 0.5f);
    EXPECT_GT(10.0 * std::log10(side / s_audio->info.frames), -45.0);
}
