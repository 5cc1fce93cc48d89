#pragma once

#include "sound/mixchannel.h"

#include <cstdint>
#include <string>

// Channel flag: at the end of its data the channel goes on from the start.
const uint32_t CF_LOOP = 4;

// Channel attributes that slide over time.
enum SoundAttribute
{
    SA_VOLUME = 2,
    SA_PAN = 3
};

// The sound output of the process: one SDL audio device at a fixed rate,
// mixed on SDL's audio thread from channels of decoded sounds. Channels,
// samples and syncs are named by handles (never reused; 0 is none).
//
// Every call sets the calling thread's sound error code (SE_OK on success).
// All calls come from one thread (the main thread), except that sync
// procedures on the mixing thread may seek, play and stop channels. The main
// thread takes the device lock only for short changes and never waits while
// holding it; positions are atomics read without any lock.
class Mixer
{
public:
    // Opens the default output at `frequency` Hz, 16-bit stereo, `bufferFrames`
    // frames per buffer, and starts it. When no output opens, SDL's silent
    // "dummy" output is used instead (see hasFallenBack). SE_ALREADY when
    // already open, SE_DRIVER when not even the silent output opens.
    static bool init(int frequency, int bufferFrames);
    // Closes the output and frees every channel and sample.
    static bool free();
    static bool isInitialised();

    // Resumes / pauses the whole output.
    static bool start();
    static bool stop();
    // The output pulls its data itself; kept for callers that pump once a frame.
    static bool update();

    static int getFrequency();
    // Milliseconds of one output buffer.
    static int getLatency();
    // True when the output plays nothing audible (SDL's "dummy" driver); the
    // mixer then runs the channels on the wall clock so positions keep real time.
    static bool isSilent();
    // True when the default output failed to open and the silent one replaced it.
    static bool hasFallenBack();
    static const std::string& getFallbackReason();

    // A stream: a channel over a whole decoded file. 0 on failure.
    static uint32_t streamCreateFile(const std::string& path);
    static uint32_t streamCreateMemory(const void* data, uint64_t size);
    // A stream over a sound decoded beforehand (see decodeSoundFile); SE_ILLPARAM for null.
    static uint32_t streamCreateDecoded(const std::shared_ptr<PcmData>& pcm);
    static bool streamFree(uint32_t stream);

    // A sample: decoded data from which up to `maxPlaybacks` channels play. 0 on failure.
    static uint32_t sampleLoadFile(const std::string& path, int maxPlaybacks);
    static uint32_t sampleLoadMemory(const void* data, uint64_t size, int maxPlaybacks);
    // A channel of the sample. With onlyNew and all channels taken: SE_NOCHAN;
    // without, the first channel is stopped, rewound and returned.
    static uint32_t sampleGetChannel(uint32_t sample, bool onlyNew);
    // Frees the sample and its channels.
    static bool sampleFree(uint32_t sample);

    // Plays from the start (restart) or from the current position.
    static bool channelPlay(uint32_t channel, bool restart);
    // Stops; the position stays.
    static bool channelStop(uint32_t channel);
    static bool channelIsPlaying(uint32_t channel);

    // Positions and lengths in bytes of the channel's 16-bit frames at its own rate.
    // UINT64_MAX on error.
    static uint64_t channelGetPosition(uint32_t channel);
    static uint64_t channelGetLength(uint32_t channel);
    // A position beyond the length: SE_POSITION.
    static bool channelSetPosition(uint32_t channel, uint64_t bytes);
    // Negative on error.
    static double channelBytes2Seconds(uint32_t channel, uint64_t bytes);
    // To the nearest whole frame; a negative time gives 0, a time that is not
    // finite gives UINT64_MAX, as does an invalid channel.
    static uint64_t channelSeconds2Bytes(uint32_t channel, double seconds);

    // Calls `proc` on the mixing thread when playback reaches `bytes`, just
    // before that frame is mixed, so a seek in it is sample-exact. 0 on failure.
    static uint32_t channelSetSync(uint32_t channel, uint64_t bytes, SoundSyncProc* proc, void* user);
    static bool channelRemoveSync(uint32_t channel, uint32_t sync);
    static int channelGetSyncCount(uint32_t channel);

    // Sets the flags in `mask` to those in `flags`; returns the new flags or -1.
    static int channelFlags(uint32_t channel, uint32_t flags, uint32_t mask);

    // Slides an attribute to `value` over `milliseconds`.
    static bool channelSlideAttribute(uint32_t channel, int attribute, float value, uint32_t milliseconds);
    static float channelGetAttribute(uint32_t channel, int attribute);

    // 128 magnitudes of a 256-point FFT of the channel's last mixed frames.
    // Returns the bytes of channel data used, or -1.
    static int channelGetFFT(uint32_t channel, float* out);

private:
    static uint32_t createStream(const std::shared_ptr<PcmData>& pcm);
    static uint32_t createSample(const std::shared_ptr<PcmData>& pcm, int maxPlaybacks);
};
