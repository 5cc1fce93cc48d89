/*
 * Tests SoundDevice startup and shutdown, the refusal of a second running device, and how failed
 * loads of songs and samples are logged. It also covers loading a truncated WAV, calls made
 * without a running device, a song outliving its device, and the fallback to a silent output when
 * no real output opens. Each test builds its own device and checks the log through logLines and
 * isSoundErrorLine; the fallback tests first pick the SDL audio driver with useAudioDriver.
 */
#include "core/logger.h"
#include "sound/mixer.h"
#include "sound/sample.h"
#include "sound/song.h"
#include "sound/sounddevice.h"

#include "soundfixtures.h"
#include "testsupport.h"

#include <chrono>
#include <fstream>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

class SoundDeviceTest : public soundtest::SoundTest
{
};

void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A WAV header whose samples have zero bits: a known format with an encoding
// that cannot be decoded.
std::string zeroBitWav()
{
    // Each helper copies the value's bytes in host order, which matches the little-endian WAV
    // fields on a little-endian host.
    auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
    auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    std::string data(400, '\1');
    // A PCM fmt chunk with 2 channels at 44100 Hz whose byte rate, block align and bits per sample
    // are all 0, followed by 400 bytes of data.
    return "RIFF" + u32(36 + 400) + "WAVEfmt " + u32(16) + u16(1) + u16(2) + u32(44100) + u32(0) + u16(0) +
           u16(0) + "data" + u32(400) + data;
}

struct FallbackCase
{
    const char* name;
    const char* driver;
    const char* diskFile;
};
}

TEST_F(SoundDeviceTest, OpensAt44100WithOneBufferOfLatency)
{
    Reference<SoundDevice> device(new SoundDevice());
    // Before initiate the latency reads 0 and the device is not running.
    EXPECT_EQ(0, device->getLatency());
    EXPECT_FALSE(device->isRunning());
    ASSERT_TRUE(device->initiate());
    EXPECT_TRUE(device->isRunning());
    EXPECT_EQ(44100, Mixer::getFrequency());
    // One 1024-frame buffer at 44100 Hz: 1024000 / 44100 = 23 ms in integer division.
    EXPECT_EQ(1024 * 1000 / 44100, device->getLatency());
    EXPECT_FALSE(Mixer::hasFallenBack());
    // Stopping, restarting and updating a running device log nothing; shutdown also deinitialises
    // the mixer.
    device->stop();
    device->start();
    device->update();
    device->shutdown();
    EXPECT_FALSE(device->isRunning());
    EXPECT_FALSE(Mixer::isInitialised());
    EXPECT_TRUE(logLines().empty());
}

TEST_F(SoundDeviceTest, SecondDeviceIsRefusedWhileTheFirstRuns)
{
    Reference<SoundDevice> first(new SoundDevice());
    ASSERT_TRUE(first->initiate());
    Reference<SoundDevice> second(new SoundDevice());
    // The second device is refused while the first runs, with one logged error from initiate.
    EXPECT_FALSE(second->initiate());
    std::vector<std::string> lines = logLines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_TRUE(soundtest::isSoundErrorLine(lines[0], "sounddevice.cpp", "SoundDevice::initiate",
                                            " :  already initialized/paused/whatever"))
        << lines[0];
    second = nullptr; // not running: its shutdown leaves the first alone
    EXPECT_TRUE(Mixer::isInitialised());
}

TEST_F(SoundDeviceTest, LoadFailuresLogTheirCodeAndGiveNoSong)
{
    Reference<SoundDevice> device(new SoundDevice());
    ASSERT_TRUE(device->initiate());
    writeBytes(path("junk.ogg"), "this is not a sound file at all, just some text that goes on for a while");
    writeBytes(path("empty.wav"), "");
    writeBytes(path("zerobits.wav"), zeroBitWav());
    struct Case
    {
        std::string file;
        const char* text;
    } cases[] = {
        {path("missing.ogg"), " :  can't open the file"},
        {path("junk.ogg"), " :  unsupported file format"},
        {path("empty.wav"), " :  unsupported file format"},
        {path("zerobits.wav"), " :  codec is not available/supported"},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(device->loadSong(c.file) == nullptr) << c.file;
        EXPECT_TRUE(device->loadSample(c.file) == nullptr) << c.file;
    }
    std::vector<std::string> lines = logLines();
    ASSERT_EQ(8u, lines.size());
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(soundtest::isSoundErrorLine(lines[2 * i], "sounddevice.cpp", "SoundDevice::loadSong", cases[i].text))
            << lines[2 * i];
        EXPECT_TRUE(
            soundtest::isSoundErrorLine(lines[2 * i + 1], "sounddevice.cpp", "SoundDevice::loadSample", cases[i].text))
            << lines[2 * i + 1];
    }
    std::string junk = "not a sound";
    // Loading from memory fails the same way as the junk file.
    EXPECT_TRUE(device->loadSong(junk.data(), junk.size()) == nullptr);
    EXPECT_NE(std::string::npos, logLines().back().find(" :  unsupported file format"));
}

TEST_F(SoundDeviceTest, TruncatedFileLoadsTheFramesItHolds)
{
    Reference<SoundDevice> device(new SoundDevice());
    ASSERT_TRUE(device->initiate());
    std::string file = path("whole.wav");
    ASSERT_TRUE(soundtest::writeWav(file, 2, 44100, 10000, soundtest::counterSample));
    std::string image = testsupport::readFile(file);
    // Drops 5000 frames of 4 bytes plus 2 more bytes, leaving 4999.5 frames; the song holds only
    // whole frames, at most 5000 and at least 4990.
    writeBytes(path("cut.wav"), image.substr(0, image.size() - 4 * 5000 - 2));
    Reference<Song> song = device->loadSong(path("cut.wav"));
    ASSERT_TRUE(song != nullptr);
    EXPECT_EQ(0u, song->getLength() % 4);
    EXPECT_LE(song->getLength(), 5000u * 4);
    EXPECT_GE(song->getLength(), 4990u * 4);
}

TEST_F(SoundDeviceTest, LoadingWithoutARunningDeviceIsAnAssertionAndAnError)
{
    Reference<SoundDevice> device(new SoundDevice());
    EXPECT_TRUE(device->loadSong(path("any.wav")) == nullptr);
    std::vector<std::string> lines = logLines();
    // Three lines: the assertion header from loadSong, the failed condition on its own
    // tab-indented line, and the mixer's error text.
    ASSERT_EQ(3u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("SoundDevice::loadSong +"));
    EXPECT_EQ("\tm_running", lines[1]);
    EXPECT_NE(std::string::npos, lines[2].find(" :  BASS_Init has not been successfully called"));
}

TEST_F(SoundDeviceTest, SongOutlivingItsDeviceIsHarmless)
{
    Reference<SoundDevice> device(new SoundDevice());
    ASSERT_TRUE(device->initiate());
    std::string file = path("song.wav");
    ASSERT_TRUE(soundtest::writeWav(file, 2, 44100, 4410, soundtest::counterSample));
    Reference<Song> song = device->loadSong(file);
    ASSERT_TRUE(song != nullptr);
    song->setLoopPoints(0, 400);
    ASSERT_TRUE(song->play());
    // The device is dropped while the song plays. play then fails with one log line from
    // Sound::play, update reads 0, and releasing the song afterwards logs nothing more.
    device = nullptr;
    EXPECT_FALSE(song->play());
    EXPECT_EQ(0.0f, song->update());
    song = nullptr;
    std::vector<std::string> lines = logLines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("Sound::play  +"));
}

// Without a working output the device falls back to SDL's silent output,
// says so once in the log, and the song's clock still runs.
TEST_F(SoundDeviceTest, WithoutAnOutputItPlaysSilently)
{
    const FallbackCase cases[] = {
        {"output fails to open", "disk", "/nonexistent-directory/out.raw"},
        {"no such driver", "no-such-driver", ""},
    };
    for (const FallbackCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The disk driver cannot create its file in a missing directory; the other case names a
        // driver that does not exist.
        useAudioDriver(c.driver, c.diskFile);
        // A fresh log file per case, so the single line read back belongs to this case.
        Logger::getInstance()->open(path("fallback.txt"));
        Reference<SoundDevice> device(new SoundDevice());
        ASSERT_TRUE(device->initiate());
        EXPECT_TRUE(device->isSilent());
        EXPECT_TRUE(Mixer::hasFallenBack());
        // The silent output keeps the same one-buffer latency.
        EXPECT_EQ(1024 * 1000 / 44100, device->getLatency());
        std::vector<std::string> lines = testsupport::splitLines(testsupport::readFile(path("fallback.txt")));
        ASSERT_EQ(1u, lines.size());
        // The line starts with this text and names the reason before the closing part.
        EXPECT_EQ(0u, lines[0].find("No sound output could be opened ("));
        EXPECT_NE(std::string::npos, lines[0].find("): the song plays silently"));
        // The device is released before the next case changes the driver.
        device = nullptr;
    }
}

TEST_F(SoundDeviceTest, SilentOutputKeepsRealTime)
{
    useAudioDriver("disk", "/nonexistent-directory/out.raw");
    Reference<SoundDevice> device(new SoundDevice());
    ASSERT_TRUE(device->initiate());
    ASSERT_TRUE(device->isSilent());
    std::string file = path("song.wav");
    ASSERT_TRUE(soundtest::writeWav(file, 2, 44100, 44100 * 8, soundtest::silenceSample));
    Reference<Song> song = device->loadSong(file);
    ASSERT_TRUE(song != nullptr);
    // At 60 bpm one beat is one second.
    song->setBPM(60);
    device->start();
    ASSERT_TRUE(song->play());
    auto beat = [&song] { return song->update(); };
    // Playback runs for 200 ms before the first reading.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    float startBeat = 0.0f, endBeat = 0.0f;
    Clock::time_point start = soundtest::readOnEdge(beat, startBeat);
    std::this_thread::sleep_for(std::chrono::seconds(4));
    Clock::time_point end = soundtest::readOnEdge(beat, endBeat);
    double elapsed = std::chrono::duration<double>(end - start).count();
    // Over the 4 s sleep, the beats passed must match the seconds elapsed within 2%, about 0.08
    // beats.
    EXPECT_NEAR(elapsed, endBeat - startBeat, elapsed * 0.02);
}
