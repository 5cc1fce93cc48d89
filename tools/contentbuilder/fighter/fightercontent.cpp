#include "fightercontent.h"

#include "fightermesh.h"

#include "materialpainting.h"
#include "paintmath.h"

#include <cmath>

using namespace materialpainting;

namespace
{
const int SIZE = 256;

// Armour plating: panels of uneven size with recessed seams, a row of
// rivets along each panel's top, and fine scratches and dents on the faces.
HeightField armourPlates()
{
    return makeHeightField(SIZE, [](float u, float v) {
        unsigned id;
        float plate = blocks(u, v, 3, 4, 0.08f, 301u, id);
        // Each panel sits at its own height, so edges catch the light.
        float level = 0.14f * float(id % 5u) / 4.0f;
        float dents = tileFbm(u * 8.0f, v * 8.0f, 8, 4, 302u);
        float scratches = tileNoise(u * 64.0f, v * 4.0f, 64, 303u);
        // Rivets: round heads in a row near the top of each course, measured
        // in texture units so that they stay round.
        float rows = v * 4.0f;
        float fy = rows - std::floor(rows);
        float rx = u * 24.0f;
        float fx = rx - std::floor(rx);
        float du = (fx - 0.5f) / 24.0f, dv = (fy - 0.86f) / 4.0f;
        const float radius = 0.009f;
        float rivet = paint::smoothstep(radius * radius, radius * radius * 0.2f, du * du + dv * dv);
        return 0.08f + 0.5f * plate + level + 0.22f * (dents - 0.5f) - 0.08f * scratches * plate + 0.12f * rivet;
    });
}
}

std::vector<std::string> fighterTextureNames()
{
    return {"fighter-diffuse", "fighter-specular", "fighter-dot3"};
}

bool buildFighterContent(const std::string& dataDirectory)
{
    bool ok = fightermesh::writeFighterMesh(dataDirectory);
    std::string dir = dataDirectory + "/textures";
    if (!makeDirectory(dir))
        return false;
    // Sun-bleached ochre plates over soot-dark seams: warm in the desert
    // dusk, still readable under the hall's pale stone and fire.
    const float low[3] = {0.14f, 0.09f, 0.06f}, high[3] = {0.78f, 0.58f, 0.36f};
    ok = writeTriple(dir, "fighter", armourPlates(), 6.0f, ramp(low, high, 0.6f), 0.2f, 0.6f) && ok;
    return ok;
}
