#pragma once

#include <string>

// Writes 8-bit RGB pixels, top row first, as a baseline JPEG file.
// quality: 1..100. Returns false, with a message on stderr, on failure.
bool writeJPEG(const std::string& path, const unsigned char* rgb, int width, int height, int quality);
