#pragma once

#include <string>

class Part;

// Reads a part's settings from its compressed parameter file in the data
// folder (fileName, e.g. "intro.dat") through the part's readFromStream. A
// file that cannot be opened or read is logged under owner (the caller's
// name, e.g. "Intro::createScene()") and gives false.
bool readPartParameterFile(Part& part, const std::string& fileName, const char* owner);
