/*
 * Turns the public Mixer calls into changes on the shared MixerState that the SDL audio callback
 * reads while it mixes. Each call first checks that the state exists and, where the call names
 * one, that the handle does, then changes channels or their fields under a MixerLock, and ends by
 * setting the thread's sound error code. Channels live in one map keyed by handle, and a sample
 * keeps the handles of the channels made from it. Objects are freed only off the mixing thread:
 * they are unlinked under the lock and destroyed after it is released.
 */
#include "sound/mixer.h"

#include "sound/mixerstate.h"
#include "sound/sounderror.h"
#include "sound/spectrum.h"

#include <algorithm>
#include <cmath>

namespace
{
// Handles count up over the whole process, so a stale one never names a new object.
uint32_t s_nextHandle = 1;

// Hands out the counter value, then moves the counter on, skipping 0 after a wrap: when the
// counter holds UINT32_MAX, that value is returned and the next call gets 1.
uint32_t newHandle()
{
    uint32_t handle = s_nextHandle++;
    if (s_nextHandle == 0)
        s_nextHandle = 1;
    return handle;
}

// Sets SE_INIT when the mixer is not initialised; callers then return their own failure value
// without touching the code again.
MixerState* requireState()
{
    if (!g_mixerState)
    {
        setSoundErrorCode(SE_INIT);
        return nullptr;
    }
    return g_mixerState;
}

// Sets SE_INIT or SE_HANDLE on failure. The pointer stays valid only until that channel is freed.
MixChannel* findChannel(uint32_t handle)
{
    MixerState* state = requireState();
    if (!state)
        return nullptr;
    auto found = state->channels.find(handle);
    if (found == state->channels.end())
    {
        setSoundErrorCode(SE_HANDLE);
        return nullptr;
    }
    return found->second.get();
}

// Creating and freeing objects changes the channel list the mixing thread walks.
bool refuseOnMixingThread()
{
    // Sets SE_ILLPARAM and returns true when called from a sync procedure, so the caller fails at
    // once.
    if (isOnMixingThread())
    {
        setSoundErrorCode(SE_ILLPARAM);
        return true;
    }
    return false;
}

// Sets SE_OK and passes `value` through, so a successful return sets the code as its last step.
template <class T>
T succeed(T value)
{
    setSoundErrorCode(SE_OK);
    return value;
}
}

bool Mixer::init(int frequency, int bufferFrames)
{
    if (g_mixerState)
    {
        setSoundErrorCode(SE_ALREADY);
        return false;
    }
    // The upper bound keeps `bufferFrames` within the 16-bit sample count SDL takes.
    if (frequency <= 0 || bufferFrames <= 0 || bufferFrames > 32768)
    {
        setSoundErrorCode(SE_ILLPARAM);
        return false;
    }
    MixerState* state = new MixerState();
    // Published before the output starts: sync procedures on the mixing thread look it up.
    g_mixerState = state;
    // On failure the state is unpublished before it is deleted, and openMixerOutput has already
    // set the error code. On success the output is left running with `started` set.
    if (!openMixerOutput(*state, frequency, bufferFrames))
    {
        g_mixerState = nullptr;
        delete state;
        return false;
    }
    return succeed(true);
}

bool Mixer::free()
{
    MixerState* state = requireState();
    // Closing waits for the audio callback, which cannot finish while a sync procedure inside it
    // is waiting for that close, so the call is refused on the mixing thread.
    if (!state || refuseOnMixingThread())
        return false;
    closeMixerOutput(*state);
    g_mixerState = nullptr;
    delete state;
    return succeed(true);
}

bool Mixer::isInitialised()
{
    return g_mixerState != nullptr;
}

bool Mixer::start()
{
    MixerState* state = requireState();
    if (!state)
        return false;
    if (!state->started)
    {
        {
            // The clock reset and the flag change happen under the lock, so the silent-output
            // callback never sees a new `clockStart` with an old `framesHanded`. The device is
            // unpaused only after the lock is released.
            MixerLock lock(*state);
            resetMixerClock(*state);
            state->started = true;
        }
        SDL_PauseAudioDevice(state->device, 0);
    }
    return succeed(true);
}

bool Mixer::stop()
{
    MixerState* state = requireState();
    if (!state)
        return false;
    if (state->started)
    {
        SDL_PauseAudioDevice(state->device, 1);
        state->started = false;
    }
    return succeed(true);
}

bool Mixer::update()
{
    if (!requireState())
        return false;
    return succeed(true);
}

int Mixer::getFrequency()
{
    return g_mixerState ? g_mixerState->frequency : 0;
}

int Mixer::getLatency()
{
    return g_mixerState ? g_mixerState->latency : 0;
}

bool Mixer::isSilent()
{
    return g_mixerState && g_mixerState->silent;
}

bool Mixer::hasFallenBack()
{
    return g_mixerState && g_mixerState->fallenBack;
}

const std::string& Mixer::getFallbackReason()
{
    // The empty static string keeps the returned reference valid when there is no state.
    static const std::string none;
    return g_mixerState ? g_mixerState->fallbackReason : none;
}

uint32_t Mixer::createStream(const std::shared_ptr<PcmData>& pcm)
{
    // Callers have already checked the state. A stream has sample 0, which is how streamFree tells
    // streams from sample channels.
    MixerState* state = g_mixerState;
    uint32_t handle = newHandle();
    auto channel = std::make_unique<MixChannel>(handle, 0, pcm, state->frequency);
    {
        MixerLock lock(*state);
        state->channels[handle] = std::move(channel);
    }
    return succeed(handle);
}

uint32_t Mixer::streamCreateFile(const std::string& path)
{
    if (!requireState() || refuseOnMixingThread())
        return 0;
    std::shared_ptr<PcmData> pcm = decodeSoundFile(path);
    return pcm ? createStream(pcm) : 0;
}

uint32_t Mixer::streamCreateMemory(const void* data, uint64_t size)
{
    if (!requireState() || refuseOnMixingThread())
        return 0;
    std::shared_ptr<PcmData> pcm = decodeSoundMemory(data, size);
    return pcm ? createStream(pcm) : 0;
}

uint32_t Mixer::streamCreateDecoded(const std::shared_ptr<PcmData>& pcm)
{
    if (!requireState() || refuseOnMixingThread())
        return 0;
    if (!pcm)
    {
        setSoundErrorCode(SE_ILLPARAM);
        return 0;
    }
    return createStream(pcm);
}

bool Mixer::streamFree(uint32_t stream)
{
    if (refuseOnMixingThread())
        return false;
    MixChannel* channel = findChannel(stream);
    if (!channel)
        return false;
    // A channel owned by a sample can be freed only through sampleFree, so SE_HANDLE is set here.
    if (channel->getSample() != 0)
    {
        setSoundErrorCode(SE_HANDLE);
        return false;
    }
    // The channel is unlinked under the lock, then destroyed when `doomed` goes out of scope after
    // the lock is released.
    std::unique_ptr<MixChannel> doomed;
    {
        MixerLock lock(*g_mixerState);
        auto found = g_mixerState->channels.find(stream);
        doomed = std::move(found->second);
        g_mixerState->channels.erase(found);
    }
    return succeed(true);
}

uint32_t Mixer::createSample(const std::shared_ptr<PcmData>& pcm, int maxPlaybacks)
{
    uint32_t handle = newHandle();
    // The samples map is not walked by the mixing thread, so no lock is taken here.
    MixerSample& sample = g_mixerState->samples[handle];
    sample.pcm = pcm;
    sample.maxPlaybacks = maxPlaybacks;
    return succeed(handle);
}

uint32_t Mixer::sampleLoadFile(const std::string& path, int maxPlaybacks)
{
    if (!requireState() || refuseOnMixingThread())
        return 0;
    if (maxPlaybacks < 1 || maxPlaybacks > 65535)
    {
        setSoundErrorCode(SE_ILLPARAM);
        return 0;
    }
    std::shared_ptr<PcmData> pcm = decodeSoundFile(path);
    return pcm ? createSample(pcm, maxPlaybacks) : 0;
}

uint32_t Mixer::sampleLoadMemory(const void* data, uint64_t size, int maxPlaybacks)
{
    if (!requireState() || refuseOnMixingThread())
        return 0;
    if (maxPlaybacks < 1 || maxPlaybacks > 65535)
    {
        setSoundErrorCode(SE_ILLPARAM);
        return 0;
    }
    std::shared_ptr<PcmData> pcm = decodeSoundMemory(data, size);
    return pcm ? createSample(pcm, maxPlaybacks) : 0;
}

uint32_t Mixer::sampleGetChannel(uint32_t sampleHandle, bool onlyNew)
{
    MixerState* state = requireState();
    if (!state || refuseOnMixingThread())
        return 0;
    auto found = state->samples.find(sampleHandle);
    if (found == state->samples.end())
    {
        setSoundErrorCode(SE_HANDLE);
        return 0;
    }
    MixerSample& sample = found->second;
    // Once `maxPlaybacks` channels exist, the channel listed first is reused. It stays first in
    // the list, so every later reuse picks that same channel again.
    if (static_cast<int>(sample.channels.size()) >= sample.maxPlaybacks)
    {
        if (onlyNew || sample.channels.empty())
        {
            setSoundErrorCode(SE_NOCHAN);
            return 0;
        }
        uint32_t reused = sample.channels.front();
        MixChannel* channel = state->channels[reused].get();
        // Stopping and rewinding under one lock means the mixer never mixes the reused channel at
        // its old position after it has been stopped.
        MixerLock lock(*state);
        channel->setPlaying(false);
        channel->setPosition(0);
        return succeed(reused);
    }
    uint32_t handle = newHandle();
    auto channel = std::make_unique<MixChannel>(handle, sampleHandle, sample.pcm, state->frequency);
    {
        MixerLock lock(*state);
        state->channels[handle] = std::move(channel);
    }
    sample.channels.push_back(handle);
    return succeed(handle);
}

bool Mixer::sampleFree(uint32_t sampleHandle)
{
    MixerState* state = requireState();
    if (!state || refuseOnMixingThread())
        return false;
    auto found = state->samples.find(sampleHandle);
    if (found == state->samples.end())
    {
        setSoundErrorCode(SE_HANDLE);
        return false;
    }
    // Handles already missing from the channel map are skipped. The channels are destroyed after
    // the lock is released, when `doomed` is cleared.
    std::vector<std::unique_ptr<MixChannel>> doomed;
    {
        MixerLock lock(*state);
        for (uint32_t handle : found->second.channels)
        {
            auto channel = state->channels.find(handle);
            if (channel != state->channels.end())
            {
                doomed.push_back(std::move(channel->second));
                state->channels.erase(channel);
            }
        }
    }
    state->samples.erase(found);
    return succeed(true);
}

bool Mixer::channelPlay(uint32_t handle, bool restart)
{
    MixChannel* channel = findChannel(handle);
    if (!channel)
        return false;
    // Fails with SE_START while the output is paused through stop(), even though the channel
    // exists.
    if (!g_mixerState->started)
    {
        setSoundErrorCode(SE_START);
        return false;
    }
    MixerLock lock(*g_mixerState);
    if (restart)
        channel->setPosition(0);
    channel->setPlaying(true);
    return succeed(true);
}

bool Mixer::channelStop(uint32_t handle)
{
    MixChannel* channel = findChannel(handle);
    if (!channel)
        return false;
    MixerLock lock(*g_mixerState);
    channel->setPlaying(false);
    return succeed(true);
}

bool Mixer::channelIsPlaying(uint32_t handle)
{
    MixChannel* channel = findChannel(handle);
    return channel ? succeed(channel->isPlaying()) : false;
}

uint64_t Mixer::channelGetPosition(uint32_t handle)
{
    MixChannel* channel = findChannel(handle);
    if (!channel)
        return UINT64_MAX;
    // Converts the frame count to bytes: with 4-byte frames, frame 1000 gives 4000.
    return succeed(channel->getPosition() * channel->getPcm().getFrameBytes());
}

uint64_t Mixer::channelGetLength(uint32_t handle)
{
    MixChannel* channel = findChannel(handle);
    if (!channel)
        return UINT64_MAX;
    return succeed(channel->getLength() * channel->getPcm().getFrameBytes());
}

bool Mixer::channelSetPosition(uint32_t handle, uint64_t bytes)
{
    MixChannel* channel = findChannel(handle);
    if (!channel)
        return false;
    // A byte offset inside a frame rounds down: 10 bytes with 4-byte frames gives frame 2. A
    // position equal to the length is accepted and means the end.
    uint64_t frame = bytes / channel->getPcm().getFrameBytes();
    if (frame > channel->getLength())
    {
        setSoundErrorCode(SE_POSITION);
        return false;
    }
    MixerLock lock(*g_mixerState);
    channel->setPosition(frame);
    return succeed(true);
}

double Mixer::channelBytes2Seconds(uint32_t handle, uint64_t bytes)
{
    MixChannel* channel = findChannel(handle);
    if (!channel)
        return -1.0;
    const PcmData& pcm = channel->getPcm();
    // Example: 176400 bytes of a 44100 Hz sound with 4-byte frames gives 176400 / (44100 × 4) =
    // 1.0 s.
    return succeed(static_cast<double>(bytes) / (static_cast<double>(pcm.rate) * pcm.getFrameBytes()));
}

uint64_t Mixer::channelSeconds2Bytes(uint32_t handle, double seconds)
{
    MixChannel* channel = findChannel(handle);
    if (!channel)
        return UINT64_MAX;
    const PcmData& pcm = channel->getPcm();
    if (!std::isfinite(seconds))
        return succeed(UINT64_MAX);
    if (seconds <= 0.0)
        return succeed(uint64_t(0));
    // The nearest frame: times come from float beat arithmetic, and a time a hair
    // under a frame boundary must not land one frame early.
    double frames = std::floor(seconds * pcm.rate + 0.5);
    // Far beyond any sound: no exact byte count, but still a position past every end.
    if (frames >= 1.0e15)
        return succeed(UINT64_MAX);
    // Example: 0.99999 s at 44100 Hz gives 44099.56, then floor(44100.06) = 44100 frames. With
    // 4-byte frames that is 176400 bytes.
    return succeed(static_cast<uint64_t>(frames) * pcm.getFrameBytes());
}

uint32_t Mixer::channelSetSync(uint32_t handle, uint64_t bytes, SoundSyncProc* proc, void* user)
{
    MixChannel* channel = findChannel(handle);
    if (!channel)
        return 0;
    if (!proc)
    {
        setSoundErrorCode(SE_ILLPARAM);
        return 0;
    }
    // Sync handles come from the same counter as channel and sample handles. The byte position
    // rounds down to a frame.
    uint32_t sync = newHandle();
    MixerLock lock(*g_mixerState);
    channel->addSync(sync, bytes / channel->getPcm().getFrameBytes(), proc, user);
    return succeed(sync);
}

bool Mixer::channelRemoveSync(uint32_t handle, uint32_t sync)
{
    MixChannel* channel = findChannel(handle);
    if (!channel)
        return false;
    MixerLock lock(*g_mixerState);
    if (!channel->removeSync(sync))
    {
        setSoundErrorCode(SE_HANDLE);
        return false;
    }
    return succeed(true);
}

int Mixer::channelGetSyncCount(uint32_t handle)
{
    MixChannel* channel = findChannel(handle);
    if (!channel)
        return -1;
    // The lock is needed because the sync list can change under the lock, including from a sync
    // procedure on the mixing thread.
    MixerLock lock(*g_mixerState);
    return succeed(static_cast<int>(channel->getSyncCount()));
}

int Mixer::channelFlags(uint32_t handle, uint32_t flags, uint32_t mask)
{
    MixChannel* channel = findChannel(handle);
    if (!channel)
        return -1;
    MixerLock lock(*g_mixerState);
    // Only CF_LOOP is acted on, and other mask bits are ignored. A mask of 0 just reads back the
    // current flags.
    if (mask & CF_LOOP)
        channel->setLoop((flags & CF_LOOP) != 0);
    return succeed(static_cast<int>(channel->getLoop() ? CF_LOOP : 0));
}

bool Mixer::channelSlideAttribute(uint32_t handle, int attribute, float value, uint32_t milliseconds)
{
    MixChannel* channel = findChannel(handle);
    if (!channel)
        return false;
    if (attribute != SA_VOLUME && attribute != SA_PAN)
    {
        setSoundErrorCode(SE_ILLTYPE);
        return false;
    }
    if (!std::isfinite(value))
    {
        setSoundErrorCode(SE_ILLPARAM);
        return false;
    }
    // The 64-bit product cannot overflow. For example, 500 ms at 44100 Hz gives 22050 frames, and
    // the result is clamped to the 32-bit frame count of a ramp.
    uint64_t frames64 = static_cast<uint64_t>(milliseconds) * static_cast<uint64_t>(g_mixerState->frequency) / 1000;
    uint32_t frames = static_cast<uint32_t>(std::min<uint64_t>(frames64, UINT32_MAX));
    MixerLock lock(*g_mixerState);
    SoundRamp& ramp = attribute == SA_VOLUME ? channel->getVolume() : channel->getPan();
    ramp.slideTo(value, frames);
    return succeed(true);
}

float Mixer::channelGetAttribute(uint32_t handle, int attribute)
{
    MixChannel* channel = findChannel(handle);
    if (!channel)
        return 0.0f;
    if (attribute != SA_VOLUME && attribute != SA_PAN)
    {
        setSoundErrorCode(SE_ILLTYPE);
        return 0.0f;
    }
    MixerLock lock(*g_mixerState);
    return succeed(attribute == SA_VOLUME ? channel->getVolume().getValue() : channel->getPan().getValue());
}

int Mixer::channelGetFFT(uint32_t handle, float* out)
{
    MixChannel* channel = findChannel(handle);
    if (!channel)
        return -1;
    if (!out)
    {
        setSoundErrorCode(SE_ILLPARAM);
        return -1;
    }
    // The recent frames are copied under the lock, and the spectrum is computed after it is
    // released, so the mixing thread waits only for the copy.
    float recent[MixChannel::SPECTRUM_FRAMES];
    {
        MixerLock lock(*g_mixerState);
        channel->copyRecent(recent);
    }
    if (!computeSpectrum(recent, out))
    {
        setSoundErrorCode(SE_MEMORY);
        return -1;
    }
    // With 4-byte frames this returns 256 × 4 = 1024.
    return succeed(static_cast<int>(MixChannel::SPECTRUM_FRAMES * channel->getPcm().getFrameBytes()));
}
