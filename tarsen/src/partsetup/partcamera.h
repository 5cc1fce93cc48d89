#pragma once

// The camera a part's camera curve selects: the floor of the curve's value,
// clamped to the list of cameraCount cameras. Any value is safe, even one
// not finite or far out of range.
int selectCameraIndex(float value, int cameraCount);
