#pragma once

// Shared by the mixer's control calls and its output callback; not for other users.

#include "sound/mixchannel.h"

#include <SDL.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct MixerSample
{
    std::shared_ptr<const PcmData> pcm;
    int maxPlaybacks = 1;
    std::vector<uint32_t> channels;
};

struct MixerState
{
    SDL_AudioDeviceID device = 0;
    int frequency = 0;
    int latency = 0;
    bool silent = false;
    bool fallenBack = false;
    bool started = false;
    std::string fallbackReason;

    std::map<uint32_t, std::unique_ptr<MixChannel>> channels;
    std::map<uint32_t, MixerSample> samples;
    std::vector<float> mixBuffer; // stereo floats, mixing thread only

    // Wall clock of the silent output: frames due since the output started.
    std::chrono::steady_clock::time_point clockStart;
    uint64_t framesHanded = 0;
};

// The open output, or null.
extern MixerState* g_mixerState;

// True on the mixing thread while it mixes (sync procedures run there).
bool isOnMixingThread();

// Opens the output for the state (falling back to the silent output); false
// with the sound error set when nothing opens.
bool openMixerOutput(MixerState& state, int frequency, int bufferFrames);
void closeMixerOutput(MixerState& state);
// Restarts the wall clock of the silent output (output just started).
void resetMixerClock(MixerState& state);

// Holds the device lock on the control thread; on the mixing thread the lock
// is already held around the mixing, so it does nothing there.
class MixerLock
{
public:
    explicit MixerLock(MixerState& state);
    ~MixerLock();
    MixerLock(const MixerLock&) = delete;
    MixerLock& operator=(const MixerLock&) = delete;

private:
    SDL_AudioDeviceID m_device;
};
