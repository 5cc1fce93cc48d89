#include "thegunparameters.h"

#include "thegunscene.h"

#include "../thesentinel/sentinelparameters.h"

#include "parameterfile.h"

#include "math/envelope.h"
#include "math/envelopekey.h"

#include <cstdio>
#include <sstream>

namespace thegunparameters
{
namespace
{
void writeFloats(std::ostream& stream, std::initializer_list<float> values)
{
    for (float v : values)
        stream.write(reinterpret_cast<const char*>(&v), sizeof(v));
}
}

PostProcessingSettings theGunPostSettings()
{
    PostProcessingSettings settings;
    settings.blit.gammaParams[0] = 1.0f;
    settings.blit.gammaParams[1] = 2.2f;
    // Occlusion grounds the statues; a red glow bleeds from the fires and mesh lights.
    settings.blit.enabled[PPT_SSAO] = true;
    settings.blit.enabled[PPT_GLOW] = true;
    settings.blit.passes[PPT_BLUR] = 2;
    settings.glow.color = Vector4<float>(0.9f, 0.35f, 0.18f, 0.6f);
    settings.mssao.aoPower = 1.3f;
    settings.blit.noiseParams[2] = 0.015f;
    return settings;
}

bool buildTheGunRecords(std::string& records)
{
    std::ostringstream stream(std::ios::binary);
    bool ok = true;
    Reference<Envelope> cameras(new Envelope());
    for (int i = 0; i < thegunscene::CAMERA_COUNT; ++i)
        cameras->addKey(EnvelopeKey::createStepped(float(i), thegunscene::CAMERA_CUT_BEATS[i]));
    ok = cameras->writeToStream(stream) && ok;

    // The sentinel's mesh lights glow here as they do in its own part.
    using namespace sentinelparameters;
    writeFloats(stream, {NORMAL_OFFSET[0], NORMAL_OFFSET[1], NORMAL_OFFSET[2]});
    writeFloats(stream, {MESH_LIGHT_PARAMS[0], MESH_LIGHT_PARAMS[1], MESH_LIGHT_PARAMS[2], MESH_LIGHT_PARAMS[3]});
    writeFloats(stream, {0.0f, 0.0f});

    // Up out of black as the part begins; a flare on the last beats of the roll into the fight.
    Reference<Envelope> gamma(new Envelope());
    gamma->addKey(EnvelopeKey::createLinear(0.0f, 360.0f));
    gamma->addKey(EnvelopeKey::createLinear(0.8f, 362.0f));
    gamma->addKey(EnvelopeKey::createLinear(0.8f, 434.0f));
    gamma->addKey(EnvelopeKey::createLinear(1.5f, 437.5f));
    gamma->addKey(EnvelopeKey::createLinear(0.0f, 438.0f));
    ok = gamma->writeToStream(stream) && ok;
    if (!ok)
        return false;
    records = stream.str();
    return true;
}

bool writeTheGunParameters(const std::string& dataDirectory)
{
    std::string records;
    if (!buildTheGunRecords(records))
    {
        std::fprintf(stderr, "cannot build thegun.dat\n");
        return false;
    }
    return writeParameterFile(dataDirectory + "/thegun.dat", theGunPostSettings(), records);
}
}
