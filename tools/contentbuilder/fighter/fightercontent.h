#pragma once

#include <string>
#include <vector>

// The fighter several parts show: its mesh "fighter" (twelve body parts) and
// its armour "fighter-diffuse", "fighter-specular", "fighter-dot3".
bool buildFighterContent(const std::string& dataDirectory);

// Names of the textures buildFighterContent writes (file = name + ".png").
std::vector<std::string> fighterTextureNames();
