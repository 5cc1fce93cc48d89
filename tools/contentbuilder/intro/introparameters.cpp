#include "introparameters.h"

#include "introscene.h"

#include "parameterfile.h"

#include "math/envelope.h"
#include "materialpainting.h"

#include <cmath>
#include <cstdint>
#include <sstream>

namespace introparameters
{
namespace
{
// The intro's post-processing chain: ambient occlusion and a warm glow.
PostProcessingSettings introPostSettings()
{
    // Ambient occlusion and a warm glow round the lit letters, pipes and sparks.
    return glowPostSettings(Vector4<float>(0.75f, 0.52f, 0.32f, 0.55f), 0.02f, 1.2f);
}
}

bool writeIntroParameters(const std::string& dataDirectory)
{
    std::ostringstream stream(std::ios::binary);
    bool ok = true;

    Reference<Envelope> cameras = cameraCutCurve(introscene::CAMERA_CUT_BEATS, introscene::CAMERA_COUNT);
    ok = cameras->writeToStream(stream) && ok;

    // Out of black over the first bars, back into it as the riser ends.
    Reference<Envelope> gamma = linearCurve({{0.0f, 0.0f}, {6.0f, 1.0f}, {127.0f, 1.0f}, {132.0f, 0.0f}});
    ok = gamma->writeToStream(stream) && ok;

    // The cracks spread as the stone letters break through the sand.
    Reference<Envelope> decalAlpha = linearCurve({{29.0f, 0.0f}, {40.0f, 1.0f}});
    ok = decalAlpha->writeToStream(stream) && ok;
    return writePartParameterFile(dataDirectory, "intro.dat", introPostSettings(), ok, stream.str());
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
    if (!materialpainting::makeDirectory(dir))
        return false;
    return writeOutlineFile(dir + "/intro-outlines.ol", buildIntroOutlines());
}
}
