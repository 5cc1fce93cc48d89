#pragma once

#include <string>

// "data/preparetofight.dat": the post-processing block, then the camera and
// gamma-factor curves, gzip-compressed. Exactly three records.
namespace preparetofightparameters
{
bool writePrepareToFightParameters(const std::string& dataDirectory);
}
