/*
 * Helpers for the sound tests: writing and decoding 16-bit files through libsndfile, sample
 * generators whose frames can be told apart, a matcher for sound error log lines, polling waits,
 * and the SoundTest fixture. SetUp gives each test a private temp directory, recreates the logger
 * singleton with its log there and selects SDL's dummy driver. logLines reads that log back from
 * disk, so it shows what was logged up to the call. TearDown destroys the logger so the next test
 * starts with a fresh one.
 */
#include "soundfixtures.h"

#include "core/logger.h"
#include "testsupport.h"

#include <cstdlib>
#include <cstring>
#include <sndfile.h>
#include <thread>

namespace soundtest
{
bool writeSound(const std::string& path, int format, int channels, int rate, uint64_t frames,
                const SampleGenerator& generator)
{
    SF_INFO info;
    // libsndfile reads the fields it needs from SF_INFO, so the struct is zeroed before the three
    // values are set.
    std::memset(&info, 0, sizeof(info));
    info.channels = channels;
    info.samplerate = rate;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    // Samples are interleaved: channel c of frame f sits at f * channels + c.
    std::vector<int16_t> data(static_cast<size_t>(frames) * channels);
    for (uint64_t frame = 0; frame < frames; ++frame)
        for (int channel = 0; channel < channels; ++channel)
            data[frame * channels + channel] = generator(frame, channel);
    sf_count_t written = sf_writef_short(file, data.data(), static_cast<sf_count_t>(frames));
    sf_close(file);
    // A short write counts as failure; the file is closed in both cases.
    return written == static_cast<sf_count_t>(frames);
}

bool writeWav(const std::string& path, int channels, int rate, uint64_t frames, const SampleGenerator& generator)
{
    return writeSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, channels, rate, frames, generator);
}

std::vector<int16_t> decodeFile(const std::string& path, int* channels)
{
    SF_INFO info;
    std::memset(&info, 0, sizeof(info));
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    std::vector<int16_t> data;
    if (!file)
        return data;
    // The buffer is sized from the header's frame count, then cut to the frames actually read; if
    // the open fails the vector is empty and *channels is left unchanged.
    data.resize(static_cast<size_t>(info.frames) * info.channels);
    sf_count_t got = sf_readf_short(file, data.data(), info.frames);
    data.resize(static_cast<size_t>(got) * info.channels);
    sf_close(file);
    if (channels)
        *channels = info.channels;
    return data;
}

int16_t counterSample(uint64_t frame, int channel)
{
    if (channel == 0)
        return static_cast<int16_t>((frame & 0x3fff) + 1);
    return static_cast<int16_t>(-static_cast<int>((frame >> 14) + 1));
}

int16_t silenceSample(uint64_t, int)
{
    return 0;
}

bool isSoundErrorLine(const std::string& line, const std::string& file, const std::string& function,
                      const std::string& text)
{
    // The location part is file, a blank, function, two blanks and "+".
    std::string location = file + " " + function + "  +";
    size_t at = line.find(location);
    if (at == std::string::npos || line.size() < text.size() ||
        line.compare(line.size() - text.size(), text.size(), text) != 0)
        return false;
    size_t digits = at + location.size();
    size_t end = line.size() - text.size();
    // At least one character must lie between the location and the trailing text, and every one
    // must be a digit, as "42" in "x.cpp f  +42 :  t".
    if (digits >= end)
        return false;
    for (size_t i = digits; i < end; ++i)
    {
        if (line[i] < '0' || line[i] > '9')
            return false;
    }
    return true;
}

bool waitFor(const std::function<bool()>& predicate, double seconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!predicate())
    {
        // The predicate is checked before the deadline, so a result that turns true at the last
        // poll still counts.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::chrono::steady_clock::time_point readOnEdge(const std::function<float()>& read, float& value)
{
    float first = read();
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    do
    {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        value = read();
    } while (value == first && std::chrono::steady_clock::now() < limit);
    return std::chrono::steady_clock::now();
}

void SoundTest::SetUp()
{
    m_dir = testsupport::makeTempDir("sound");
    // Destroying first means open acts on a new logger, not one left over from an earlier test.
    Logger::destroyInstance();
    Logger::getInstance()->open(m_dir + "/log.txt");
    useAudioDriver("dummy");
}

void SoundTest::TearDown()
{
    Logger::destroyInstance();
}

void SoundTest::useAudioDriver(const std::string& driver, const std::string& diskFile)
{
    // Overwrites any earlier setting; the disk file variable is only set when a path is given, so
    // an earlier one stays otherwise.
    setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
    if (!diskFile.empty())
        setenv("SDL_DISKAUDIOFILE", diskFile.c_str(), 1);
}

std::vector<std::string> SoundTest::logLines() const
{
    return testsupport::splitLines(testsupport::readFile(m_dir + "/log.txt"));
}
}
