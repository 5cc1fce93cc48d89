#pragma once

#include <string>

// Everything the PrepareToFight part reads besides its programs, the content
// list and the shared meshes and pictures: "scenes/preparetofight.lwz"
// (which TheSkies opens too) and "preparetofight.dat".
bool buildPrepareToFightContent(const std::string& dataDirectory);
