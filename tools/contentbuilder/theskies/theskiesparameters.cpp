#include "theskiesparameters.h"

#include "theskieslayout.h"

#include "parameterfile.h"

#include "math/envelopekey.h"

#include <cstdio>
#include <sstream>

namespace theskiesparameters
{
PostProcessingSettings theSkiesPostSettings()
{
    PostProcessingSettings settings;
    // The picture as lit (no warm grade), a soft cool glow round the bright
    // clouds and cubes, light ambient occlusion between the cubes.
    settings.blit.lutFade = 0.0f;
    settings.blit.gammaParams[0] = 1.0f;
    settings.blit.gammaParams[1] = 2.2f;
    settings.blit.enabled[PPT_GLOW] = true;
    settings.blit.enabled[PPT_SSAO] = true;
    settings.blit.passes[PPT_BLUR] = 2;
    settings.glow.color = Vector4<float>(0.55f, 0.65f, 0.8f, 0.4f);
    settings.mssao.aoPower = 1.0f;
    settings.blit.noiseParams[2] = 0.012f;
    return settings;
}

Reference<Envelope> makeCameraEnvelope()
{
    Reference<Envelope> cameras(new Envelope());
    for (int i = 0; i < theskieslayout::CAMERA_CUT_COUNT; ++i)
        cameras->addKey(
            EnvelopeKey::createStepped(float(theskieslayout::CAMERA_CUTS[i].camera), theskieslayout::CAMERA_CUTS[i].beat));
    return cameras;
}

Reference<Envelope> makeGammaEnvelope()
{
    // A white flash through the clouds at the cut, then the sky; dark at the
    // end, into the next part.
    Reference<Envelope> gamma(new Envelope());
    gamma->addKey(EnvelopeKey::createLinear(2.2f, 244.0f));
    gamma->addKey(EnvelopeKey::createLinear(1.0f, 246.0f));
    gamma->addKey(EnvelopeKey::createLinear(1.0f, 289.0f));
    gamma->addKey(EnvelopeKey::createLinear(0.0f, 292.0f));
    return gamma;
}

Reference<Envelope> makeCubifyEnvelope()
{
    // Fine dense cubes that hug the tubes at first; they grow, thin out and
    // break the tubes apart towards the end.
    Reference<Envelope> cubify(new Envelope());
    cubify->addKey(EnvelopeKey::createLinear(0.5f, 244.0f));
    cubify->addKey(EnvelopeKey::createLinear(0.8f, 262.0f));
    cubify->addKey(EnvelopeKey::createLinear(1.6f, 280.0f));
    cubify->addKey(EnvelopeKey::createLinear(2.6f, 292.0f));
    return cubify;
}

bool writeTheSkiesParameters(const std::string& dataDirectory)
{
    std::ostringstream stream(std::ios::binary);
    bool ok = makeCameraEnvelope()->writeToStream(stream);
    const float base[4] = {CUBIFY_BASE_PARAMS.x, CUBIFY_BASE_PARAMS.y, CUBIFY_BASE_PARAMS.z, CUBIFY_BASE_PARAMS.w};
    ok = ok && static_cast<bool>(stream.write(reinterpret_cast<const char*>(base), sizeof(base)));
    ok = ok && makeGammaEnvelope()->writeToStream(stream);
    ok = ok && makeCubifyEnvelope()->writeToStream(stream);
    if (!ok)
    {
        std::fprintf(stderr, "cannot build theskies.dat\n");
        return false;
    }
    return writeParameterFile(dataDirectory + "/theskies.dat", theSkiesPostSettings(), stream.str());
}
}
