#pragma once

#include <string>

// Everything the intro part reads besides its programs and the content list:
// "scenes/intro.lwz", "intro.dat", "models/intro-outlines.ol", its meshes
// under "models/" and its pictures under "textures/".
bool buildIntroContent(const std::string& dataDirectory);
