#pragma once

#include "core/reference.h"

#include <vector>

class DeferredScene;
class Envelope;
class Node;

// The camera a part's camera curve selects: the floor of the curve's value,
// clamped to the list of cameraCount cameras. Any value is safe, even one
// not finite or far out of range.
int selectCameraIndex(float value, int cameraCount);

// Makes the camera the curve selects at time the part's camera; nothing
// without cameras or without a curve.
void followCameraCurve(DeferredScene& part, const std::vector<Reference<Node>>& cameras,
                       const Reference<Envelope>& curve, float time);
