#pragma once

#include <string>
#include <vector>

// Size of a ".grad" colour gradient: 256 RGB byte triples, entry 0 first.
const int GRADIENT_ENTRIES = 256;
const int GRADIENT_BYTES = GRADIENT_ENTRIES * 3;

// The 768 bytes of a gradient file. A file that cannot be opened (or is not a
// regular file) gives a grey ramp (entry i = (i, i, i)); the bytes a short
// file lacks are zero, and the log says how many it held.
std::vector<unsigned char> loadGradient(const std::string& path);
