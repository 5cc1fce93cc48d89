#pragma once

#include <string>

// Everything the sentinel's tunnel needs (also read by the part that
// follows it): scene, parameter file, meshes and textures.
bool buildTheSentinelContent(const std::string& dataDirectory);
