#pragma once

#include "materialpainting.h"

#include <string>
#include <vector>

// The skies' pictures: "cube2-diffuse", the pale ice colour of the cubes over
// the same tiles as the other cube maps, and "theskies-clouds", a clear blue
// sky with white clouds laid over the dome.
namespace theskiestextures
{
using namespace materialpainting;

// The cube tiles: 4 x 4 raised squares with soft bevels (the height field of
// the "cube" triple, so the colour lines up with "cube-dot3").
HeightField makeCubeTiles(int size);

// Laid over the dome: u once around the horizon (wrapping), v from the
// horizon (0) to the zenith (1); top row first (v = 1).
ColorImage paintSkyClouds(int width, int height);

bool writeTheSkiesTextures(const std::string& dataDirectory);

// Names of the textures writeTheSkiesTextures writes (file = name + ".png").
std::vector<std::string> theSkiesTextureNames();
}
