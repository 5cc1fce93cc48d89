#include "sentineltextures.h"

#include "materialpainting.h"
#include "paintmath.h"

#include <cmath>

using namespace materialpainting;

namespace sentineltextures
{
namespace
{
const int SIZE = 256;
const float TWO_PI = 6.2831853f;

using paint::clamp01;

// Dark basalt blocks in courses; every third block carries a step fret.
HeightField carvedCourses(unsigned seed, int columns, int rows)
{
    return makeHeightField(SIZE, [seed, columns, rows](float u, float v) {
        unsigned id;
        float b = blocks(u, v, columns, rows, 0.08f, seed, id);
        float relief = (id % 3 == 0) ? 0.7f + 0.3f * stepFret(u * float(columns), v * float(rows)) : 1.0f;
        float wear = tileFbm(u * 16.0f, v * 16.0f, 16, 4, seed + 100u);
        return b * relief * (0.8f + 0.2f * wear);
    });
}

// A frieze of stacked bands: a deep groove, a row of carved squares, a
// bead, repeated twice over the tile; worn and chipped.
HeightField friezeBands(unsigned seed)
{
    return makeHeightField(SIZE, [seed](float u, float v) {
        float band = v * 2.0f - std::floor(v * 2.0f);
        float wear = tileFbm(u * 8.0f, v * 8.0f, 8, 4, seed);
        float h;
        if (band < 0.12f)
            h = 0.15f; // groove
        else if (band < 0.62f)
        {
            // Carved squares with a sunken eye in each.
            float x = u * 8.0f - std::floor(u * 8.0f);
            float y = (band - 0.12f) / 0.5f;
            float edge = std::min(std::min(x, 1.0f - x), std::min(y, 1.0f - y));
            float frame = smooth(clamp01(edge * 10.0f));
            float dx = x - 0.5f, dy = y - 0.5f;
            float eye = 1.0f - smooth(clamp01((std::sqrt(dx * dx + dy * dy) - 0.14f) * 12.0f));
            h = 0.35f + 0.55f * frame - 0.35f * eye;
        }
        else if (band < 0.78f)
            h = 0.55f + 0.35f * std::sin((band - 0.62f) / 0.16f * 3.14159f); // bead
        else
            h = 0.8f; // plain course
        float chip = tileFbm(u * 24.0f, v * 24.0f, 24, 3, seed + 7u);
        return h * (0.82f + 0.18f * wear) - 0.25f * std::max(0.0f, chip - 0.72f);
    });
}

// Rough-hewn slabs laid in a running bond, cracked by cells.
HeightField hewnSlabs(unsigned seed)
{
    return makeHeightField(SIZE, [seed](float u, float v) {
        unsigned id;
        float b = blocks(u, v, 2, 4, 0.05f, seed, id);
        float n, s;
        unsigned cell;
        tileCells(u * 6.0f, v * 6.0f, 6, seed + 3u, n, s, cell);
        float crack = 1.0f - smooth(clamp01((s - n) * 20.0f));
        float chisel = 0.5f + 0.5f * std::sin(TWO_PI * (u * 24.0f + 2.0f * tileFbm(u * 4.0f, v * 4.0f, 4, 2, seed + 5u)));
        return b * (0.7f + 0.12f * chisel + 0.18f * tileFbm(u * 12.0f, v * 12.0f, 12, 4, seed + 9u)) - 0.3f * crack * b;
    });
}

// Overlapping armour scales with rivets and fine etched lines: the
// sentinel's hide (u around the body, v along it).
HeightField armourScales()
{
    return makeHeightField(SIZE, [](float u, float v) {
        const int columns = 8, rows = 8;
        float row = v * float(rows);
        int r = int(std::floor(row));
        float shift = (r % 2) ? 0.5f : 0.0f;
        float col = u * float(columns) + shift;
        float x = col - std::floor(col), y = row - float(r);
        // Each scale rises towards its lower edge, where it overlaps the next.
        float dx = (x - 0.5f) * 2.0f;
        float lip = y;
        float scale = clamp01(1.0f - dx * dx) * (0.35f + 0.65f * lip);
        float rivetX = x - 0.5f, rivetY = y - 0.22f;
        float rivet = 1.0f - smooth(clamp01((std::sqrt(rivetX * rivetX + rivetY * rivetY) - 0.05f) * 30.0f));
        float etch = 0.5f + 0.5f * std::sin(TWO_PI * (u * 64.0f + v * 8.0f));
        float grime = tileFbm(u * 8.0f, v * 8.0f, 8, 4, 301u);
        return 0.15f + 0.6f * scale + 0.2f * rivet + 0.04f * etch + 0.12f * (grime - 0.5f);
    });
}
}

std::vector<std::string> sentinelTextureNames()
{
    std::vector<std::string> names;
    for (const char* triple : {"aztec11", "aztec17", "aztec19", "aztec25", "sentinel"})
        for (const char* kind : {"-diffuse", "-specular", "-dot3"})
            names.push_back(std::string(triple) + kind);
    return names;
}

bool writeSentinelTextures(const std::string& dataDirectory)
{
    std::string dir = dataDirectory + "/textures";
    if (!makeDirectory(dir))
        return false;
    bool ok = true;

    // The tunnel is cut from dark, slightly warm basalt: under the sentinel's
    // red light it reads as wet stone, never as sand.
    const float vaultLow[3] = {0.08f, 0.07f, 0.07f}, vaultHigh[3] = {0.42f, 0.37f, 0.34f};
    ok = writeTriple(dir, "aztec11", carvedCourses(401u, 3, 6), 7.0f, ramp(vaultLow, vaultHigh, 0.75f), 0.05f, 0.35f) &&
         ok;

    const float pillarLow[3] = {0.10f, 0.08f, 0.07f}, pillarHigh[3] = {0.50f, 0.42f, 0.36f};
    ok = writeTriple(dir, "aztec17", friezeBands(411u), 8.0f, ramp(pillarLow, pillarHigh, 0.8f), 0.08f, 0.45f) && ok;

    const float lintelLow[3] = {0.09f, 0.07f, 0.06f}, lintelHigh[3] = {0.46f, 0.36f, 0.30f};
    ok = writeTriple(dir, "aztec19", carvedCourses(421u, 2, 4), 7.0f, ramp(lintelLow, lintelHigh, 0.8f), 0.06f, 0.4f) &&
         ok;

    const float wallLow[3] = {0.06f, 0.06f, 0.06f}, wallHigh[3] = {0.36f, 0.33f, 0.31f};
    ok = writeTriple(dir, "aztec25", hewnSlabs(431u), 6.0f, ramp(wallLow, wallHigh, 0.7f), 0.04f, 0.3f) && ok;

    // Blackened bronze armour, polished on the scales' lips.
    const float armourLow[3] = {0.05f, 0.04f, 0.04f}, armourHigh[3] = {0.40f, 0.30f, 0.24f};
    ok = writeTriple(dir, "sentinel", armourScales(), 6.0f, ramp(armourLow, armourHigh, 0.6f), 0.25f, 0.7f) && ok;
    return ok;
}
}
