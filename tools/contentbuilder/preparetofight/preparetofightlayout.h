#pragma once

#include "math/vector3.h"

// Where things are in "scenes/preparetofight.lwz", which the PrepareToFight
// part (beats 132 to 244) and TheSkies (244 to 292) both open: item record
// indices (file order, cameras and lights included), the cameras of each
// part and the beats they cut at.
namespace preparetofightlayout
{
// Item 0: the first camera; item 1: the sun.
const int SUN_ITEM = 1;

// The fighter's chain: records 2 .. 22, loaded onto the mesh "fighter".
const int FIRST_FIGHTER_ITEM = 2;
const int END_FIGHTER_ITEM = 23; // exclusive
const int FIGHTER_ROOT_ITEM = 2; // a null: the whole fighter's place, heading and scale
// The two blaster paths (null items inside the chain, not parented, their
// position channels keyed inside the blaster window).
const int FIRST_BLASTER_ITEM = 14;
const int END_BLASTER_ITEM = 16;
const float BLASTER_START = 228.0f;
const float BLASTER_STOP = 244.0f;
// The fighter's legs whose soles touch down (layers 8 and 10).
const int LEFT_SHIN_ITEM = 12;  // layer 8, first in file order
const int RIGHT_SHIN_ITEM = 16; // layer 10
// Null items named "SpringNode": one tentacle hangs from each.
const int FIRST_SPRING_ITEM = 17;
const int SPRING_ITEM_COUNT = 6; // 17 .. 22

// Where the fighter stands and how big it is shown.
const float FIGHTER_SCALE = 1.6f;
const Vector3<float> FIGHTER_LANDING(30.0f, 0.0f, -20.0f);

// TheSkies: record 23 heads the sky tentacles. Each of its children heads a
// chain of items (its first child, that one's first child, ...), all
// animated, all with nine channels.
const int SKY_TENTACLE_ROOT_ITEM = 23;
const int SKY_TENTACLE_COUNT = 5;
const int SKY_TENTACLE_CHAIN_LENGTHS[SKY_TENTACLE_COUNT] = {6, 8, 5, 7, 4};
// The null item "Pipe" (channels 0 .. 6; channel 0 keyed from PIPE_START to PIPE_STOP).
const float PIPE_START = 246.0f;
const float PIPE_STOP = 262.0f;

// Cameras in list order (the order of the file): PrepareToFight's first,
// then TheSkies'. A part's camera curve holds camera list indices.
const int PTF_FIRST_CAMERA = 0;
const int PTF_CAMERA_COUNT = 6;
const float PTF_CAMERA_CUTS[PTF_CAMERA_COUNT] = {132.0f, 150.0f, 168.0f, 188.0f, 206.0f, 226.0f};
const int SKY_FIRST_CAMERA = 6;
const int SKY_CAMERA_COUNT = 3;
// Suggested cut beats for TheSkies: up at the tentacles, along the pipe, wide over the clouds.
const float SKY_CAMERA_CUTS[SKY_CAMERA_COUNT] = {244.0f, 258.0f, 276.0f};
const int CAMERA_COUNT = PTF_CAMERA_COUNT + SKY_CAMERA_COUNT;

// The beats the fighter's soles touch the ground: even indices the right
// sole (layer 10), odd ones the left (layer 8).
const int TOUCH_DOWN_COUNT = 20;
const float TOUCH_DOWN_BEATS[TOUCH_DOWN_COUNT] = {155.94f, 164.0f,  172.12f, 179.875f, 187.625f, 196.36f, 198.125f,
                                                  200.5f,  202.5f,  205.0f,  207.0f,   208.875f, 211.5f,  213.375f,
                                                  214.5f,  216.25f, 217.875f, 219.5f,  221.5f,   223.0f};
}
