#pragma once

#include "core/object.h"

#include <cstdint>

// A playable channel of the mixer: play, pause, stop, byte-exact loop points,
// volume and spectrum. The loop points are kept here and read by the loop
// sync on the mixing thread; they change only while no sync is installed.
class Sound : public Object
{
public:
    Sound();
    virtual ~Sound();

    void setHandle(uint32_t handle) { m_handle = handle; }
    uint32_t getHandle() const { return m_handle; }

    // Plays from the start.
    bool play();
    // A toggle: saves the position and stops, or plays on from the saved position.
    // A channel paused at byte 0 cannot be told from one that is not paused.
    void pause();
    void stop();

    // Loops between two byte positions (clamped to the length) and jumps to the start.
    void setLoopPoints(uint64_t start, uint64_t end);
    // Removes the loop sync and goes back to byte 0; the loop flag and points stay.
    void resetLoopPoints();

    // Slides the volume (clamped to 0..1) over the given seconds.
    void setVolume(float volume, float seconds);
    // 128 spectrum magnitudes of the current output; `size` must be 128.
    // Returns the bytes of channel data used, or -1.
    int getFFT(float* out, int size);

    // Current play position and length in bytes.
    uint64_t getPosition() const;
    uint64_t getLength() const;
    bool isPlaying() const;

    uint64_t getSavedPosition() const { return m_position; }
    uint64_t getLoopStart() const { return m_loopStart; }
    uint64_t getLoopEnd() const { return m_loopEnd; }
    uint32_t getSync() const { return m_sync; }

    // The loop sync, called on the mixing thread at the loop end.
    static void loop_sync_proc(uint32_t sync, uint32_t channel, uint32_t data, void* user);

protected:
    uint32_t m_handle;
    uint32_t m_sync;
    uint64_t m_position;
    uint64_t m_loopStart;
    uint64_t m_loopEnd;
};
