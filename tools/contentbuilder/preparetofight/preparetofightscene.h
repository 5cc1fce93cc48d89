#pragma once

#include "lightwavescenewriter.h"

#include <string>

// "scenes/preparetofight.lwz": the fighter's chain with its tentacle nodes
// and blaster paths, the sky tentacles and the pipe of TheSkies, the cameras
// of both parts and the lights, at the record indices of
// preparetofightlayout.h.
namespace preparetofightscene
{
LightwaveScene buildPrepareToFightScene();
bool writePrepareToFightScene(const std::string& dataDirectory);
}
