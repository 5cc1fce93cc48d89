#pragma once

#include "lightwavescenewriter.h"

#include <string>

// The intro's LightWave scene: every item at the index its role fixes (the
// letters, the aeroplane, the clouds, the outline paths, the walkers, the
// pipe), cameras and lights in the free places, key times in the beat
// windows of the part.
namespace introscene
{
// Item indices.
const int STONE_LETTER_ITEMS[7] = {1, 2, 3, 4, 12, 13, 14};
const int AEROPLANE_ITEM = 5;
const int PROPELLER_ITEM = 6;
const int SUN_ITEM = 7;
const int FIRST_CLOUD_ITEM = 8;  // 8 .. 11
const int FIRST_OUTLINE_ITEM = 15; // 15 .. 23
const int OUTLINE_COUNT = 9;
const int PIPE_ITEM = 24;
const int FIRST_WALKER_ITEM = 33; // 33 .. 128
const int WALKER_ITEM_COUNT = 96;

// Cameras in list order and the beat from which each is current.
const int CAMERA_COUNT = 7;
extern const float CAMERA_CUT_BEATS[CAMERA_COUNT];

// Beats of the outline letters' strokes and of the pipe.
struct Window
{
    float start;
    float stop;
};
Window outlineStrokeWindow(int letter); // letter 0 .. 8
const Window PIPE_WINDOW = {80.0f, 93.0f};

LightwaveScene buildIntroScene();
bool writeIntroScene(const std::string& dataDirectory);
}
