#pragma once

#include "../preparetofight/preparetofightlayout.h"

// Where the skies look: cuts between the cameras of the shared scene
// ("preparetofight.lwz", cameras in file order) over beats 244 to 292.
namespace theskieslayout
{
struct CameraCut
{
    float beat;
    int camera; // index among the scene's cameras
};

const int CAMERA_CUT_COUNT = preparetofightlayout::SKY_CAMERA_COUNT;
// Up at the tentacles, along the pipe, wide over the clouds.
const CameraCut CAMERA_CUTS[CAMERA_CUT_COUNT] = {
    {preparetofightlayout::SKY_CAMERA_CUTS[0], preparetofightlayout::SKY_FIRST_CAMERA},
    {preparetofightlayout::SKY_CAMERA_CUTS[1], preparetofightlayout::SKY_FIRST_CAMERA + 1},
    {preparetofightlayout::SKY_CAMERA_CUTS[2], preparetofightlayout::SKY_FIRST_CAMERA + 2}};
}
