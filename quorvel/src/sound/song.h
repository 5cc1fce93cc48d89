#pragma once

#include "sound/sound.h"

#include <chrono>

// The demo's song: a stream with a tempo that turns the play position into
// a beat position, the clock of the whole timeline.
class Song : public Sound
{
public:
    // `latency`: the output latency in milliseconds; kept, not applied to the clock.
    explicit Song(int latency);
    virtual ~Song();

    // Sets the tempo and clears the beat; call it before any of the calls below.
    void setBPM(int bpm);
    float beatsToSeconds(float beat) const;
    float secondsToBeats(float seconds) const;

    // Seeks to a beat and saves the byte position.
    void setPosition(float beat);
    // Loops between two beats: the start is raised to 0, the end lowered to the song's length.
    void setLoop(float startBeat, float endBeat);

    // Reads the play position and returns it in beats. Once per frame. Once the
    // song has played out, the beat goes on from the wall clock at the song's
    // tempo, starting from the song's end, so that a timeline longer than the
    // song still runs to its end.
    float update();

    // The length of the song in seconds (0 without a stream).
    float getLengthSeconds() const;

    int getLatency() const { return m_latency; }
    int getBPM() const { return m_bpm; }
    float getBeatsPerMs() const { return m_beatsPerMs; }
    float getBeat() const { return m_beat; }
    float getFraction() const { return m_fraction; }

private:
    int m_latency;
    int m_bpm;
    float m_beatsPerMs;
    float m_beat;
    float m_fraction;
    // Set while the play position stands at the end: the beat of the end and
    // the wall-clock time at which update first found it there.
    bool m_playedOut;
    float m_endBeat;
    std::chrono::steady_clock::time_point m_endTime;
};
