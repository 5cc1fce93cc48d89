#pragma once

#include <cstdint>
#include <vector>

namespace song
{
// The voices of the song.
enum Instrument
{
    IN_KICK,
    IN_HEAVY_KICK,
    IN_SNARE,
    IN_CLAP,
    IN_HAT,
    IN_OPEN_HAT,
    IN_SHAKER,
    IN_CRASH,
    IN_TOM,
    IN_IMPACT,
    IN_ZAP,
    IN_BASS,
    IN_PAD,
    IN_PLUCK,
    IN_BELL,
    IN_LEAD,
    IN_STAB,
    IN_DRONE,
    IN_RISER,
    IN_MAX_INSTRUMENTS
};

// One sounding event. Times in beats, pitch as a MIDI note number.
struct Note
{
    Instrument instrument = IN_KICK;
    double beat = 0.0;
    double length = 0.25;
    float pitch = 60.0f;
    float velocity = 1.0f;
    float pan = 0.0f;    // -1 left .. 1 right
    float tone = 0.5f;   // brightness, 0..1
    float reverb = 0.0f; // send levels
    float delay = 0.0f;
    uint32_t seed = 0;   // noise seed, set by the arrangement
};

// True for the voices that duck under the kick drum.
bool isDucked(Instrument instrument);

// Length in seconds of the sound of a note, from its start to the end of its release.
double soundSeconds(const Note& note, double secondsPerBeat);

// Renders a note's sound (soundSeconds long) into two channel buffers, resized
// to fit. Returns false for a mono voice, which leaves `right` alone.
bool renderNote(const Note& note, double secondsPerBeat, std::vector<float>& left, std::vector<float>& right);
}
