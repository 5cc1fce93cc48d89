#pragma once

#include <string>

// Everything the last part reads besides its programs, the content list and
// the fighter mesh with its paint: "scenes/thefight.lwz", "thefight.dat", the
// hall "sibenik", the ball "sphere" and their pictures.
bool buildTheFightContent(const std::string& dataDirectory);
