#pragma once

#include <string>

// The skies' data: its parameter file and its pictures (the cubes' colour and
// the sky over the dome). The part shares its scene with the part before it.
bool buildTheSkiesContent(const std::string& dataDirectory);
