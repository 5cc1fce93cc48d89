/*
 * Wraps one mixer channel by its handle: play, a pause that toggles through a saved byte position,
 * stop, volume, spectrum and byte-exact loops. A loop is a sync set at the loop end. Its callback
 * runs on the mixing thread, reads this object's loop start through the user pointer and seeks
 * back to it. For that reason setLoopPoints removes any old sync before it changes the points and
 * only then installs a new one.
 */
#include "sound/sound.h"

#include "core/assert.h"
#include "sound/mixer.h"
#include "sound/sounderror.h"

#include <cmath>

Sound::Sound() : m_handle(0), m_sync(0), m_position(0), m_loopStart(0), m_loopEnd(0) {}

Sound::~Sound()
{
    // The sync names this object as its user data: it must not outlive it.
    // (Songs and samples free their channel, and the syncs with it, before this runs.)
    if (m_sync != 0 && m_handle != 0)
        Mixer::channelRemoveSync(m_handle, m_sync);
}

bool Sound::play()
{
    if (!Mixer::channelPlay(m_handle, true))
    {
        checkSoundError(__FILE__, "Sound::play", __LINE__);
        return false;
    }
    return true;
}

void Sound::pause()
{
    // A nonzero saved position is taken to mean paused: the channel is resumed, set back to the
    // saved byte, and the saved value is cleared.
    if (m_position != 0)
    {
        Mixer::channelPlay(m_handle, false);
        checkSoundError(__FILE__, "Sound::pause", __LINE__);
        Mixer::channelSetPosition(m_handle, m_position);
        checkSoundError(__FILE__, "Sound::pause", __LINE__);
        m_position = 0;
    }
    else
    {
        m_position = Mixer::channelGetPosition(m_handle);
        // With no channel the position reads as UINT64_MAX; saving 0 keeps the next call on this
        // pausing branch.
        if (m_position == UINT64_MAX)
            m_position = 0;
        Mixer::channelStop(m_handle);
        checkSoundError(__FILE__, "Sound::pause", __LINE__);
    }
}

void Sound::stop()
{
    if (!Mixer::channelStop(m_handle))
        checkSoundError(__FILE__, "Sound::stop", __LINE__);
    m_position = 0;
}

void Sound::setLoopPoints(uint64_t start, uint64_t end)
{
    uint64_t length = Mixer::channelGetLength(m_handle);
    if (length == UINT64_MAX)
    {
        // No channel: there is nothing to loop.
        checkSoundError(__FILE__, "Sound::setLoopPoints", __LINE__);
        return;
    }
    // A start past the end falls back to 0, and an end past it is lowered to the length: with 1000
    // bytes, 1200..1500 becomes 0..1000.
    if (start > length)
        start = 0;
    if (end > length)
        end = length;

    if (m_sync != 0)
    {
        Mixer::channelRemoveSync(m_handle, m_sync);
        checkSoundError(__FILE__, "Sound::setLoopPoints", __LINE__);
        m_sync = 0;
    }
    // No sync is installed now, so the mixing thread does not read these.
    m_loopStart = start;
    m_loopEnd = end;
    m_sync = Mixer::channelSetSync(m_handle, m_loopEnd, &Sound::loop_sync_proc, this);
    checkSoundError(__FILE__, "Sound::setLoopPoints", __LINE__);

    // Jumps to the loop start and clears any saved pause position, so a later pause() saves
    // afresh.
    if (!Mixer::channelSetPosition(m_handle, m_loopStart))
        checkSoundError(__FILE__, "Sound::setLoopPoints", __LINE__);
    m_position = 0;
    // Sets the loop flag; a return of -1 is treated as failure.
    if (Mixer::channelFlags(m_handle, CF_LOOP, CF_LOOP) == -1)
        checkSoundError(__FILE__, "Sound::setLoopPoints", __LINE__);
}

void Sound::resetLoopPoints()
{
    if (m_sync != 0)
    {
        Mixer::channelRemoveSync(m_handle, m_sync);
        checkSoundError(__FILE__, "Sound::resetLoopPoints", __LINE__);
        m_sync = 0;
    }
    if (!Mixer::channelSetPosition(m_handle, 0))
        checkSoundError(__FILE__, "Sound::resetLoopPoints", __LINE__);
}

void Sound::setVolume(float volume, float seconds)
{
    volume = std::isnan(volume) ? 0.0f : std::fmin(1.0f, std::fmax(0.0f, volume));
    // A negative or unreadable time slides at once.
    double milliseconds = std::floor(static_cast<double>(seconds) * 1000.0);
    uint32_t time = milliseconds > 0.0 ? static_cast<uint32_t>(std::fmin(milliseconds, 4294967295.0)) : 0;
    Mixer::channelSlideAttribute(m_handle, SA_VOLUME, volume, time);
    checkSoundError(__FILE__, "Sound::setVolume", __LINE__);
}

int Sound::getFFT(float* out, int size)
{
    QV_ASSERT(128 == size);
    if (size != 128)
        return -1; // a smaller array would overflow
    return Mixer::channelGetFFT(m_handle, out);
}

uint64_t Sound::getPosition() const
{
    uint64_t position = Mixer::channelGetPosition(m_handle);
    // A missing channel reads as position 0 rather than UINT64_MAX.
    return position == UINT64_MAX ? 0 : position;
}

uint64_t Sound::getLength() const
{
    uint64_t length = Mixer::channelGetLength(m_handle);
    return length == UINT64_MAX ? 0 : length;
}

bool Sound::isPlaying() const
{
    return Mixer::channelIsPlaying(m_handle);
}

void Sound::loop_sync_proc(uint32_t, uint32_t channel, uint32_t, void* user)
{
    const Sound* sound = static_cast<const Sound*>(user);
    // If the seek to the loop start fails, the channel is sent back to byte 0 instead.
    if (!Mixer::channelSetPosition(channel, sound->m_loopStart))
    {
        checkSoundError(__FILE__, "Sound::loop_sync_proc", __LINE__);
        Mixer::channelSetPosition(channel, 0);
        checkSoundError(__FILE__, "Sound::loop_sync_proc", __LINE__);
    }
}
