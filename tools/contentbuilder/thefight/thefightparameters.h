#pragma once

#include "math/vector3.h"

#include <string>

// The last part's parameter file, "data/thefight.dat": the post-processing
// block, the camera curve, each fighter's glow and damage curves, the
// particle flow's seven raw values and the gamma curve, gzip-compressed.
namespace thefightparameters
{
// The particle flow's values as the file holds them, in file order.
struct FlowValues
{
    float velocityScale;
    Vector3<float> force;
    float decayTime;
    float fighterAttractForce;
    float ballAttractForce;
    float fighterFloorDamping;
    float ballFloorDamping;
};
FlowValues theFightFlowValues();

// The part's own records (everything after the post-processing block), as
// the file holds them. False when an envelope cannot be written.
bool buildTheFightRecords(std::string& records);

bool writeTheFightParameters(const std::string& dataDirectory);
}
