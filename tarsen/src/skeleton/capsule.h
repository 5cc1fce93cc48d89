#pragma once

#include "math/vector3.h"

// Weight of point x in the capsule around the segment a..b whose radius runs
// from ra to rb: 1 inside, falling off as 1 - ((d - r) / falloff)^2 over
// falloff beyond the surface, 0 further out or with no falloff. A segment of
// zero length is a sphere of radius ra around a.
float calculateCapsuleWeight(const Vector3<float>& a, float ra, const Vector3<float>& b, float rb,
                             const Vector3<float>& x, float falloff);
