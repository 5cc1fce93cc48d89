/*
 * Paints the intro's textures in code and writes them under dataDirectory/textures. Most materials
 * start as a height field, a lambda over u and v in 0..1 sampled by makeHeightField, which
 * writeTriple or the separate paintDiffuse, paintSpecular and paintNormals calls turn into images.
 * Shrubs, vines, decals and the road mask are painted straight into byte images by the local
 * helpers. writeIntroTextures tries every file even after a failure and returns false if any
 * failed. introTextureNames lists names matching those files, each triple expanded with three
 * suffixes.
 */
#include "introtextures.h"

#include "introlayout.h"
#include "paintmath.h"
#include "materialpainting.h"

#include <algorithm>
#include <cmath>

namespace introtextures
{
namespace
{
const float TWO_PI = 6.2831853f;
// Edge length of most images; mud uses 64 and the flat colours 16.
const int SIZE = 256;

using paint::clamp01;

// A clump of leaves or a trailing vine: RGBA, alpha cut-out, the colour a
// dry olive to ochre, darker towards the root.
ColorImage paintShrub(unsigned seed, bool vine)
{
    ColorImage image;
    image.width = image.height = SIZE;
    image.channels = 4;
    // Four channels per pixel, zeroed before the loop fills every pixel.
    image.pixels.assign(size_t(SIZE) * SIZE * 4, 0);
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x)
        {
            // Pixel centres, so x 0 gives u 1/512; v is flipped so row 0 is the top (v near 1).
            float u = (x + 0.5f) / SIZE, v = 1.0f - (y + 0.5f) / SIZE; // v up
            // Leaf noise at four periods across the image.
            float leaves = tileFbm(u * 4.0f, v * 4.0f, 4, 4, seed);
            float shape;
            if (vine)
            {
                // Strands hanging from the top, wavering.
                float strands = std::fabs(std::sin((u + 0.05f * std::sin(v * 9.0f + seed)) * 6.0f * 3.14159f));
                // 1 - |sin| is 1 where the sine crosses zero, every sixth of the width, bent by
                // the v-dependent waver; the v term thickens the strands towards the top.
                shape = (1.0f - strands) * 1.4f + leaves * 0.8f - 0.9f + v * 0.3f;
            }
            else
            {
                // A dome-shaped bush on the bottom edge.
                float dx = (u - 0.5f) * 2.0f, dy = v * 1.3f;
                float r = std::sqrt(dx * dx + dy * dy);
                // With leaves 0.5: at the dome's centre shape is 1.6 (opaque); at r 1 it is 0.45 -
                // 0.45 = 0 (cut out).
                shape = (1.0f - r) * 1.6f + leaves * 0.9f - 0.45f;
                // Twigs near the ground.
                shape += 0.25f * std::max(0.0f, 1.0f - std::fabs(dx * 8.0f - std::sin(v * 20.0f))) * (1.0f - v);
            }
            // A hard threshold: alpha is only 0 or 1, never partial coverage.
            float alpha = shape > 0.5f ? 1.0f : 0.0f;
            float dark = 0.55f + 0.45f * leaves;
            float olive[3] = {0.42f, 0.40f, 0.16f};
            float ochre[3] = {0.62f, 0.46f, 0.20f};
            float rgb[3];
            // The hash is read per 6 by 6 pixel block, giving patchy colour; the v term pushes the
            // top towards ochre.
            mixColor(olive, ochre, hashFloat(x / 6, y / 6, seed) * 0.6f + v * 0.4f, rgb);
            unsigned char* p = &image.pixels[(size_t(y) * SIZE + x) * 4];
            // dark runs from 0.55 to 1.0 as leaves goes 0 to 1, so sparse leaf areas are darker.
            p[0] = toByte(rgb[0] * dark);
            p[1] = toByte(rgb[1] * dark);
            p[2] = toByte(rgb[2] * dark);
            p[3] = toByte(alpha);
        }
    return image;
}

// A decal that multiplies the albedo: white (no change) with darker marks,
// the marks' strength also in alpha.
ColorImage paintDecal(const std::function<float(float u, float v)>& mark, const float tint[3])
{
    ColorImage image;
    image.width = image.height = SIZE;
    image.channels = 4;
    image.pixels.resize(size_t(SIZE) * SIZE * 4);
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x)
        {
            float u = (x + 0.5f) / SIZE, v = 1.0f - (y + 0.5f) / SIZE;
            // Clamped because the mark functions can leave 0..1 (the dirt mark is 1.5 * noise -
            // 0.4).
            float m = clamp01(mark(u, v));
            unsigned char* p = &image.pixels[(size_t(y) * SIZE + x) * 4];
            for (int i = 0; i < 3; ++i)
                p[i] = toByte(1.0f - m * (1.0f - tint[i]));
            p[3] = toByte(m);
        }
    return image;
}

// Where the road lies on the ground: u, v over the whole square of ground.
ColorImage paintRoadOpacity(int size)
{
    ColorImage image;
    image.width = image.height = size;
    image.channels = 3;
    image.pixels.resize(size_t(size) * size * 3);
    float half = introlayout::GROUND_HALF_SIZE;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            float u = (x + 0.5f) / size, v = 1.0f - (y + 0.5f) / size;
            // Maps u and v from 0..1 onto -half..half in ground coordinates, so the image's centre
            // is the ground's origin.
            float o = introlayout::roadOpacity(u * 2.0f * half - half, v * 2.0f * half - half);
            unsigned char b = toByte(o);
            unsigned char* p = &image.pixels[(size_t(y) * size + x) * 3];
            // Grey: the opacity in all three channels.
            p[0] = p[1] = p[2] = b;
        }
    return image;
}
}

std::vector<std::string> introTextureNames()
{
    std::vector<std::string> names;
    // Nine names that each become three files.
    for (const char* triple : {"stone1", "stone2", "stone3", "terrain-detail", "roads", "aztec7", "aztec15", "aztec29",
                               "cube"})
        for (const char* kind : {"-diffuse", "-specular", "-dot3"})
            names.push_back(std::string(triple) + kind);
    for (const char* single : {"diffuse", "specular", "normal", "snow", "roads-opacity", "cube2-specular", "mud",
                               "black", "simple-dot3", "shrubs01-diffuse", "shrubs02-diffuse", "shrubs03-diffuse",
                               "vines01-diffuse", "dirt-decal-02", "cracks"})
        names.push_back(single);
    return names;
}

bool writeIntroTextures(const std::string& dataDirectory)
{
    std::string dir = dataDirectory + "/textures";
    if (!materialpainting::makeDirectory(dir))
        return false;
    // Each step evaluates the write before "&& ok", so a failure does not skip later writes.
    bool ok = true;

    // Sand with wind ripples: the terrain's "dirt".
    HeightField sand = makeHeightField(SIZE, [](float u, float v) {
        float warp = tileFbm(u * 4.0f, v * 4.0f, 4, 3, 11u);
        // Whole numbers of sine periods along u and v keep the ripples tiling; the warp noise
        // bends them.
        return 0.55f + 0.25f * std::sin(TWO_PI * (u * 6.0f + v * 2.0f + warp * 1.5f)) + 0.2f * (tileFbm(u * 16.0f, v * 16.0f, 16, 3, 12u) - 0.5f);
    });
    const float sandLow[3] = {0.66f, 0.48f, 0.30f}, sandHigh[3] = {0.86f, 0.68f, 0.46f};
    ok = writeTriple(dir, "stone1", sand, 3.0f, ramp(sandLow, sandHigh, 0.3f), 0.05f, 0.15f) && ok;

    // Ochre flagstones: the terrain's "grass" and a pyramid's stone.
    HeightField flags = makeHeightField(SIZE, [](float u, float v) {
        float n, s;
        unsigned id;
        tileCells(u * 6.0f, v * 6.0f, 6, 21u, n, s, id);
        // (s - n) scaled by 6 and clamped: 0 where s equals n, 1 once the difference reaches 1/6.
        float joint = smooth(clamp01((s - n) * 6.0f));
        // The low byte of the cell id varies each flagstone's height between 0.7 and 0.85 of the
        // joint term.
        return joint * (0.7f + 0.15f * float(id & 0xff) / 255.0f) + 0.15f * tileFbm(u * 8.0f, v * 8.0f, 8, 4, 22u);
    });
    const float ochreLow[3] = {0.35f, 0.24f, 0.14f}, ochreHigh[3] = {0.80f, 0.58f, 0.34f};
    ok = writeTriple(dir, "stone2", flags, 6.0f, ramp(ochreLow, ochreHigh, 0.6f), 0.1f, 0.35f) && ok;

    // Weathered rock: ridges of the far hills.
    HeightField rock = makeHeightField(SIZE, [](float u, float v) {
        // 1 - |2f - 1| peaks where the noise is 0.5, giving ridges; squaring sharpens them.
        float r = 1.0f - std::fabs(tileFbm(u * 4.0f, v * 4.0f, 4, 5, 31u) * 2.0f - 1.0f);
        return r * r * 0.8f + 0.2f * tileFbm(u * 16.0f, v * 16.0f, 16, 3, 32u);
    });
    const float rockLow[3] = {0.25f, 0.16f, 0.11f}, rockHigh[3] = {0.62f, 0.45f, 0.32f};
    ok = writeTriple(dir, "stone3", rock, 5.0f, ramp(rockLow, rockHigh, 0.5f), 0.05f, 0.25f) && ok;

    // Fine grain laid over everything near the camera: centred on mid grey.
    HeightField grain = makeHeightField(SIZE, [](float u, float v) { return tileFbm(u * 32.0f, v * 32.0f, 32, 3, 41u); });
    const float grainLow[3] = {0.40f, 0.40f, 0.40f}, grainHigh[3] = {0.60f, 0.60f, 0.60f};
    ok = writeTriple(dir, "terrain-detail", grain, 2.0f, ramp(grainLow, grainHigh, 0.0f), 0.0f, 0.1f) && ok;

    // Cobbles: the walkers' stone.
    HeightField cobbles = makeHeightField(SIZE, [](float u, float v) {
        float n, s;
        unsigned id;
        tileCells(u * 10.0f, v * 10.0f, 10, 51u, n, s, id);
        // The square root widens the bright part of each cobble; the cell id shades each one
        // between 0.75 and 1.
        return std::sqrt(clamp01((s - n) * 2.5f)) * (0.75f + 0.25f * float(id & 0xff) / 255.0f);
    });
    const float cobbleLow[3] = {0.22f, 0.17f, 0.13f}, cobbleHigh[3] = {0.58f, 0.50f, 0.42f};
    ok = writeTriple(dir, "roads", cobbles, 8.0f, ramp(cobbleLow, cobbleHigh, 0.5f), 0.1f, 0.4f) && ok;

    // The road: worn paving slabs ("diffuse", "specular", "normal").
    HeightField slabs = makeHeightField(SIZE, [](float u, float v) {
        unsigned id;
        float b = blocks(u, v, 4, 8, 0.12f, 61u, id);
        return b * (0.8f + 0.2f * tileFbm(u * 8.0f, v * 8.0f, 8, 3, 62u));
    });
    const float slabLow[3] = {0.30f, 0.25f, 0.20f}, slabHigh[3] = {0.72f, 0.62f, 0.50f};
    ok = writeImage(dir, "diffuse", paintDiffuse(slabs, ramp(slabLow, slabHigh, 0.5f))) && ok;
    ok = writeImage(dir, "specular", paintSpecular(slabs, 0.05f, 0.3f)) && ok;
    ok = writeImage(dir, "normal", paintNormals(slabs, 6.0f)) && ok;

    // Pyramid stones: courses of blocks, some carved with step frets.
    const unsigned aztecSeeds[3] = {71u, 72u, 73u};
    const char* aztecNames[3] = {"aztec7", "aztec15", "aztec29"};
    const int aztecRows[3] = {4, 6, 8};
    const float aztecLow[3][3] = {{0.40f, 0.26f, 0.16f}, {0.45f, 0.34f, 0.24f}, {0.36f, 0.22f, 0.15f}};
    const float aztecHigh[3][3] = {{0.86f, 0.64f, 0.42f}, {0.88f, 0.74f, 0.55f}, {0.78f, 0.52f, 0.34f}};
    for (int i = 0; i < 3; ++i)
    {
        unsigned seed = aztecSeeds[i];
        int rows = aztecRows[i];
        // seed and rows are captured by value, each iteration's lambda using its own pair.
        HeightField carved = makeHeightField(SIZE, [seed, rows](float u, float v) {
            unsigned id;
            // Half as many columns as rows: 4 rows give 2 columns, 8 give 4.
            float b = blocks(u, v, rows / 2, rows, 0.1f, seed, id);
            // Blocks whose id is a multiple of three get the fret relief; the others stay flat.
            float relief = (id % 3 == 0) ? 0.75f + 0.25f * stepFret(u * float(rows), v * float(rows)) : 1.0f;
            return b * relief * (0.85f + 0.15f * tileFbm(u * 16.0f, v * 16.0f, 16, 3, seed + 100u));
        });
        ok = writeTriple(dir, aztecNames[i], carved, 7.0f, ramp(aztecLow[i], aztecHigh[i], 0.7f), 0.05f, 0.3f) && ok;
    }

    // Glazed tiles with bevelled edges: the glowing outline strokes, the
    // pipes and the cube clouds.
    HeightField tiles = makeHeightField(SIZE, [](float u, float v) {
        // Fractional parts of 4u and 4v split the image into 4 by 4 tiles.
        float x = u * 4.0f - std::floor(u * 4.0f), y = v * 4.0f - std::floor(v * 4.0f);
        float edge = std::min(std::min(x, 1.0f - x), std::min(y, 1.0f - y));
        // edge is the distance to the nearest tile border; times 8 it reaches 1 an eighth of a
        // tile in, so the bevel spans that band; e.g. edge 0.0625 gives 0.5 before smoothing.
        return smooth(clamp01(edge * 8.0f)) * (0.9f + 0.1f * tileFbm(u * 8.0f, v * 8.0f, 8, 2, 81u));
    });
    const float goldLow[3] = {0.45f, 0.25f, 0.10f}, goldHigh[3] = {1.0f, 0.80f, 0.52f};
    ok = writeTriple(dir, "cube", tiles, 5.0f, ramp(goldLow, goldHigh, 0.4f), 0.3f, 0.6f) && ok;
    ok = writeImage(dir, "cube2-specular", paintSpecular(tiles, 0.6f, 0.4f)) && ok;

    // Pale wind-blown dust on the dune crests (the terrain's "snow").
    HeightField dust = makeHeightField(SIZE, [](float u, float v) { return tileFbm(u * 8.0f, v * 8.0f, 8, 4, 91u); });
    const float dustLow[3] = {0.80f, 0.66f, 0.50f}, dustHigh[3] = {0.96f, 0.86f, 0.70f};
    ok = writeImage(dir, "snow", paintDiffuse(dust, ramp(dustLow, dustHigh, 0.2f))) && ok;

    HeightField mud = makeHeightField(64, [](float u, float v) { return tileFbm(u * 4.0f, v * 4.0f, 4, 3, 95u); });
    const float mudLow[3] = {0.16f, 0.11f, 0.08f}, mudHigh[3] = {0.34f, 0.24f, 0.17f};
    ok = writeImage(dir, "mud", paintDiffuse(mud, ramp(mudLow, mudHigh, 0.3f))) && ok;
    ok = writeImage(dir, "black", solid(16, 0.0f, 0.0f, 0.0f)) && ok;
    // (0.5, 0.5, 1) encodes an unperturbed normal for a dot3 map.
    ok = writeImage(dir, "simple-dot3", solid(16, 0.5f, 0.5f, 1.0f)) && ok;

    // The road mask uses the ground's coordinate mapping, not a tiling pattern.
    ok = writeImage(dir, "roads-opacity", paintRoadOpacity(SIZE)) && ok;
    ok = writeImage(dir, "shrubs01-diffuse", paintShrub(101u, false)) && ok;
    ok = writeImage(dir, "shrubs02-diffuse", paintShrub(102u, false)) && ok;
    ok = writeImage(dir, "shrubs03-diffuse", paintShrub(103u, false)) && ok;
    ok = writeImage(dir, "vines01-diffuse", paintShrub(104u, true)) && ok;

    const float dirtTint[3] = {0.55f, 0.40f, 0.28f};
    ok = writeImage(dir, "dirt-decal-02", paintDecal([](float u, float v) {
                        float dx = u - 0.5f, dy = v - 0.5f;
                        // fall is 1 at the centre, 0 at radius 0.5, negative beyond; times 2 it
                        // saturates at radius 0.25.
                        float fall = 1.0f - std::sqrt(dx * dx + dy * dy) * 2.0f;
                        return (tileFbm(u * 6.0f, v * 6.0f, 6, 4, 111u) * 1.5f - 0.4f) * smooth(clamp01(fall * 2.0f));
                    }, dirtTint)) && ok;
    const float crackTint[3] = {0.12f, 0.08f, 0.06f};
    ok = writeImage(dir, "cracks", paintDecal([](float u, float v) {
                        float n, s;
                        unsigned id;
                        tileCells(u * 5.0f, v * 5.0f, 5, 121u, n, s, id);
                        float dx = u - 0.5f, dy = v - 0.5f;
                        float fall = 1.0f - std::sqrt(dx * dx + dy * dy) * 2.0f;
                        // line is near 1 where s - n is small and 0 once it reaches 1/12, drawing
                        // thin cracks.
                        float line = 1.0f - smooth(clamp01((s - n) * 12.0f));
                        // fall * 3 reaches 1 at radius 1/3, so cracks are full strength inside
                        // that and fade to nothing at radius 0.5.
                        return line * smooth(clamp01(fall * 3.0f));
                    }, crackTint)) && ok;

    // True only if every directory and image write succeeded.
    return ok;
}
}
