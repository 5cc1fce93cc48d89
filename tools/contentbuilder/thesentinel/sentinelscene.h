#pragma once

#include "lightwavescenewriter.h"

#include <string>

// The sentinel's LightWave scene: the first camera, then the sentinel (the
// item the parts look for at index 1) with its mesh-light objects and
// lights as children, the other cameras and the tunnel's lights.
namespace sentinelscene
{
const int SENTINEL_ITEM = 1;
// The sentinel's children: object layers (the mesh lights, turning about
// the body's axis), then lights.
const int FIRST_MESH_LIGHT_ITEM = 2;
const int MESH_LIGHT_COUNT = 3;
const int FIRST_CHILD_LIGHT_ITEM = FIRST_MESH_LIGHT_ITEM + MESH_LIGHT_COUNT;
const int CHILD_LIGHT_COUNT = 3;

// Cameras in list order and the beat from which each is current.
const int CAMERA_COUNT = 5;
extern const float CAMERA_CUT_BEATS[CAMERA_COUNT];

LightwaveScene buildSentinelScene();
bool writeSentinelScene(const std::string& dataDirectory);
}
