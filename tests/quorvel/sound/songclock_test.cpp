/*
 * Tests the Song clock over the sound device: byte lengths of loaded files, beats computed from
 * the tempo and the stream position, seeking and looping by beats or bytes, pausing, freeing the
 * stream, and how the beat runs on once playback passes the end. Each test gets a freshly
 * initiated SoundDevice, and loadSilentSong writes a silent 44100 Hz WAV of the requested length
 * and loads it. Positions and lengths are bytes of 16-bit samples, frames × channels × 2, so one
 * stereo second is 176400 bytes and one mono second is 88200.
 */
#include "sound/mixer.h"
#include "sound/song.h"
#include "sound/sounddevice.h"

#include "soundfixtures.h"
#include "testsupport.h"

#include <chrono>
#include <sndfile.h>
#include <thread>

namespace
{
class SongClockTest : public soundtest::SoundTest
{
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        m_device = new SoundDevice();
        ASSERT_TRUE(m_device->initiate());
    }
    void TearDown() override
    {
        m_device = nullptr;
        SoundTest::TearDown();
    }

    Reference<Song> loadSilentSong(int channels, double seconds)
    {
        std::string file = path("silence.wav");
        // The count is truncated to whole frames: 31.0 s gives 1,367,100 frames.
        uint64_t frames = static_cast<uint64_t>(seconds * 44100);
        EXPECT_TRUE(soundtest::writeWav(file, channels, 44100, frames, soundtest::silenceSample));
        // Loading is tried even when the write failed; the failure shows only through the EXPECT
        // above.
        return m_device->loadSong(file);
    }

    Reference<SoundDevice> m_device;
};

// Describes one file to generate: format holds libsndfile format flags, and frames is the exact
// count the loaded length must match.
struct LengthCase
{
    const char* name;
    int format;
    int channels;
    int rate;
    uint64_t frames;
};
}

TEST_F(SongClockTest, GeneratedFilesLoadWithTheirExactLength)
{
    const LengthCase cases[] = {
        {"stereo.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 44100 * 2 + 7},
        {"mono.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, 22050 + 3},
        {"stereo.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100, 30011},
        {"mono.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 48000, 12345},
    };
    for (const LengthCase& c : cases)
    {
        std::string file = path(c.name);
        ASSERT_TRUE(soundtest::writeSound(file, c.format, c.channels, c.rate, c.frames, soundtest::counterSample))
            << c.name;
        Reference<Song> song = m_device->loadSong(file);
        ASSERT_TRUE(song != nullptr) << c.name;
        // Length is in bytes: the stereo WAV gives 88207 × 2 × 2 = 352828.
        EXPECT_EQ(c.frames * c.channels * 2, song->getLength()) << c.name;
        // Converted back through the mixer, that length must be frames / rate seconds, for example
        // 88207 / 44100.
        EXPECT_DOUBLE_EQ(static_cast<double>(c.frames) / c.rate,
                         Mixer::channelBytes2Seconds(song->getHandle(), song->getLength()))
            << c.name;
        EXPECT_EQ(0u, song->getPosition()) << c.name;
    }
    // No case may log anything.
    EXPECT_TRUE(logLines().empty());
}

TEST_F(SongClockTest, SongLoadsFromMemoryLikeFromFile)
{
    std::string file = path("memory.wav");
    ASSERT_TRUE(soundtest::writeWav(file, 2, 44100, 4410, soundtest::counterSample));
    std::string image = testsupport::readFile(file);
    Reference<Song> song = m_device->loadSong(image.data(), image.size());
    ASSERT_TRUE(song != nullptr);
    // 4410 frames × 2 channels × 2 bytes = 17640.
    EXPECT_EQ(4410u * 4, song->getLength());
    // A song loaded this way starts at 60 bpm and takes the device's latency.
    EXPECT_EQ(60, song->getBPM());
    EXPECT_EQ(m_device->getLatency(), song->getLatency());
}

TEST_F(SongClockTest, At140BpmThirtySecondsIsBeatSeventy)
{
    Reference<Song> song = loadSilentSong(1, 31.0);
    ASSERT_TRUE(song != nullptr);
    song->setBPM(140);
    // 140 beats per 60000 ms.
    EXPECT_NEAR(0.0023333, song->getBeatsPerMs(), 1e-7);

    // This is 30 s into the mono song: 30 × 44100 frames × 2 bytes. At 140 bpm that is 30 × 140 /
    // 60 = 70 beats, with no fraction.
    ASSERT_TRUE(Mixer::channelSetPosition(song->getHandle(), 30 * 44100 * 2));
    EXPECT_EQ(70.0f, song->update());
    EXPECT_EQ(70.0f, song->getBeat());
    EXPECT_EQ(0.0f, song->getFraction());

    // Another 44100 bytes is half a second, or 0.5 × 140 / 60 ≈ 1.1667 beats, so the beat is
    // 71.1667 and the fraction 0.1667.
    ASSERT_TRUE(Mixer::channelSetPosition(song->getHandle(), 30 * 44100 * 2 + 44100));
    EXPECT_NEAR(71.1667f, song->update(), 1e-3f);
    EXPECT_NEAR(0.1667f, song->getFraction(), 1e-3f);

    // A new tempo clears the beat until the next update.
    song->setBPM(120);
    EXPECT_EQ(0.0f, song->getBeat());
    EXPECT_EQ(0.0f, song->getFraction());
    // At 120 bpm the same 30.5 s is 61 beats.
    EXPECT_NEAR(61.0f, song->update(), 1e-4f);
}

TEST_F(SongClockTest, SetPositionInBeatsLandsOnTheByteAndSavesIt)
{
    Reference<Song> song = loadSilentSong(2, 9.0);
    ASSERT_TRUE(song != nullptr);
    song->setBPM(120);
    // At 120 bpm two beats make a second, so 16 beats are 8 s.
    EXPECT_EQ(8.0f, song->beatsToSeconds(16.0f));
    EXPECT_EQ(16.0f, song->secondsToBeats(8.0f));
    song->setPosition(16.0f);
    // 8 s of stereo is 8 × 44100 × 4 = 1411200 bytes, and the seek also stores it as the saved
    // position.
    EXPECT_EQ(1411200u, song->getPosition());
    EXPECT_EQ(1411200u, song->getSavedPosition());
    EXPECT_EQ(16.0f, song->update());
    EXPECT_TRUE(logLines().empty());
}

TEST_F(SongClockTest, SetPositionBeyondTheEndIsAnInvalidPosition)
{
    Reference<Song> song = loadSilentSong(2, 1.0);
    ASSERT_TRUE(song != nullptr);
    song->setBPM(120);
    // Beat 1 is half a second, 22050 frames × 4 = 88200 bytes. Beat 100 is 50 s, past the
    // one-second song, so the second seek is refused and logged once, leaving both the position
    // and the saved position at beat 1.
    song->setPosition(1.0f);
    song->setPosition(100.0f);
    EXPECT_EQ(44100u * 2, song->getPosition()); // stays at beat 1
    EXPECT_EQ(44100u * 2, song->getSavedPosition());
    std::vector<std::string> lines = logLines();
    ASSERT_EQ(1u, lines.size());
    // The single line names Song::setPosition as the place of the check and carries the invalid
    // position text.
    EXPECT_NE(std::string::npos, lines[0].find(" Song::setPosition  +"));
    EXPECT_NE(std::string::npos, lines[0].find(" :  invalid position"));
}

TEST_F(SongClockTest, WithoutATempoTheClockReadsZeroAndSeeksFailInOrder)
{
    Reference<Song> song = loadSilentSong(2, 1.0);
    ASSERT_TRUE(song != nullptr);
    ASSERT_TRUE(Mixer::channelSetPosition(song->getHandle(), 44100 * 2));
    // Without setBPM the clock reads 0 even half a second in. A seek by beats is refused with the
    // same log text, leaving the position where the mixer put it.
    EXPECT_EQ(0.0f, song->update());
    song->setPosition(4.0f);
    EXPECT_EQ(44100u * 2, song->getPosition());
    ASSERT_EQ(1u, logLines().size());
    EXPECT_NE(std::string::npos, logLines()[0].find(" :  invalid position"));
}

TEST_F(SongClockTest, SetLoopClampsToTheSongAndJumpsToTheLoopStart)
{
    Reference<Song> song = loadSilentSong(2, 10.0);
    ASSERT_TRUE(song != nullptr);
    song->setBPM(120);
    const uint64_t second = 44100 * 4;

    // Start 16 beats is 8 s and end 32 beats is 16 s; the end is clamped to the song length, the
    // position jumps to the start, and the loop flag is set on the channel.
    song->setLoop(16.0f, 32.0f); // 8 s to 16 s, but the song ends at 10 s
    EXPECT_EQ(8 * second, song->getLoopStart());
    EXPECT_EQ(song->getLength(), song->getLoopEnd());
    EXPECT_EQ(8 * second, song->getPosition());
    EXPECT_EQ(static_cast<int>(CF_LOOP), Mixer::channelFlags(song->getHandle(), 0, 0));

    song->setLoop(-4.0f, 8.0f); // a negative start becomes 0
    EXPECT_EQ(0u, song->getLoopStart());
    // An end of 8 beats is 4 s.
    EXPECT_EQ(4 * second, song->getLoopEnd());

    // These loop points are in bytes: a start past the length resets to 0, and the saved position
    // follows the start.
    song->setLoopPoints(song->getLength() + 4, 2 * second); // a start beyond the length becomes 0
    EXPECT_EQ(0u, song->getLoopStart());
    EXPECT_EQ(2 * second, song->getLoopEnd());
    EXPECT_EQ(0u, song->getSavedPosition());
    EXPECT_TRUE(logLines().empty());
}

TEST_F(SongClockTest, LoopPointsKeepExactlyOneSync)
{
    Reference<Song> song = loadSilentSong(2, 2.0);
    ASSERT_TRUE(song != nullptr);
    song->setLoopPoints(4000, 8000);
    // Each setLoopPoints replaces the channel's sync: the new one is non-zero, differs from the
    // first, and is the only one on the channel, while the position moves to the new start.
    uint32_t first = song->getSync();
    song->setLoopPoints(400, 80000);
    EXPECT_NE(0u, song->getSync());
    EXPECT_NE(first, song->getSync());
    EXPECT_EQ(1, Mixer::channelGetSyncCount(song->getHandle()));
    EXPECT_EQ(400u, song->getPosition());

    // Removes the sync and returns to byte 0.
    song->resetLoopPoints();
    EXPECT_EQ(0u, song->getSync());
    EXPECT_EQ(0, Mixer::channelGetSyncCount(song->getHandle()));
    EXPECT_EQ(0u, song->getPosition());
    // The loop flag and the stored points stay.
    EXPECT_EQ(400u, song->getLoopStart());
    EXPECT_EQ(80000u, song->getLoopEnd());
    EXPECT_EQ(static_cast<int>(CF_LOOP), Mixer::channelFlags(song->getHandle(), 0, 0));
}

TEST_F(SongClockTest, PauseTogglesAroundTheSavedPosition)
{
    Reference<Song> song = loadSilentSong(2, 5.0);
    ASSERT_TRUE(song != nullptr);
    ASSERT_TRUE(song->play());
    // Waits up to 5 s for playback to move the position off 0.
    soundtest::waitFor([&] { return song->getPosition() != 0; }, 5.0);
    ASSERT_GT(song->getPosition(), 0u);

    // Pausing stores the current position as saved and stops playback; 60 ms later the position
    // has not moved.
    song->pause();
    uint64_t saved = song->getSavedPosition();
    EXPECT_NE(0u, saved);
    EXPECT_FALSE(song->isPlaying());
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(saved, song->getPosition());

    song->pause(); // resumes at the saved position
    EXPECT_TRUE(song->isPlaying());
    // Resuming clears the saved position to 0 and carries on from at least where it paused.
    EXPECT_EQ(0u, song->getSavedPosition());
    EXPECT_GE(song->getPosition(), saved);

    song->stop();
    EXPECT_FALSE(song->isPlaying());
    song->pause(); // nothing saved after stop: this pauses
    EXPECT_FALSE(song->isPlaying());
    // This pause saves the current position, as the first pause did.
    EXPECT_EQ(song->getPosition(), song->getSavedPosition());
    EXPECT_TRUE(logLines().empty());
}

TEST_F(SongClockTest, ReleasingTheSongFreesItsStream)
{
    Reference<Song> song = loadSilentSong(2, 1.0);
    ASSERT_TRUE(song != nullptr);
    uint32_t handle = song->getHandle();
    song->setLoopPoints(100, 1000);
    // Dropping the last reference frees the stream even with a loop sync on it; the mixer then
    // reports UINT64_MAX for the stale handle.
    song = nullptr;
    EXPECT_EQ(UINT64_MAX, Mixer::channelGetPosition(handle));
}

TEST_F(SongClockTest, PastItsEndTheBeatRunsOnFromTheWallClockWithoutAJump)
{
    // A quarter of a second at 240 bpm: the song ends at beat 1.
    Reference<Song> song = loadSilentSong(2, 0.25);
    ASSERT_TRUE(song != nullptr);
    song->setBPM(240);
    // 0.25 s at 240 bpm, four beats a second, is one beat.
    EXPECT_FLOAT_EQ(0.25f, song->getLengthSeconds());
    ASSERT_TRUE(song->play());

    // Read the clock across the end: it never goes back, and it never moves
    // on faster than the time that passed (plus one output buffer).
    typedef std::chrono::steady_clock Clock;
    const float beatsPerSecond = 4.0f;
    // This is one output buffer in beats: with the 23 ms latency the device test expects, (23 + 5)
    // / 1000 × 4 = 0.112 beats.
    const float bufferBeats = beatsPerSecond * static_cast<float>(m_device->getLatency() + 5) / 1000.0f;
    Clock::time_point last = Clock::now();
    Clock::time_point deadline = last + std::chrono::seconds(5);
    float previous = song->update();
    bool sawEnd = false;
    // Keeps reading until the end has been reached and the clock is at beat 2 or more, a quarter
    // second beyond the end.
    while (!sawEnd || previous < 2.0f)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        float beat = song->update();
        Clock::time_point now = Clock::now();
        float passed = std::chrono::duration<float>(now - last).count();
        ASSERT_GE(beat, previous);
        // Between two readings the beat may grow by at most the time passed, in beats, plus one
        // buffer.
        ASSERT_LE(beat - previous, passed * beatsPerSecond + bufferBeats) << "at beat " << previous;
        // The first reading at the end is the end itself.
        if (!sawEnd && song->getPosition() == song->getLength())
        {
            sawEnd = true;
            EXPECT_LT(beat, 1.0f + bufferBeats) << "the clock jumped at the end";
        }
        previous = beat;
        last = now;
        // Stops the loop if the clock stalls for more than 5 s.
        ASSERT_LT(now, deadline) << "the clock stands at beat " << previous;
    }
    // Playback has ended, yet the beat keeps rising.
    EXPECT_FALSE(song->isPlaying());

    // From the end on it keeps the song's tempo: the beats between two
    // readings lie within the times that bracket them.
    Clock::time_point beforeStart = Clock::now();
    float before = song->update();
    Clock::time_point beforeEnd = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Clock::time_point afterStart = Clock::now();
    float after = song->update();
    Clock::time_point afterEnd = Clock::now();
    const float slack = 1.0e-3f;
    // The lower bound uses the time strictly between the two readings and the upper bound the time
    // spanning both, each times four beats a second; over 300 ms that is about 1.2 beats.
    EXPECT_GE(after - before, std::chrono::duration<float>(afterStart - beforeEnd).count() * beatsPerSecond - slack);
    EXPECT_LE(after - before, std::chrono::duration<float>(afterEnd - beforeStart).count() * beatsPerSecond + slack);

    // A seek back into the song hands the clock back to the sound.
    song->setPosition(0.5f);
    // Half a beat at 240 bpm is 0.125 s, inside the song, so the beat again comes from the stream
    // position.
    EXPECT_NEAR(0.5f, song->update(), 1e-3f);
    EXPECT_TRUE(logLines().empty());
}
