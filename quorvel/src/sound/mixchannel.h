#pragma once

#include "sound/pcmdata.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// Called on the mixing thread when a channel's playback reaches a sync position,
// before the frame at that position is mixed.
typedef void SoundSyncProc(uint32_t sync, uint32_t channel, uint32_t data, void* user);

// A value that slides linearly to a target over a number of output frames.
class SoundRamp
{
public:
    explicit SoundRamp(float value) : m_value(value), m_target(value), m_step(0.0f), m_remaining(0) {}

    void slideTo(float target, uint32_t frames);
    float next()
    {
        if (m_remaining == 0)
            return m_value;
        if (--m_remaining == 0)
            m_value = m_target;
        else
            m_value += m_step;
        return m_value;
    }
    float getValue() const { return m_value; }

private:
    float m_value;
    float m_target;
    float m_step;
    uint32_t m_remaining;
};

// One playing voice of the mixer: a decoded sound with its play position,
// loop flag, syncs, volume and pan. The position is an atomic of source frames
// already handed to the output, so it can be read on any thread without a lock;
// everything else changes only on the mixing thread or under the device lock.
class MixChannel
{
public:
    static const int SPECTRUM_FRAMES = 256;

    MixChannel(uint32_t handle, uint32_t sample, std::shared_ptr<const PcmData> pcm, int outputRate);

    uint32_t getHandle() const { return m_handle; }
    uint32_t getSample() const { return m_sample; }
    const PcmData& getPcm() const { return *m_pcm; }
    uint64_t getLength() const { return m_pcm->frames; }

    uint64_t getPosition() const { return m_position.load(std::memory_order_acquire); }
    void setPosition(uint64_t frame);

    bool isPlaying() const { return m_playing.load(std::memory_order_acquire); }
    void setPlaying(bool playing) { m_playing.store(playing, std::memory_order_release); }

    bool getLoop() const { return m_loop; }
    void setLoop(bool loop) { m_loop = loop; }

    uint32_t addSync(uint32_t sync, uint64_t frame, SoundSyncProc* proc, void* user);
    bool removeSync(uint32_t sync);
    size_t getSyncCount() const { return m_syncs.size(); }

    SoundRamp& getVolume() { return m_volume; }
    SoundRamp& getPan() { return m_pan; }

    // Adds `frames` output frames (stereo, float, 16-bit scale) to `out`, running
    // the syncs it passes. Mixing thread only.
    void mix(float* out, uint32_t frames);

    // The last SPECTRUM_FRAMES frames mixed, as mono floats in -1..1, oldest first.
    void copyRecent(float* out) const;

private:
    struct Sync
    {
        uint32_t handle;
        uint64_t frame;
        SoundSyncProc* proc;
        void* user;
    };

    void render(float* out, uint32_t frames, uint64_t position);
    bool runSyncsAt(uint64_t position);

    uint32_t m_handle;
    uint32_t m_sample;
    std::shared_ptr<const PcmData> m_pcm;
    uint64_t m_step; // source frames per output frame, 32.32 fixed point
    uint32_t m_phase; // fraction of a source frame, 32.32 fixed point
    std::atomic<uint64_t> m_position;
    std::atomic<bool> m_playing;
    bool m_loop;
    std::vector<Sync> m_syncs;
    SoundRamp m_volume;
    SoundRamp m_pan;
    float m_recent[SPECTRUM_FRAMES];
    int m_recentIndex;
};
