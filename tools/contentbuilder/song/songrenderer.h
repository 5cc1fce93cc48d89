#pragma once

#include "note.h"

#include <vector>

namespace song
{
struct SongLayout
{
    double bpm = 140.0;
    double lengthBeats = 0.0; // whole file, tail included
    double fadeStart = 0.0;   // master fade-out, in beats
    double fadeEnd = 0.0;
};

// Mixes the notes into interleaved stereo: voices onto a dry and a ducked bus
// plus echo and reverb sends, then the effects, the fade-out and a soft
// limiter. Works on fixed time chunks in parallel, so the result does not
// depend on the number of processors.
void renderSong(const SongLayout& layout, const std::vector<Note>& notes, std::vector<float>& interleaved);
}
