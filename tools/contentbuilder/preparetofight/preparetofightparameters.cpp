#include "preparetofightparameters.h"

#include "preparetofightlayout.h"

#include "parameterfile.h"

#include "math/envelope.h"
#include "math/envelopekey.h"

#include <cstdio>
#include <sstream>

namespace preparetofightparameters
{
namespace
{
// Ambient occlusion under the fighter and a warm glow round the blasters,
// the touch-down strands and the dust.
PostProcessingSettings postSettings()
{
    PostProcessingSettings settings;
    settings.blit.gammaParams[0] = 1.0f;
    settings.blit.gammaParams[1] = 2.2f;
    settings.blit.enabled[PPT_GLOW] = true;
    settings.blit.enabled[PPT_SSAO] = true;
    settings.blit.passes[PPT_BLUR] = 2;
    settings.glow.color = Vector4<float>(0.8f, 0.55f, 0.32f, 0.6f);
    settings.mssao.aoPower = 1.2f;
    settings.blit.noiseParams[2] = 0.02f;
    return settings;
}
}

bool writePrepareToFightParameters(const std::string& dataDirectory)
{
    using namespace preparetofightlayout;
    std::ostringstream stream(std::ios::binary);
    bool ok = true;

    Reference<Envelope> cameras(new Envelope());
    for (int i = 0; i < PTF_CAMERA_COUNT; ++i)
        cameras->addKey(EnvelopeKey::createStepped(float(PTF_FIRST_CAMERA + i), PTF_CAMERA_CUTS[i]));
    ok = cameras->writeToStream(stream) && ok;

    // Up out of the black the intro ended in; a flash as the blasters fire.
    Reference<Envelope> gamma(new Envelope());
    gamma->addKey(EnvelopeKey::createLinear(0.0f, 132.0f));
    gamma->addKey(EnvelopeKey::createLinear(1.0f, 137.0f));
    gamma->addKey(EnvelopeKey::createLinear(1.0f, 227.5f));
    gamma->addKey(EnvelopeKey::createLinear(1.35f, 228.25f));
    gamma->addKey(EnvelopeKey::createLinear(1.0f, 230.0f));
    ok = gamma->writeToStream(stream) && ok;
    if (!ok)
    {
        std::fprintf(stderr, "cannot build preparetofight.dat\n");
        return false;
    }
    return writeParameterFile(dataDirectory + "/preparetofight.dat", postSettings(), stream.str());
}
}
