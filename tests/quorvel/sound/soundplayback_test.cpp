#include "sound/mixer.h"
#include "sound/sample.h"
#include "sound/song.h"
#include "sound/sounddevice.h"
#include "sound/sounderror.h"

#include "soundfixtures.h"
#include "testsupport.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;
using soundtest::waitFor;

class SoundPlaybackTest : public soundtest::SoundTest
{
protected:
    void TearDown() override
    {
        m_device = nullptr;
        SoundTest::TearDown();
    }

    void openDevice()
    {
        m_device = new SoundDevice();
        ASSERT_TRUE(m_device->initiate());
    }

    static uint64_t captureBytes(const std::string& file)
    {
        std::error_code error;
        uintmax_t size = std::filesystem::file_size(file, error);
        return error ? 0 : static_cast<uint64_t>(size);
    }

    Reference<SoundDevice> m_device;
};

// How a loop is set up on the song before it plays.
struct LoopCase
{
    const char* name;
    uint64_t songFrames;
    bool inBeats;    // Song::setLoop at 60 bpm, else Sound::setLoopPoints in bytes
    double start;    // frames, or beats (= seconds)
    double end;
};
}

// The disk driver writes exactly what the mixer hands to SDL. Every frame of the
// fixture is different, so the capture shows where each output frame came from:
// it must run 0, 1, ... up to the loop end and go on at the loop start, with no
// frame missing or repeated.
TEST_F(SoundPlaybackTest, LoopSyncReturnsToTheLoopStartWithoutGapOrRepeat)
{
    const LoopCase cases[] = {
        {"inside", 44100, false, 5003, 12007},
        {"to the end", 20011, true, 3001.0 / 44100, 10.0},
    };
    for (const LoopCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string capture = path(std::string("capture-") + (c.inBeats ? "beats" : "bytes") + ".raw");
        useAudioDriver("disk", capture);
        std::string file = path("counter.wav");
        ASSERT_TRUE(soundtest::writeWav(file, 2, 44100, c.songFrames, soundtest::counterSample));
        std::vector<int16_t> decoded = soundtest::decodeFile(file);
        ASSERT_EQ(c.songFrames * 2, decoded.size());

        openDevice();
        EXPECT_FALSE(m_device->isSilent());
        Reference<Song> song = m_device->loadSong(file);
        ASSERT_TRUE(song != nullptr);
        song->setBPM(60);
        if (c.inBeats)
            song->setLoop(static_cast<float>(c.start), static_cast<float>(c.end));
        else
            song->setLoopPoints(static_cast<uint64_t>(c.start) * 4, static_cast<uint64_t>(c.end) * 4);
        const uint64_t loopStart = song->getLoopStart() / 4;
        const uint64_t loopEnd = song->getLoopEnd() / 4;
        ASSERT_LT(loopStart, loopEnd);
        if (c.inBeats)
        {
            EXPECT_EQ(c.songFrames, loopEnd);
        }

        // The silence written since the output opened comes first in the capture.
        const uint64_t silentBytes = captureBytes(capture);
        ASSERT_TRUE(song->play());
        // The disk driver keeps real time only roughly on a busy machine: wait
        // until the capture holds two loop jumps after that silence, however
        // long that takes (the quarter second spare covers unflushed output).
        const uint64_t framesWanted = loopEnd + 2 * (loopEnd - loopStart) + 44100 / 4;
        EXPECT_TRUE(waitFor([&] { return captureBytes(capture) >= silentBytes + framesWanted * 4; }, 60.0))
            << "the capture stays short of two loop jumps";
        EXPECT_TRUE(song->isPlaying());
        song = nullptr;
        m_device = nullptr; // closes the output and the capture file

        std::string raw = testsupport::readFile(capture);
        std::vector<int16_t> out(raw.size() / 2);
        std::memcpy(out.data(), raw.data(), out.size() * 2);
        size_t frames = out.size() / 2;
        size_t first = 0;
        while (first < frames && out[2 * first] == 0 && out[2 * first + 1] == 0)
            ++first;
        ASSERT_LT(first, frames) << "nothing was played";
        // Once the song is released the output runs on in silence until it
        // closes; that tail is not playback. (The counter is never zero, so a
        // silent frame inside the playback still fails below.)
        while (frames > first && out[2 * (frames - 1)] == 0 && out[2 * (frames - 1) + 1] == 0)
            --frames;

        uint64_t expected = 0;
        int jumps = 0;
        size_t checked = 0;
        for (size_t i = first; i < frames; ++i, ++checked)
        {
            ASSERT_EQ(decoded[2 * expected], out[2 * i]) << "output frame " << checked << ", source frame " << expected;
            ASSERT_EQ(decoded[2 * expected + 1], out[2 * i + 1]) << "output frame " << checked;
            if (++expected == loopEnd)
            {
                expected = loopStart;
                ++jumps;
            }
        }
        EXPECT_GE(jumps, 2) << checked << " frames checked";
        EXPECT_TRUE(logLines().empty());
    }
}

TEST_F(SoundPlaybackTest, SongThatDoesNotLoopStopsWithItsPositionAtTheEnd)
{
    openDevice();
    std::string file = path("short.wav");
    ASSERT_TRUE(soundtest::writeWav(file, 2, 44100, 4410, soundtest::counterSample));
    Reference<Song> song = m_device->loadSong(file);
    ASSERT_TRUE(song != nullptr);
    song->setBPM(120);
    ASSERT_TRUE(song->play());
    ASSERT_TRUE(waitFor([&] { return !song->isPlaying(); }, 5.0));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(song->getLength(), song->getPosition());
    EXPECT_NEAR(0.2f, song->update(), 1e-5f);

    // Playing again starts over.
    ASSERT_TRUE(song->play());
    EXPECT_LT(song->getPosition(), song->getLength());
}

TEST_F(SoundPlaybackTest, PositionCountsFramesAtTheFilesOwnRate)
{
    openDevice();
    std::string file = path("slow.wav");
    ASSERT_TRUE(soundtest::writeWav(file, 1, 22050, 22050 * 4, soundtest::counterSample));
    Reference<Song> song = m_device->loadSong(file);
    ASSERT_TRUE(song != nullptr);
    song->setBPM(60);
    ASSERT_TRUE(song->play());
    // Both readings on a buffer edge: a late wake-up of this thread on a busy
    // machine then does not count as time the song failed to play.
    auto beat = [&song] { return song->update(); };
    float startBeat = 0.0f, endBeat = 0.0f;
    Clock::time_point start = soundtest::readOnEdge(beat, startBeat);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    Clock::time_point end = soundtest::readOnEdge(beat, endBeat);
    double elapsed = std::chrono::duration<double>(end - start).count();
    float played = endBeat - startBeat;
    EXPECT_NEAR(elapsed, played, elapsed * 0.05);
    EXPECT_EQ(0u, song->getPosition() % 2); // whole mono frames
}

TEST_F(SoundPlaybackTest, SpectrumPeaksAtTheToneFrequency)
{
    openDevice();
    const int bin = 16;
    const double frequency = 44100.0 / 256 * bin;
    std::string file = path("tone.wav");
    ASSERT_TRUE(soundtest::writeWav(file, 2, 44100, 44100 * 2, [frequency](uint64_t frame, int) {
        return static_cast<int16_t>(16384.0 * std::sin(2.0 * M_PI * frequency * frame / 44100.0));
    }));
    Reference<Song> song = m_device->loadSong(file);
    ASSERT_TRUE(song != nullptr);
    ASSERT_TRUE(song->play());
    ASSERT_TRUE(waitFor([&] { return song->getPosition() > 1024 * 4; }, 5.0));

    float spectrum[128];
    EXPECT_EQ(256 * 4, song->getFFT(spectrum, 128));
    int peak = 0;
    for (int i = 1; i < 128; ++i)
    {
        if (spectrum[i] > spectrum[peak])
            peak = i;
    }
    EXPECT_EQ(bin, peak);
    EXPECT_NEAR(0.5f, spectrum[bin], 0.05f);
    EXPECT_LT(spectrum[bin + 4], 0.01f);
}

TEST_F(SoundPlaybackTest, SpectrumOfAnotherSizeIsRefused)
{
    openDevice();
    std::string file = path("tone.wav");
    ASSERT_TRUE(soundtest::writeWav(file, 2, 44100, 4410, soundtest::counterSample));
    Reference<Song> song = m_device->loadSong(file);
    ASSERT_TRUE(song != nullptr);
    float spectrum[64];
    EXPECT_EQ(-1, song->getFFT(spectrum, 64));
    std::vector<std::string> lines = logLines();
    ASSERT_EQ(2u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("Sound::getFFT +"));
    EXPECT_EQ("\t128 == size", lines[1]);
}

TEST_F(SoundPlaybackTest, SamplesPlayOnTheirOwnChannel)
{
    openDevice();
    std::string file = path("sample.wav");
    ASSERT_TRUE(soundtest::writeWav(file, 1, 44100, 44100, soundtest::counterSample));
    std::string image = testsupport::readFile(file);

    Reference<Sample> fromFile = m_device->loadSample(file);
    Reference<Sample> fromMemory = m_device->loadSample(image.data(), image.size());
    for (Sample* sample : {fromFile.get(), fromMemory.get()})
    {
        ASSERT_TRUE(sample != nullptr);
        EXPECT_NE(0u, sample->getSample());
        EXPECT_NE(sample->getSample(), sample->getHandle());
        EXPECT_EQ(44100u * 2, sample->getLength());
        sample->setPan(-2.0f, 0.0f); // clamped to full left
        EXPECT_EQ(-1.0f, Mixer::channelGetAttribute(sample->getHandle(), SA_PAN));
        sample->setVolume(0.5f, 0.0f);
        EXPECT_EQ(0.5f, Mixer::channelGetAttribute(sample->getHandle(), SA_VOLUME));
        ASSERT_TRUE(sample->play());
        ASSERT_TRUE(waitFor([&] { return sample->getPosition() > 0; }, 5.0));
    }
    // A file sample allows one playback: its only channel is taken.
    EXPECT_EQ(0u, Mixer::sampleGetChannel(fromFile->getSample(), true));
    EXPECT_EQ(SE_NOCHAN, getSoundErrorCode());

    uint32_t channel = fromMemory->getHandle();
    uint32_t sampleHandle = fromMemory->getSample();
    fromMemory = nullptr; // frees the sample and its channel
    EXPECT_EQ(UINT64_MAX, Mixer::channelGetPosition(channel));
    EXPECT_FALSE(Mixer::sampleFree(sampleHandle));
    EXPECT_EQ(SE_HANDLE, getSoundErrorCode());
    EXPECT_TRUE(logLines().empty());
}

TEST_F(SoundPlaybackTest, VolumeSlidesOverTime)
{
    openDevice();
    std::string file = path("song.wav");
    ASSERT_TRUE(soundtest::writeWav(file, 2, 44100, 44100 * 4, soundtest::counterSample));
    Reference<Song> song = m_device->loadSong(file);
    ASSERT_TRUE(song != nullptr);
    song->setVolume(3.0f, 0.0f); // clamped to 1
    EXPECT_EQ(1.0f, Mixer::channelGetAttribute(song->getHandle(), SA_VOLUME));
    ASSERT_TRUE(song->play());
    song->setVolume(0.0f, 0.5f);
    ASSERT_TRUE(waitFor([&] {
        float volume = Mixer::channelGetAttribute(song->getHandle(), SA_VOLUME);
        return volume > 0.0f && volume < 1.0f;
    }, 5.0));
    ASSERT_TRUE(waitFor([&] { return Mixer::channelGetAttribute(song->getHandle(), SA_VOLUME) == 0.0f; }, 5.0));
}
