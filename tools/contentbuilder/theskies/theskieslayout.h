#pragma once

// Where the skies look: cuts between the cameras of the shared scene
// ("preparetofight.lwz", cameras in file order) over beats 244 to 292.
namespace theskieslayout
{
struct CameraCut
{
    float beat;
    int camera; // index among the scene's cameras
};

const int CAMERA_CUT_COUNT = 3;
const CameraCut CAMERA_CUTS[CAMERA_CUT_COUNT] = {{244.0f, 0}, {260.0f, 0}, {276.0f, 0}};
}
