#pragma once

#include <string>

// Builds the colour gradients the post-processing chains look up: for every
// name of the gradient list, a 256-texel RGB Texture1D from
// directory + name + ".grad" (a grey ramp when the file is missing), linear
// filtering, clamped at the edges, registered under its name in the
// TextureRegistry. directory ends with '/' (the program passes "data/").
bool createGradientTextures(const std::string& directory);

// The gradient list, ended by a null entry.
extern const char* const TARSEN_GRADIENTS[];
