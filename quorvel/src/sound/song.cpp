/*
 * Turns a mixer stream's byte position into a beat clock. setBPM fixes the beats per millisecond,
 * and the conversions divide or multiply by it. Each frame, update reads the position and, once
 * the stream has played out, goes on from the wall clock.
 */
#include "sound/song.h"

#include "sound/mixer.h"
#include "sound/sounderror.h"

#include <cmath>

Song::Song(int latency)
    : m_latency(latency), m_bpm(60), m_beatsPerMs(0.0f), m_beat(0.0f), m_fraction(0.0f), m_playedOut(false),
      m_endBeat(0.0f)
{
}

Song::~Song()
{
    if (m_handle != 0)
    {
        Mixer::streamFree(m_handle);
        m_handle = 0;
    }
}

void Song::setBPM(int bpm)
{
    m_bpm = bpm;
    // At 120 bpm this is 120 / 60 / 1000 = 0.002 beats per ms, so beatsToSeconds(8) gives 8 / 2 =
    // 4 seconds.
    m_beatsPerMs = static_cast<float>(bpm) / 60.0f / 1000.0f;
    m_beat = 0.0f;
    m_fraction = 0.0f;
    m_playedOut = false;
}

float Song::beatsToSeconds(float beat) const
{
    return beat / (1000.0f * m_beatsPerMs);
}

float Song::secondsToBeats(float seconds) const
{
    return seconds * 1000.0f * m_beatsPerMs;
}

void Song::setPosition(float beat)
{
    // Beats go to seconds and then to channel bytes, so the saved position is kept in bytes like
    // the rest of Sound's positions.
    uint64_t bytes = Mixer::channelSeconds2Bytes(m_handle, beatsToSeconds(beat));
    if (Mixer::channelSetPosition(m_handle, bytes))
        m_position = bytes;
    else
        checkSoundError(__FILE__, "Song::setPosition", __LINE__);
}

void Song::setLoop(float startBeat, float endBeat)
{
    float lengthSeconds =
        static_cast<float>(Mixer::channelBytes2Seconds(m_handle, Mixer::channelGetLength(m_handle)));
    // Only the start is raised to 0 and only the end lowered to the length; setLoopPoints clamps
    // the byte values again.
    float start = beatsToSeconds(startBeat);
    if (start < 0.0f)
        start = 0.0f;
    float end = beatsToSeconds(endBeat);
    if (end > lengthSeconds)
        end = lengthSeconds;
    setLoopPoints(Mixer::channelSeconds2Bytes(m_handle, start), Mixer::channelSeconds2Bytes(m_handle, end));
}

float Song::getLengthSeconds() const
{
    uint64_t length = Mixer::channelGetLength(m_handle);
    if (length == UINT64_MAX)
        return 0.0f;
    return static_cast<float>(Mixer::channelBytes2Seconds(m_handle, length));
}

float Song::update()
{
    uint64_t position = Mixer::channelGetPosition(m_handle);
    uint64_t length = Mixer::channelGetLength(m_handle);
    float seconds = position == UINT64_MAX ? 0.0f : static_cast<float>(Mixer::channelBytes2Seconds(m_handle, position));
    float beat = secondsToBeats(seconds);
    if (position != UINT64_MAX && position >= length)
    {
        // Played out: the sound's position stays at the end, so the clock
        // carries on from there on the wall clock, as a silent output would.
        std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
        if (!m_playedOut)
        {
            m_playedOut = true;
            m_endBeat = beat;
            m_endTime = now;
        }
        // For example, at 120 bpm with the song ending at beat 300, 1.5 s later this gives 300 +
        // 1.5 * 2 = beat 303.
        beat = m_endBeat + secondsToBeats(std::chrono::duration<float>(now - m_endTime).count());
    }
    else
    {
        m_playedOut = false;
    }
    m_beat = beat;
    // The part after the whole beat: 0.75 for beat 5.75.
    m_fraction = m_beat - std::floor(m_beat);
    return m_beat;
}
