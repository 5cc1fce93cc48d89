#include "preparetofightparameters.h"

#include "preparetofightlayout.h"

#include "parameterfile.h"

#include "math/envelope.h"

#include <sstream>

namespace preparetofightparameters
{
namespace
{
// Ambient occlusion under the fighter and a warm glow round the blasters,
// the touch-down strands and the dust.
PostProcessingSettings postSettings()
{
    return glowPostSettings(Vector4<float>(0.8f, 0.55f, 0.32f, 0.6f), 0.02f, 1.2f);
}
}

bool writePrepareToFightParameters(const std::string& dataDirectory)
{
    using namespace preparetofightlayout;
    std::ostringstream stream(std::ios::binary);
    bool ok = true;

    Reference<Envelope> cameras = cameraCutCurve(PTF_CAMERA_CUTS, PTF_CAMERA_COUNT, PTF_FIRST_CAMERA);
    ok = cameras->writeToStream(stream) && ok;

    // Up out of the black the intro ended in; a flash as the blasters fire.
    Reference<Envelope> gamma = linearCurve({{132.0f, 0.0f}, {137.0f, 1.0f}, {227.5f, 1.0f}, {228.25f, 1.35f},
                                             {230.0f, 1.0f}});
    ok = gamma->writeToStream(stream) && ok;
    return writePartParameterFile(dataDirectory, "preparetofight.dat", postSettings(), ok, stream.str());
}
}
