#include "introparameters.h"

#include "introscene.h"

#include "parameterfile.h"

#include "math/envelope.h"
#include "math/envelopekey.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <system_error>

namespace introparameters
{
namespace
{
bool makeDirectory(const std::string& dir)
{
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error)
    {
        std::fprintf(stderr, "cannot create %s: %s\n", dir.c_str(), error.message().c_str());
        return false;
    }
    return true;
}

// The intro's post-processing chain: ambient occlusion and a warm glow.
PostProcessingSettings introPostSettings()
{
    PostProcessingSettings settings;
    settings.blit.gammaParams[0] = 1.0f;
    settings.blit.gammaParams[1] = 2.2f;
    // Ambient occlusion and a warm glow round the lit letters, pipes and sparks.
    settings.blit.enabled[PPT_GLOW] = true;
    settings.blit.enabled[PPT_SSAO] = true;
    settings.blit.passes[PPT_BLUR] = 2;
    settings.glow.color = Vector4<float>(0.75f, 0.52f, 0.32f, 0.55f);
    settings.mssao.aoPower = 1.2f;
    settings.blit.noiseParams[2] = 0.02f;
    return settings;
}
}

bool writeIntroParameters(const std::string& dataDirectory)
{
    std::ostringstream stream(std::ios::binary);
    bool ok = true;

    Reference<Envelope> cameras(new Envelope());
    for (int i = 0; i < introscene::CAMERA_COUNT; ++i)
        cameras->addKey(EnvelopeKey::createStepped(float(i), introscene::CAMERA_CUT_BEATS[i]));
    ok = cameras->writeToStream(stream) && ok;

    // Out of black over the first bars, back into it as the riser ends.
    Reference<Envelope> gamma(new Envelope());
    gamma->addKey(EnvelopeKey::createLinear(0.0f, 0.0f));
    gamma->addKey(EnvelopeKey::createLinear(1.0f, 6.0f));
    gamma->addKey(EnvelopeKey::createLinear(1.0f, 127.0f));
    gamma->addKey(EnvelopeKey::createLinear(0.0f, 132.0f));
    ok = gamma->writeToStream(stream) && ok;

    // The cracks spread as the stone letters break through the sand.
    Reference<Envelope> decalAlpha(new Envelope());
    decalAlpha->addKey(EnvelopeKey::createLinear(0.0f, 29.0f));
    decalAlpha->addKey(EnvelopeKey::createLinear(1.0f, 40.0f));
    ok = decalAlpha->writeToStream(stream) && ok;
    if (!ok)
    {
        std::fprintf(stderr, "cannot build intro.dat\n");
        return false;
    }
    return writeParameterFile(dataDirectory + "/intro.dat", introPostSettings(), stream.str());
}

std::vector<OutlineShape> buildIntroOutlines()
{
    std::vector<OutlineShape> shapes;
    for (int s = 0; s < introscene::OUTLINE_COUNT; ++s)
    {
        // A rounded rectangle, half width 0.28 across the stroke and half
        // depth 0.45 towards the viewer, rounder for later letters.
        const float halfWidth = 0.28f, halfDepth = 0.45f;
        const float exponent = 4.0f - 0.2f * float(s);
        const int points = 12;
        OutlineShape shape;
        for (int i = 0; i <= points; ++i)
        {
            float a = float(i % points) / float(points) * 6.2831853f + 0.2617994f;
            float c = std::cos(a), d = std::sin(a);
            // Superellipse |x/w|^e + |y/h|^e = 1.
            float px = halfWidth * std::copysign(std::pow(std::fabs(c), 2.0f / exponent), c);
            float py = halfDepth * std::copysign(std::pow(std::fabs(d), 2.0f / exponent), d);
            float nx = std::copysign(std::pow(std::fabs(px / halfWidth), exponent - 1.0f), px) / halfWidth;
            float ny = std::copysign(std::pow(std::fabs(py / halfDepth), exponent - 1.0f), py) / halfDepth;
            float len = std::sqrt(nx * nx + ny * ny);
            if (len < 1.0e-6f)
            {
                nx = c;
                ny = d;
                len = 1.0f;
            }
            shape.push_back({px, py, nx / len, ny / len});
        }
        shapes.push_back(shape);
    }
    return shapes;
}

bool writeIntroOutlines(const std::string& dataDirectory)
{
    std::string dir = dataDirectory + "/models";
    if (!makeDirectory(dir))
        return false;
    return writeOutlineFile(dir + "/intro-outlines.ol", buildIntroOutlines());
}
}
