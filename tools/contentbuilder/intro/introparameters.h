#pragma once

#include "outlinewriter.h"

#include <string>
#include <vector>

// The intro's parameter file and outline file.
namespace introparameters
{
// The camera cut curve: stepped keys, value = camera index.
const int CAMERA_ENVELOPE_KEYS = 7;

// "data/intro.dat": the post-processing block, then the camera, gamma-factor
// and decal-alpha curves, gzip-compressed.
bool writeIntroParameters(const std::string& dataDirectory);

// The profiles of the nine outline strokes: small rounded ribbons, closed
// (the last point repeats the first), normals outwards.
std::vector<OutlineShape> buildIntroOutlines();
bool writeIntroOutlines(const std::string& dataDirectory);
}
