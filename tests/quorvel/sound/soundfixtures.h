#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace soundtest
{
// Sample value of a channel of a frame.
typedef std::function<int16_t(uint64_t frame, int channel)> SampleGenerator;

// Writes a sound file with libsndfile; `format` is an SF_FORMAT_* major|minor pair.
bool writeSound(const std::string& path, int format, int channels, int rate, uint64_t frames,
                const SampleGenerator& generator);
bool writeWav(const std::string& path, int channels, int rate, uint64_t frames, const SampleGenerator& generator);

// Decodes a whole file to interleaved 16-bit samples (what the engine should play).
std::vector<int16_t> decodeFile(const std::string& path, int* channels = nullptr);

// A stereo signal whose every frame is different and never silent, so captured
// output maps back to the source frame it came from.
int16_t counterSample(uint64_t frame, int channel);
int16_t silenceSample(uint64_t frame, int channel);

// True when `line` is a sound error entry: a path ending in `file`, a blank,
// `function`, two blanks, "+", a line number, then `text`.
bool isSoundErrorLine(const std::string& line, const std::string& file, const std::string& function,
                      const std::string& text);

// Polls `predicate` every few milliseconds until it holds; false once `seconds` have passed.
bool waitFor(const std::function<bool()>& predicate, double seconds);

// The sound clock moves in whole output buffers. Waits (up to two seconds)
// until `read` gives a new value, stores that in `value` and returns the time
// right after: two readings taken this way both sit on a buffer edge, so only
// drift shows between them.
std::chrono::steady_clock::time_point readOnEdge(const std::function<float()>& read, float& value);

// Base of the sound tests: a private directory, the log opened there, and
// SDL's audio driver chosen before any output opens.
class SoundTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Chooses SDL's audio driver for this process (and for the disk driver its output file).
    static void useAudioDriver(const std::string& driver, const std::string& diskFile = "");

    std::vector<std::string> logLines() const;
    std::string path(const std::string& name) const { return m_dir + "/" + name; }

    std::string m_dir;
};
}
