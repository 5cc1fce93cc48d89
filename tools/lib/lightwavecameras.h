#pragma once

#include "lightwavescenewriter.h"

#include "math/vector3.h"

// Cameras and lights for the generated scene files: the angles that aim an
// item, camera items keyed shot by shot, and plain light items.

// The heading and pitch (radians, as the scene file keeps them; roll 0) that
// turn a light (which shines down its local +z), a camera or an item that
// faces its local +z towards direction; items whose front is their local -z
// take the opposite direction.
Vector3<float> lookAngles(Vector3<float> direction);

// angle moved by whole turns to within pi of previous, so that a keyed
// heading never spins the long way round.
float unwrapAngle(float angle, float previous);

// A camera item: nine channels, the scale ones constant 1, the others
// keyed with addCameraKey.
LightwaveItem makeCameraItem(const char* name);

// Keys the camera's position and heading and pitch (TCB spans) at beat so
// that it looks from eye at target. heading is the previous key's heading
// (0 before the first) and becomes this key's.
void addCameraKey(LightwaveItem& camera, float beat, const Vector3<float>& eye, const Vector3<float>& target,
                  float& heading);

// A shot in which the eye and the point looked at move along straight lines.
struct LinearCameraMove
{
    float start, stop;
    Vector3<float> eyeFrom, eyeTo;
    Vector3<float> targetFrom, targetTo;
};

// A camera keyed at the shot's start, middle and end.
LightwaveItem makeLinearCamera(const char* name, const LinearCameraMove& move);

// A light of type (LLT_*) with its colour, intensity and range, at the origin.
LightwaveItem makeLightItem(const char* name, int type, const Vector3<float>& colour, float intensity, float range);
