#pragma once

#include <string>

// Where a part finds its LightWave scene: "data/scenes/" + name.
std::string getScenePath(const std::string& name);
// Where a part finds its parameter file: "data/" + name.
std::string getDataPath(const std::string& name);
