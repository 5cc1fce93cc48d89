#pragma once

#include "postprocessingblock.h"

#include <string>

// The sentinel's parameter file "thesentinel.dat": the post-processing
// block, the camera curve, the mesh lights' normal offset and parameters,
// two reserved values, the field-of-view oscillator, the gamma-factor curve
// and the field-of-view curve.
namespace sentinelparameters
{
// The mesh lights' uniforms: "NormalOffset" (x), and "Params": (glow of the
// lit parts, light thrown on the surfaces behind them, its fall-off with
// distance, how sharply the glow fades towards the silhouette).
const float NORMAL_OFFSET[3] = {0.035f, 0.0f, 0.0f};
const float MESH_LIGHT_PARAMS[4] = {0.8f, 1.2f, 2.0f, 1.5f};
// Field of view: amplitude (degrees), frequency (radians per beat), phase.
const float FIELD_OF_VIEW_OSCILLATOR[3] = {2.5f, 0.55f, 0.0f};

PostProcessingSettings sentinelPostSettings();
bool writeSentinelParameters(const std::string& dataDirectory);
}
