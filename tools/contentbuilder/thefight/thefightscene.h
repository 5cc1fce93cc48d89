#pragma once

#include "lightwavescenewriter.h"

#include <string>

// The last part's LightWave scene: the two fighters' twelve body parts at the
// indices the part reads them from (the second fighter 1..12, the first
// 13..24, both in layer order 1..12), cameras and lights, the room's
// collision boxes ("intersectionbox" items) and the six floor balls at
// 55..60, key times in the part's beats.
namespace thefightscene
{
const int FIGHTER_PART_COUNT = 12;
const int SECOND_FIGHTER_FIRST_ITEM = 1;
const int FIRST_FIGHTER_FIRST_ITEM = 13;
const int FIRST_BALL_ITEM = 55;
const int BALL_COUNT = 6;
const int MINIMUM_ITEM_COUNT = 61;

// Cameras in list order and the beat from which each is current.
const int CAMERA_COUNT = 9;
extern const float CAMERA_CUT_BEATS[CAMERA_COUNT];

// The beats at which the fighters launch their tubes (first fighter, then second).
const float FIRST_FIGHTER_LAUNCHES[2] = {483.0f, 498.75f};
const float SECOND_FIGHTER_LAUNCHES[2] = {491.25f, 506.75f};

LightwaveScene buildTheFightScene();
bool writeTheFightScene(const std::string& dataDirectory);
}
