#pragma once

#include <string>

// Writes the textures the light programs sample into the data directory:
// "textures/pointlight.png" and the six faces "textures/cubemaps/viruslight_c00.png"
// to "_c05.png".
bool buildLightTextures(const std::string& dataDirectory);
