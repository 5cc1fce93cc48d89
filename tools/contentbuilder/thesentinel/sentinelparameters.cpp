#include "sentinelparameters.h"

#include "sentinelscene.h"

#include "parameterfile.h"

#include "math/envelope.h"
#include "math/envelopekey.h"

#include <sstream>

namespace sentinelparameters
{
PostProcessingSettings sentinelPostSettings()
{
    // A red bloom round the glowing parts and the lights; ambient occlusion
    // deepens the joints of the stone.
    return glowPostSettings(Vector4<float>(0.9f, 0.45f, 0.35f, 0.6f), 0.03f, 1.4f);
}

bool writeSentinelParameters(const std::string& dataDirectory)
{
    std::ostringstream stream(std::ios::binary);
    bool ok = true;

    Reference<Envelope> cameras = cameraCutCurve(sentinelscene::CAMERA_CUT_BEATS, sentinelscene::CAMERA_COUNT);
    ok = cameras->writeToStream(stream) && ok;

    writeFloats(stream, NORMAL_OFFSET, 3);
    writeFloats(stream, MESH_LIGHT_PARAMS, 4);
    const float reserved[2] = {0.0f, 0.0f};
    writeFloats(stream, reserved, 2);
    writeFloats(stream, FIELD_OF_VIEW_OSCILLATOR, 3);

    // Out of black as the drone comes in; a dip before the close-up; down
    // again into the next part.
    Reference<Envelope> gamma = linearCurve({{292.0f, 0.0f}, {295.0f, 1.0f}, {337.0f, 1.0f}, {338.0f, 0.6f},
                                             {339.0f, 1.0f}, {358.5f, 1.0f}, {360.0f, 0.0f}});
    ok = gamma->writeToStream(stream) && ok;

    // Wide in the tunnel, narrowing on the eyes, wide again as it passes.
    Reference<Envelope> fieldOfView(new Envelope());
    fieldOfView->addKey(EnvelopeKey::createTCB(58.0f, 292.0f, 0.0f, 0.0f, 0.0f));
    fieldOfView->addKey(EnvelopeKey::createTCB(52.0f, 324.0f, 0.0f, 0.0f, 0.0f));
    fieldOfView->addKey(EnvelopeKey::createTCB(40.0f, 340.0f, 0.0f, 0.0f, 0.0f));
    fieldOfView->addKey(EnvelopeKey::createTCB(34.0f, 349.0f, 0.0f, 0.0f, 0.0f));
    fieldOfView->addKey(EnvelopeKey::createTCB(62.0f, 352.0f, 0.0f, 0.0f, 0.0f));
    fieldOfView->addKey(EnvelopeKey::createTCB(66.0f, 360.0f, 0.0f, 0.0f, 0.0f));
    ok = fieldOfView->writeToStream(stream) && ok;
    return writePartParameterFile(dataDirectory, "thesentinel.dat", sentinelPostSettings(), ok, stream.str());
}
}
