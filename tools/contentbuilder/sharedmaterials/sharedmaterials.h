#pragma once

#include <string>
#include <vector>

// Materials several parts draw with: the tentacles' skin and the plain
// colours ("red", "white", "gray").
bool buildSharedMaterials(const std::string& dataDirectory);

// Names of the textures buildSharedMaterials writes (file = name + ".png").
std::vector<std::string> sharedMaterialNames();
