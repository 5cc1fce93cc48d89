#pragma once

#include <string>

// The production effects' content: the overlay's title cards
// ("textures/fuckings.png", "textures/tarsen.png"), the sky's cloud picture
// ("textures/clouds.png") and dome mesh ("models/dome.rmsh").
bool buildEffectsContent(const std::string& dataDirectory);
