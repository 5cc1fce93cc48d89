#include "thegunparameters.h"

#include "thegunscene.h"

#include "../thesentinel/sentinelparameters.h"

#include "parameterfile.h"

#include "math/envelope.h"

#include <sstream>

namespace thegunparameters
{
PostProcessingSettings theGunPostSettings()
{
    // Occlusion grounds the statues; a red glow bleeds from the fires and mesh lights.
    return glowPostSettings(Vector4<float>(0.9f, 0.35f, 0.18f, 0.6f), 0.015f, 1.3f);
}

bool buildTheGunRecords(std::string& records)
{
    std::ostringstream stream(std::ios::binary);
    bool ok = true;
    Reference<Envelope> cameras = cameraCutCurve(thegunscene::CAMERA_CUT_BEATS, thegunscene::CAMERA_COUNT);
    ok = cameras->writeToStream(stream) && ok;

    // The sentinel's mesh lights glow here as they do in its own part.
    using namespace sentinelparameters;
    writeFloats(stream, NORMAL_OFFSET, 3);
    writeFloats(stream, MESH_LIGHT_PARAMS, 4);
    const float reserved[2] = {0.0f, 0.0f};
    writeFloats(stream, reserved, 2);

    // Up out of black as the part begins; a flare on the last beats of the roll into the fight.
    Reference<Envelope> gamma = linearCurve({{360.0f, 0.0f}, {362.0f, 0.8f}, {434.0f, 0.8f}, {437.5f, 1.5f},
                                             {438.0f, 0.0f}});
    ok = gamma->writeToStream(stream) && ok;
    if (!ok)
        return false;
    records = stream.str();
    return true;
}

bool writeTheGunParameters(const std::string& dataDirectory)
{
    std::string records;
    bool ok = buildTheGunRecords(records);
    return writePartParameterFile(dataDirectory, "thegun.dat", theGunPostSettings(), ok, records);
}
}
