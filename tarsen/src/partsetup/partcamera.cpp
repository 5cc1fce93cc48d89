#include "partsetup/partcamera.h"

#include "math/mathutil.h"

#include <cmath>

int selectCameraIndex(float value, int cameraCount)
{
    // Guard the conversion: a curve may hold anything.
    if (!(value > -1.0e6f))
        value = -1.0e6f;
    if (value > 1.0e6f)
        value = 1.0e6f;
    return clamp<int>(int(std::floor(value)), 0, cameraCount - 1);
}
