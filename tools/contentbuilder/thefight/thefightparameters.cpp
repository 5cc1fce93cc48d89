#include "thefightparameters.h"

#include "thefightscene.h"

#include "parameterfile.h"

#include "core/reference.h"
#include "core/streamhelpers.h"
#include "math/envelope.h"

#include <sstream>

namespace thefightparameters
{
namespace
{
// A hot glow round the fire and the particles. No ambient occlusion: on the
// software renderer its passes cost more than the rest of the frame.
PostProcessingSettings theFightPostSettings()
{
    return glowPostSettings(Vector4<float>(0.85f, 0.55f, 0.3f, 0.6f), 0.015f);
}
}

FlowValues theFightFlowValues()
{
    FlowValues values;
    values.velocityScale = 1.6f;
    values.force = Vector3<float>(0.0f, -1.2f, 0.0f);
    values.decayTime = 20.0f;
    values.fighterAttractForce = 10.0f;
    values.ballAttractForce = 14.0f;
    values.fighterFloorDamping = 0.45f;
    values.ballFloorDamping = 0.3f;
    return values;
}

bool buildTheFightRecords(std::string& records)
{
    std::ostringstream stream(std::ios::binary);
    bool ok = true;

    Reference<Envelope> cameras = cameraCutCurve(thefightscene::CAMERA_CUT_BEATS, thefightscene::CAMERA_COUNT);
    ok = cameras->writeToStream(stream) && ok;

    // Each fighter glows up as it launches; it takes damage as the other's
    // tubes strike two beats after their launch.
    Reference<Envelope> glow1 = linearCurve({{438.0f, 0.0f}, {481.0f, 0.2f}, {483.0f, 1.5f}, {487.0f, 0.3f},
                                            {496.75f, 0.3f}, {498.75f, 1.5f}, {503.0f, 0.3f}, {524.0f, 0.3f}});
    Reference<Envelope> damage1 = linearCurve({{438.0f, 0.0f}, {493.0f, 0.0f}, {494.0f, 0.5f}, {508.5f, 0.5f},
                                              {509.5f, 1.0f}});
    Reference<Envelope> glow2 = linearCurve({{438.0f, 0.0f}, {489.25f, 0.2f}, {491.25f, 1.5f}, {495.0f, 0.3f},
                                            {504.75f, 0.3f}, {506.75f, 1.5f}, {511.0f, 0.3f}, {524.0f, 0.3f}});
    Reference<Envelope> damage2 = linearCurve({{438.0f, 0.0f}, {484.75f, 0.0f}, {485.75f, 0.5f}, {500.5f, 0.5f},
                                              {501.5f, 1.0f}});
    for (Reference<Envelope>* curve : {&glow1, &damage1, &glow2, &damage2})
        ok = (*curve)->writeToStream(stream) && ok;

    FlowValues flow = theFightFlowValues();
    writeRaw(stream, flow.velocityScale);
    writeRaw(stream, flow.force.x);
    writeRaw(stream, flow.force.y);
    writeRaw(stream, flow.force.z);
    writeRaw(stream, flow.decayTime);
    writeRaw(stream, flow.fighterAttractForce);
    writeRaw(stream, flow.ballAttractForce);
    writeRaw(stream, flow.fighterFloorDamping);
    writeRaw(stream, flow.ballFloorDamping);

    // In from black, a flash as the floor balls come at 524, out under the
    // title from 566.
    Reference<Envelope> gamma = linearCurve({{438.0f, 0.0f}, {440.0f, 1.0f}, {523.5f, 1.0f}, {524.25f, 1.6f},
                                            {527.0f, 1.0f}, {566.0f, 1.0f}, {590.0f, 0.0f}});
    ok = gamma->writeToStream(stream) && ok;
    ok = ok && stream.good();
    records = stream.str();
    return ok;
}

bool writeTheFightParameters(const std::string& dataDirectory)
{
    std::string records;
    bool ok = buildTheFightRecords(records);
    return writePartParameterFile(dataDirectory, "thefight.dat", theFightPostSettings(), ok, records);
}
}
