/*
 * Paints the skies' two pictures: a diffuse map for the cubes, coloured through an ice ramp from a
 * height field of four by four bevelled tiles, and a sky of blue gradient with heaped clouds.
 * writeTheSkiesTextures makes the textures directory, then writes both; theSkiesTextureNames lists
 * their two names.
 */
#include "theskiestextures.h"

#include "paintmath.h"

#include <algorithm>
#include <cmath>

namespace theskiestextures
{
namespace
{
const int CUBE_SIZE = 256;
const char* SKY_NAME = "theskies-clouds";

using paint::clamp01;
using paint::Colour;
using paint::mix;
using paint::smoothstep;
}

HeightField makeCubeTiles(int size)
{
    return makeHeightField(size, [](float u, float v) {
        float x = u * 4.0f - std::floor(u * 4.0f), y = v * 4.0f - std::floor(v * 4.0f);
        // Distance to the nearest edge of the current tile; times 8 it reaches 1 an eighth of a
        // tile in, so the bevel is that outer eighth.
        float edge = std::min(std::min(x, 1.0f - x), std::min(y, 1.0f - y));
        return smooth(clamp01(edge * 8.0f)) * (0.9f + 0.1f * tileFbm(u * 8.0f, v * 8.0f, 8, 2, 81u));
    });
}

ColorImage paintSkyClouds(int width, int height)
{
    const Colour horizon = {0.80f, 0.88f, 0.97f};
    const Colour middle = {0.45f, 0.66f, 0.93f};
    const Colour zenith = {0.16f, 0.36f, 0.80f};
    const Colour cloudLit = {1.0f, 1.0f, 1.0f};
    const Colour cloudShade = {0.60f, 0.68f, 0.82f};
    const int period = 8;

    ColorImage image;
    image.width = width;
    image.height = height;
    image.channels = 3;
    image.pixels.resize(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
    {
        // Rows run top down, so y = 0 is near the zenith (v ≈ 1) and the last row is near the
        // horizon.
        float v = 1.0f - (y + 0.5f) / height; // 0 at the horizon
        for (int x = 0; x < width; ++x)
        {
            float u = (x + 0.5f) / width;
            Colour c = v < 0.3f ? mix(horizon, middle, smoothstep(0.0f, 0.3f, v))
                                : mix(middle, zenith, smoothstep(0.3f, 1.0f, v));
            // Heaped clouds: wide billows, flattened towards the horizon, thinner overhead.
            float stretch = 0.35f + 0.9f * v;
            float n = tileFbm(u * period, v * period * stretch, period, 5, 271u);
            float detail = tileFbm(u * period * 2.0f + 0.37f, v * period * 2.0f * stretch, period * 2, 4, 277u);
            float density = n + 0.35f * (detail - 0.5f);
            // Cover is zero below density 0.48 and full above 0.68, then cut by up to 60% as v
            // goes from 0.55 to 1.
            float cover = smoothstep(0.48f, 0.68f, density) * (1.0f - 0.6f * smoothstep(0.55f, 1.0f, v));
            // Lit from above: the tops bright, the bellies in blue shade.
            float lit = clamp01(0.35f + 1.6f * (density - 0.5f) + 0.4f * (detail - 0.5f));
            Colour cloud = mix(cloudShade, cloudLit, lit);
            // Scaling by 0.92 keeps some sky showing through even the thickest cloud.
            c = mix(c, cloud, cover * 0.92f);
            unsigned char* out = &image.pixels[(size_t(y) * width + x) * 3];
            out[0] = toByte(c.r);
            out[1] = toByte(c.g);
            out[2] = toByte(c.b);
        }
    }
    return image;
}

bool writeTheSkiesTextures(const std::string& dataDirectory)
{
    std::string dir = dataDirectory + "/textures";
    if (!makeDirectory(dir))
        return false;
    // Pale ice with a cool blue in the bevels, to stand out white against the sky.
    HeightField tiles = makeCubeTiles(CUBE_SIZE);
    const float iceLow[3] = {0.52f, 0.66f, 0.86f}, iceHigh[3] = {0.97f, 0.98f, 1.0f};
    bool ok = writeImage(dir, "cube2-diffuse", paintDiffuse(tiles, ramp(iceLow, iceHigh, 0.35f)));
    // The sky is written even if the cube map failed.
    ok = writeImage(dir, SKY_NAME, paintSkyClouds(1024, 256)) && ok;
    return ok;
}

std::vector<std::string> theSkiesTextureNames()
{
    return {"cube2-diffuse", SKY_NAME};
}
}
