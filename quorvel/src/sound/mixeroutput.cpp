#include "sound/mixerstate.h"

#include "core/threadpinning.h"
#include "sound/sounderror.h"

#include <algorithm>
#include <cmath>
#include <cstring>

MixerState* g_mixerState = nullptr;

namespace
{
thread_local bool t_onMixingThread = false;

// The silent output catches up at most this much after a stall.
const int MAX_CATCH_UP_SECONDS = 10;

// Mixes `frames` frames of every playing channel into the state's buffer.
void mixChannels(MixerState& state, uint32_t frames)
{
    float* buffer = state.mixBuffer.data();
    std::fill(buffer, buffer + 2 * static_cast<size_t>(frames), 0.0f);
    for (auto& entry : state.channels)
    {
        MixChannel& channel = *entry.second;
        if (channel.isPlaying())
            channel.mix(buffer, frames);
    }
}

void writeOutput(const float* mixed, int16_t* out, uint32_t frames)
{
    for (size_t i = 0; i < 2 * static_cast<size_t>(frames); ++i)
    {
        float value = std::min(32767.0f, std::max(-32768.0f, mixed[i]));
        out[i] = static_cast<int16_t>(std::lrint(value));
    }
}

void SDLCALL mixerCallback(void* user, Uint8* stream, int length)
{
    MixerState& state = *static_cast<MixerState*>(user);
    t_onMixingThread = true;
    const uint32_t bufferFrames = static_cast<uint32_t>(state.mixBuffer.size() / 2);
    uint32_t frames = static_cast<uint32_t>(length) / 4;
    if (state.silent)
    {
        // Nothing is heard and the silent driver keeps no time of its own:
        // hand the channels as many frames as the wall clock says are due.
        std::memset(stream, 0, static_cast<size_t>(length));
        double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - state.clockStart).count();
        uint64_t due = static_cast<uint64_t>(elapsed * state.frequency);
        uint64_t count = due > state.framesHanded ? due - state.framesHanded : 0;
        state.framesHanded = std::max(due, state.framesHanded);
        count = std::min<uint64_t>(count, static_cast<uint64_t>(MAX_CATCH_UP_SECONDS) * state.frequency);
        while (count > 0)
        {
            uint32_t step = static_cast<uint32_t>(std::min<uint64_t>(count, bufferFrames));
            mixChannels(state, step);
            count -= step;
        }
    }
    else
    {
        int16_t* out = reinterpret_cast<int16_t*>(stream);
        while (frames > 0)
        {
            uint32_t step = std::min(frames, bufferFrames);
            mixChannels(state, step);
            writeOutput(state.mixBuffer.data(), out, step);
            out += 2 * static_cast<size_t>(step);
            frames -= step;
        }
    }
    t_onMixingThread = false;
}

SDL_AudioDeviceID openDevice(MixerState& state, int frequency, int bufferFrames, SDL_AudioSpec& obtained)
{
    SDL_AudioSpec wanted;
    SDL_zero(wanted);
    wanted.freq = frequency;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = static_cast<Uint16>(bufferFrames);
    wanted.callback = mixerCallback;
    wanted.userdata = &state;
    // No changes allowed: SDL converts to whatever the hardware wants.
    return SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
}
}

bool isOnMixingThread()
{
    return t_onMixingThread;
}

bool openMixerOutput(MixerState& state, int frequency, int bufferFrames)
{
    // The mixing thread made here must not inherit the main thread's pin.
    ScopedProcessAffinity unpinned;
    // Only the audio part of SDL: the window layer brings up video on its own.
    SDL_AudioSpec obtained;
    SDL_zero(obtained);
    bool subsystem = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    SDL_AudioDeviceID device = subsystem ? openDevice(state, frequency, bufferFrames, obtained) : 0;
    if (device == 0)
    {
        // No sound card (or no driver): play on SDL's silent output instead, so
        // the song's clock still runs in real time.
        state.fallbackReason = SDL_GetError();
        if (subsystem)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        subsystem = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        device = subsystem ? openDevice(state, frequency, bufferFrames, obtained) : 0;
        if (device == 0)
        {
            if (subsystem)
                SDL_QuitSubSystem(SDL_INIT_AUDIO);
            setSoundErrorCode(SE_DRIVER);
            return false;
        }
        state.fallenBack = true;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    state.device = device;
    state.silent = driver && std::strcmp(driver, "dummy") == 0;
    state.frequency = obtained.freq;
    state.latency = obtained.freq > 0 ? obtained.samples * 1000 / obtained.freq : 0;
    state.mixBuffer.assign(2 * static_cast<size_t>(std::max<int>(obtained.samples, 256)), 0.0f);
    resetMixerClock(state);
    state.started = true;
    SDL_PauseAudioDevice(device, 0);
    setSoundErrorCode(SE_OK);
    return true;
}

void closeMixerOutput(MixerState& state)
{
    // Waits for the audio thread to finish; no lock of ours is held here.
    SDL_CloseAudioDevice(state.device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    state.device = 0;
    state.started = false;
}

void resetMixerClock(MixerState& state)
{
    state.clockStart = std::chrono::steady_clock::now();
    state.framesHanded = 0;
}

MixerLock::MixerLock(MixerState& state) : m_device(isOnMixingThread() ? 0 : state.device)
{
    if (m_device)
        SDL_LockAudioDevice(m_device);
}

MixerLock::~MixerLock()
{
    if (m_device)
        SDL_UnlockAudioDevice(m_device);
}
