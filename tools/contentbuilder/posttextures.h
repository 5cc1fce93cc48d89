#pragma once

#include <string>

// Writes the textures of the final blit into the data directory:
// "textures/post/color_map.png" and "textures/post/noise.png".
bool buildPostTextures(const std::string& dataDirectory);
