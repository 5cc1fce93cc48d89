#pragma once

#include <string>

// Writes the production's own assets into the data directory: the colour
// gradient "intro_gradient.grad" and the settings dialog's picture "settings.png".
bool buildProductionArt(const std::string& dataDirectory);
