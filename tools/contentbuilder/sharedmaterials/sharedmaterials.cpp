#include "sharedmaterials.h"

#include "materialpainting.h"
#include "paintmath.h"

#include <cmath>

using namespace materialpainting;

namespace
{
const int SIZE = 256;
const float TWO_PI = 6.2831853f;

// Tentacle skin: ring-shaped ridges across the tube (v runs along it),
// wrinkled between them, with pores and veins of a darker tone.
HeightField tentacleSkin()
{
    return makeHeightField(SIZE, [](float u, float v) {
        float warp = 0.04f * std::sin(TWO_PI * u * 2.0f) + 0.05f * (tileFbm(u * 4.0f, v * 4.0f, 4, 3, 201u) - 0.5f);
        float ring = 0.5f + 0.5f * std::cos(TWO_PI * (v * 8.0f + warp));
        float ridge = std::pow(ring, 3.0f);
        float wrinkle = tileFbm(u * 16.0f, v * 16.0f, 16, 4, 202u);
        float n, s;
        unsigned id;
        tileCells(u * 12.0f, v * 12.0f, 12, 203u, n, s, id);
        float pore = paint::smoothstep(0.0f, 0.18f, n);
        return 0.15f + 0.55f * ridge + 0.25f * wrinkle * pore;
    });
}
}

std::vector<std::string> sharedMaterialNames()
{
    return {"tentacle-diffuse", "tentacle-specular", "tentacle-dot3", "red", "white", "gray"};
}

bool buildSharedMaterials(const std::string& dataDirectory)
{
    std::string dir = dataDirectory + "/textures";
    if (!makeDirectory(dir))
        return false;

    // Dark oxblood in the folds to a dull bronze on the ridges: reads as
    // flesh in warm light and as wet stone-black in the tunnel's red light.
    const float low[3] = {0.16f, 0.06f, 0.05f}, high[3] = {0.58f, 0.40f, 0.26f};
    bool ok = writeTriple(dir, "tentacle", tentacleSkin(), 7.0f, ramp(low, high, 0.7f), 0.15f, 0.55f);

    // A glowing ember red: the mesh lights' colour and the fire tubes' base.
    ok = writeImage(dir, "red", solid(16, 1.0f, 0.22f, 0.06f)) && ok;
    ok = writeImage(dir, "white", solid(16, 1.0f, 1.0f, 1.0f)) && ok;
    ok = writeImage(dir, "gray", solid(16, 0.5f, 0.5f, 0.5f)) && ok;
    return ok;
}
