/*
 * Turns a part's camera curve value into an index into its camera list and makes that camera the
 * part's camera.
 */
#include "partsetup/partcamera.h"

#include "deferredscene.h"

#include "math/envelope.h"
#include "math/mathutil.h"
#include "scenegraph/node.h"

#include <cmath>

int selectCameraIndex(float value, int cameraCount)
{
    // Guard the conversion: a curve may hold anything.
    if (!(value > -1.0e6f))
        value = -1.0e6f;
    if (value > 1.0e6f)
        value = 1.0e6f;
    // For example 2.7 with 3 cameras floors to 2; -0.5 floors to -1 and clamps to 0; NaN fails the
    // first test, becomes -1e6 and also clamps to 0.
    return clamp<int>(int(std::floor(value)), 0, cameraCount - 1);
}

void followCameraCurve(DeferredScene& part, const std::vector<Reference<Node>>& cameras,
                       const Reference<Envelope>& curve, float time)
{
    if (!cameras.empty() && curve != nullptr)
        part.setCamera(cameras[selectCameraIndex(curve->evaluate(time), int(cameras.size()))]);
}
