#include "theskiesparameters.h"

#include "theskieslayout.h"

#include "parameterfile.h"

#include "math/envelopekey.h"

#include <sstream>

namespace theskiesparameters
{
PostProcessingSettings theSkiesPostSettings()
{
    // The picture as lit (no warm grade), a soft cool glow round the bright
    // clouds and cubes, light ambient occlusion between the cubes.
    PostProcessingSettings settings = glowPostSettings(Vector4<float>(0.55f, 0.65f, 0.8f, 0.4f), 0.012f, 1.0f);
    settings.blit.lutFade = 0.0f;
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
    return linearCurve({{244.0f, 2.2f}, {246.0f, 1.0f}, {289.0f, 1.0f}, {292.0f, 0.0f}});
}

Reference<Envelope> makeCubifyEnvelope()
{
    // Fine dense cubes that hug the tubes at first; they grow, thin out and
    // break the tubes apart towards the end.
    return linearCurve({{244.0f, 0.62f}, {262.0f, 0.9f}, {280.0f, 1.6f}, {292.0f, 2.6f}});
}

bool writeTheSkiesParameters(const std::string& dataDirectory)
{
    std::ostringstream stream(std::ios::binary);
    bool ok = makeCameraEnvelope()->writeToStream(stream);
    const float base[4] = {CUBIFY_BASE_PARAMS.x, CUBIFY_BASE_PARAMS.y, CUBIFY_BASE_PARAMS.z, CUBIFY_BASE_PARAMS.w};
    ok = ok && static_cast<bool>(stream.write(reinterpret_cast<const char*>(base), sizeof(base)));
    ok = ok && makeGammaEnvelope()->writeToStream(stream);
    ok = ok && makeCubifyEnvelope()->writeToStream(stream);
    return writePartParameterFile(dataDirectory, "theskies.dat", theSkiesPostSettings(), ok, stream.str());
}
}
