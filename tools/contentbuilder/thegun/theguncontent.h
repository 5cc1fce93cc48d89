#pragma once

#include <string>

// Everything the gun part reads of its own besides the content list:
// "scenes/thegun.lwz", "thegun.dat" and "models/statues.rmsh". The tunnel,
// the sentinel and their materials are the sentinel part's.
bool buildTheGunContent(const std::string& dataDirectory);
