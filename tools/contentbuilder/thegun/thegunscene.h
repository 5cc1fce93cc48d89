#pragma once

#include "lightwavescenewriter.h"

#include <string>

// The gun's LightWave scene: four cameras, the amber key light, the sentinel
// as the sixth record, the six statues, the collision boxes and spheres round
// them and over the floor, and the red lights along the floor.
namespace thegunscene
{
const int CAMERA_COUNT = 4;
// Beat from which each camera is current.
extern const float CAMERA_CUT_BEATS[CAMERA_COUNT];
const int SENTINEL_ITEM = 5;
const int FIRST_STATUE_ITEM = 6;
const char* const STATUE_OBJECT = "Objects/tarsen-statues.lwo";

LightwaveScene buildTheGunScene();
bool writeTheGunScene(const std::string& dataDirectory);
}
