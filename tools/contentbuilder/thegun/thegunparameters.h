#pragma once

#include "postprocessingblock.h"

#include <string>

// "thegun.dat": the post-processing block, the camera curve, the mesh
// lights' normal offset and parameters, two reserved values and the gamma
// curve.
namespace thegunparameters
{
PostProcessingSettings theGunPostSettings();
// The part's records after the post-processing block, as the file holds them.
bool buildTheGunRecords(std::string& records);
bool writeTheGunParameters(const std::string& dataDirectory);
}
