#include "sentinelparameters.h"

#include "sentinelscene.h"

#include "parameterfile.h"

#include "math/envelope.h"
#include "math/envelopekey.h"

#include <cstdio>
#include <sstream>

namespace sentinelparameters
{
namespace
{
void writeFloats(std::ostream& stream, const float* values, int count)
{
    stream.write(reinterpret_cast<const char*>(values), std::streamsize(sizeof(float) * size_t(count)));
}
}

PostProcessingSettings sentinelPostSettings()
{
    PostProcessingSettings settings;
    settings.blit.gammaParams[0] = 1.0f;
    settings.blit.gammaParams[1] = 2.2f;
    // A red bloom round the glowing parts and the lights; ambient occlusion
    // deepens the joints of the stone.
    settings.blit.enabled[PPT_GLOW] = true;
    settings.blit.enabled[PPT_SSAO] = true;
    settings.blit.passes[PPT_BLUR] = 2;
    settings.glow.color = Vector4<float>(0.9f, 0.45f, 0.35f, 0.6f);
    settings.mssao.aoPower = 1.4f;
    settings.blit.noiseParams[2] = 0.03f;
    return settings;
}

bool writeSentinelParameters(const std::string& dataDirectory)
{
    std::ostringstream stream(std::ios::binary);
    bool ok = true;

    Reference<Envelope> cameras(new Envelope());
    for (int i = 0; i < sentinelscene::CAMERA_COUNT; ++i)
        cameras->addKey(EnvelopeKey::createStepped(float(i), sentinelscene::CAMERA_CUT_BEATS[i]));
    ok = cameras->writeToStream(stream) && ok;

    writeFloats(stream, NORMAL_OFFSET, 3);
    writeFloats(stream, MESH_LIGHT_PARAMS, 4);
    const float reserved[2] = {0.0f, 0.0f};
    writeFloats(stream, reserved, 2);
    writeFloats(stream, FIELD_OF_VIEW_OSCILLATOR, 3);

    // Out of black as the drone comes in; a dip before the close-up; down
    // again into the next part.
    Reference<Envelope> gamma(new Envelope());
    gamma->addKey(EnvelopeKey::createLinear(0.0f, 292.0f));
    gamma->addKey(EnvelopeKey::createLinear(1.0f, 295.0f));
    gamma->addKey(EnvelopeKey::createLinear(1.0f, 337.0f));
    gamma->addKey(EnvelopeKey::createLinear(0.6f, 338.0f));
    gamma->addKey(EnvelopeKey::createLinear(1.0f, 339.0f));
    gamma->addKey(EnvelopeKey::createLinear(1.0f, 358.5f));
    gamma->addKey(EnvelopeKey::createLinear(0.0f, 360.0f));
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
    if (!ok)
    {
        std::fprintf(stderr, "cannot build thesentinel.dat\n");
        return false;
    }
    return writeParameterFile(dataDirectory + "/thesentinel.dat", sentinelPostSettings(), stream.str());
}
}
