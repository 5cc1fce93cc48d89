#pragma once

#include <string>

// Paints the overlay's title cards and writes them as "textures/fuckings.png"
// and "textures/tarsen.png" into the data directory.
bool buildTitleCards(const std::string& dataDirectory);
