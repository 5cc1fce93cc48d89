#pragma once

#include "note.h"

#include <vector>

namespace song
{
const double SONG_BPM = 140.0;
// The timeline's last part ends here; a short silent tail follows.
const double SONG_END_BEAT = 591.0;
const double SONG_TAIL_BEATS = 8.0;
const double SONG_FADE_START_BEAT = 574.0;

// All notes of the song, section by section.
std::vector<Note> arrangeSong();
}
