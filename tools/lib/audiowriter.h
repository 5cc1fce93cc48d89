#pragma once

#include <string>

// Writes interleaved float samples (-1..1) as an Ogg Vorbis file.
// quality: 0 (smallest) .. 1 (best). Returns false, with a message on stderr,
// when the file cannot be written.
bool writeOggVorbis(const std::string& path, const float* interleaved, long frames, int channels,
                    int sampleRate, double quality);
