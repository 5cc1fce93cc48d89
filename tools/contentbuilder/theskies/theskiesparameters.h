#pragma once

#include "postprocessingblock.h"

#include "core/reference.h"
#include "math/envelope.h"
#include "math/vector4.h"

#include <string>

// The skies' parameter file "data/theskies.dat": the post-processing block,
// the camera curve, the four cubify base values (raw floats), the
// gamma-factor curve and the cubify curve, gzip-compressed.
namespace theskiesparameters
{
// Cube grid size, share of grid cells that get a cube, how much the cube
// sizes vary, unused. The cubify curve scales the first up and the second down.
const Vector4<float> CUBIFY_BASE_PARAMS(0.42f, 0.8f, 0.6f, 0.0f);

PostProcessingSettings theSkiesPostSettings();
Reference<Envelope> makeCameraEnvelope();
Reference<Envelope> makeGammaEnvelope();
Reference<Envelope> makeCubifyEnvelope();

bool writeTheSkiesParameters(const std::string& dataDirectory);
}
