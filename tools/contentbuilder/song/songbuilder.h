#pragma once

#include <string>

// Synthesizes the demo's song and writes it as "song.ogg" into the data directory.
bool buildSong(const std::string& dataDirectory);
