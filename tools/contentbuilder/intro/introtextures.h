#pragma once

#include "materialpainting.h"

#include <string>
#include <vector>

// The intro's pictures: materials, decals, shrubs and the road.
namespace introtextures
{
using namespace materialpainting;

// Writes every texture the intro's materials, decals, shrubs and sky use
// into dataDirectory/textures. False when a file cannot be written.
bool writeIntroTextures(const std::string& dataDirectory);

// Names of the textures writeIntroTextures writes (file = name + ".png").
std::vector<std::string> introTextureNames();
}
