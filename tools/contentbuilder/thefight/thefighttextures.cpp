#include "thefighttextures.h"

#include "thefightlayout.h"

#include "blocklettering.h"
#include "materialpainting.h"
#include "paintmath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace thefighttextures
{
using namespace materialpainting;

namespace
{
const int SIZE = 256;
const float TWO_PI = 6.2831853f;

// Pale limestone ashlar: courses of blocks with shallow joints and a fine grain.
HeightField ashlar()
{
    return makeHeightField(SIZE, [](float u, float v) {
        unsigned id;
        float block = blocks(u, v, 3, 6, 0.035f, 301u, id);
        float grain = tileFbm(u * 16.0f, v * 16.0f, 16, 4, 302u);
        float tilt = 0.08f * (float(id % 7) / 6.0f - 0.5f);
        return 0.2f + 0.6f * block + 0.12f * grain * block + tilt * block;
    });
}

// Warm plaster: broad soft undulation and a trowelled fine texture.
HeightField stucco()
{
    return makeHeightField(SIZE, [](float u, float v) {
        float broad = tileFbm(u * 4.0f, v * 4.0f, 4, 3, 311u);
        float fine = tileFbm(u * 32.0f, v * 32.0f, 32, 2, 312u);
        return 0.45f + 0.35f * broad + 0.15f * fine;
    });
}

// Marble slabs of 2 x 2 per tile, veined, with thin joints.
HeightField marble()
{
    return makeHeightField(SIZE, [](float u, float v) {
        float su = u * 2.0f, sv = v * 2.0f;
        float fu = su - std::floor(su), fv = sv - std::floor(sv);
        float joint = paint::smoothstep(0.0f, 0.012f, std::min(std::min(fu, 1.0f - fu), std::min(fv, 1.0f - fv)));
        float warp = tileFbm(u * 4.0f, v * 4.0f, 4, 4, 321u);
        float vein = std::fabs(std::sin(TWO_PI * (u * 2.0f + v * 1.0f + warp * 1.6f)));
        vein = std::pow(vein, 0.18f);
        return 0.25f + 0.6f * joint * (0.85f + 0.15f * vein);
    });
}

// A woven runner: fine warp and weft, a border stripe and a repeating lozenge.
HeightField carpet()
{
    return makeHeightField(SIZE, [](float u, float v) {
        float weave = 0.5f + 0.25f * std::sin(TWO_PI * u * 64.0f) * std::sin(TWO_PI * v * 64.0f);
        float du = std::fabs(std::fmod(u * 2.0f, 1.0f) - 0.5f), dv = std::fabs(std::fmod(v * 2.0f, 1.0f) - 0.5f);
        float lozenge = (du + dv) < 0.3f && (du + dv) > 0.22f ? 1.0f : 0.0f;
        return 0.35f + 0.3f * weave + 0.3f * lozenge;
    });
}

// A smooth stone slab with the lettering cut into it.
HeightField letteredSlab(const char* const* lines, int lineCount, PanelLetteringPlace place, unsigned seed)
{
    std::vector<float> cover = paintPanelLettering(lines, lineCount, SIZE * 2, place);
    std::vector<float> soft = blurCoverage(cover, 2, SIZE * 2, SIZE * 2);
    return makeHeightField(SIZE * 2, [&](float u, float v) {
        int x = std::min(SIZE * 2 - 1, int(u * SIZE * 2)), y = std::min(SIZE * 2 - 1, int((1.0f - v) * SIZE * 2));
        float c = std::max(cover[size_t(y) * SIZE * 2 + x], soft[size_t(y) * SIZE * 2 + x]);
        float grain = tileFbm(u * 8.0f, v * 8.0f, 8, 4, seed);
        // A raised frame round the slab's edge.
        float edge = std::min(std::min(u, 1.0f - u), std::min(v, 1.0f - v));
        float frame = edge < 0.03f ? 1.0f : (edge < 0.045f ? 0.55f : 0.75f);
        return frame - 0.6f * c + 0.08f * grain;
    });
}

// Gilded letters in the cuts, pale stone on the face.
void slabPalette(float h, float cavity, float rgb[3])
{
    const float gold[3] = {0.78f, 0.46f, 0.12f}, stone[3] = {0.86f, 0.82f, 0.74f};
    float t = paint::smoothstep(0.2f, 0.55f, h);
    mixColor(gold, stone, t, rgb);
    float shade = 1.0f - 0.35f * cavity;
    for (int k = 0; k < 3; ++k)
        rgb[k] *= shade;
}

ColorImage rgbImage(int size)
{
    ColorImage image;
    image.width = image.height = size;
    image.channels = 3;
    image.pixels.assign(size_t(size) * size * 3, 0);
    return image;
}

void setPixel(ColorImage& image, int x, int y, float r, float g, float b)
{
    unsigned char* p = &image.pixels[(size_t(y) * image.width + x) * 3];
    p[0] = toByte(r);
    p[1] = toByte(g);
    p[2] = toByte(b);
}

// The second fighter's paint: gunmetal with steel-blue plates and worn edges.
ColorImage fighter2Diffuse()
{
    ColorImage image = rgbImage(SIZE);
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x)
        {
            float u = (x + 0.5f) / SIZE, v = 1.0f - (y + 0.5f) / SIZE;
            unsigned id;
            float plate = blocks(u, v, 4, 4, 0.02f, 331u, id);
            float wear = tileFbm(u * 8.0f, v * 8.0f, 8, 4, 332u);
            float tone = 0.75f + 0.25f * float(id % 5) / 4.0f;
            float r = (0.22f + 0.12f * wear) * tone, g = (0.28f + 0.12f * wear) * tone, b = (0.36f + 0.14f * wear) * tone;
            r *= 0.4f + 0.6f * plate;
            g *= 0.4f + 0.6f * plate;
            b *= 0.4f + 0.6f * plate;
            setPixel(image, x, y, r, g, b);
        }
    return image;
}

// Where the fighters glow: thin seams between the plates and round vents.
ColorImage fighterGlow()
{
    ColorImage image = rgbImage(SIZE);
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x)
        {
            float u = (x + 0.5f) / SIZE, v = 1.0f - (y + 0.5f) / SIZE;
            unsigned id;
            float plate = blocks(u, v, 4, 4, 0.03f, 331u, id);
            float seam = 1.0f - plate;
            float n, s;
            tileCells(u * 6.0f, v * 6.0f, 6, 341u, n, s, id);
            float vent = (id % 4 == 0) ? 1.0f - paint::smoothstep(0.08f, 0.16f, n) : 0.0f;
            float g = paint::clamp01(std::max(seam, vent));
            setPixel(image, x, y, g, g * 0.55f, g * 0.2f);
        }
    return image;
}

// Where the fighters show damage: scorched patches cracked open.
ColorImage fighterDamage()
{
    ColorImage image = rgbImage(SIZE);
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x)
        {
            float u = (x + 0.5f) / SIZE, v = 1.0f - (y + 0.5f) / SIZE;
            float patch = paint::smoothstep(0.5f, 0.65f, tileFbm(u * 3.0f, v * 3.0f, 3, 4, 351u));
            float n, s;
            unsigned id;
            tileCells(u * 10.0f, v * 10.0f, 10, 352u, n, s, id);
            float crack = 1.0f - paint::smoothstep(0.0f, 0.05f, s - n);
            float d = paint::clamp01(patch * (0.6f + 0.4f * crack));
            setPixel(image, x, y, d, d, d);
        }
    return image;
}

// The particles' colour over their life, left (born) to right (dying):
// white-hot, orange, ember red, ash.
ColorImage sphereDiffuse()
{
    ColorImage image = rgbImage(SIZE);
    const float keys[5][3] = {{1.0f, 0.66f, 0.22f}, {1.0f, 0.45f, 0.08f}, {0.9f, 0.26f, 0.04f}, {0.55f, 0.1f, 0.03f},
                              {0.28f, 0.24f, 0.22f}};
    for (int x = 0; x < SIZE; ++x)
    {
        float t = float(x) / float(SIZE - 1) * 4.0f;
        int k = std::min(3, int(t));
        float rgb[3];
        mixColor(keys[k], keys[k + 1], t - float(k), rgb);
        for (int y = 0; y < SIZE; ++y)
            setPixel(image, x, y, rgb[0], rgb[1], rgb[2]);
    }
    return image;
}

// A sphere seen from the front: glossy in the middle, matt at the rim.
HeightField sphereField()
{
    return makeHeightField(SIZE, [](float u, float v) {
        float dx = u * 2.0f - 1.0f, dy = v * 2.0f - 1.0f;
        float r2 = dx * dx + dy * dy;
        return r2 < 1.0f ? std::sqrt(1.0f - r2) : 0.0f;
    });
}
}

std::vector<float> paintPanelLettering(const char* const* lines, int lineCount, int size, PanelLetteringPlace place)
{
    std::vector<float> cover(size_t(size) * size, 0.0f);
    if (lineCount <= 0)
        return cover;
    size_t longest = 1;
    for (int i = 0; i < lineCount; ++i)
        longest = std::max(longest, std::strlen(lines[i]));
    // Six blocks per letter (five and a gap), a line pitch of ten blocks,
    // with a margin of two letters round the text.
    int scale = std::max(1, std::min(size / (int(longest) * 6 + 12), size / (lineCount * 10 + 6)));
    int pitch = scale * 10;
    int firstY = size / 2 - (lineCount - 1) * pitch / 2;
    if (place == PLP_TOP)
    {
        // Letters are seven blocks high; a line is centred on its middle row.
        int sideMargin = (size - (int(longest) * 6 - 1) * scale) / 2;
        firstY = sideMargin + scale * 7 / 2;
    }
    for (int i = 0; i < lineCount; ++i)
    {
        std::vector<float> line = paintBlockText(lines[i], scale, size / 2, firstY + i * pitch, 1, size, size);
        for (size_t k = 0; k < cover.size(); ++k)
            cover[k] = std::max(cover[k], line[k]);
    }
    return cover;
}

std::vector<std::string> theFightTextureNames()
{
    std::vector<std::string> names;
    for (const char* triple : {"walls", "stucco", "marmor", "carpet", "greetings", "credits", "sphere"})
        for (const char* suffix : {"-diffuse", "-specular", "-dot3"})
            names.push_back(std::string(triple) + suffix);
    for (const char* single : {"fighter2-diffuse", "fighter-glow", "fighter-damage"})
        names.push_back(single);
    return names;
}

bool writeTheFightTextures(const std::string& dataDirectory)
{
    std::string dir = dataDirectory + "/textures";
    if (!makeDirectory(dir))
        return false;
    bool ok = true;
    // The hall: pale stone, warm plaster, cool marble, a deep red runner.
    const float stoneLow[3] = {0.52f, 0.47f, 0.40f}, stoneHigh[3] = {0.86f, 0.82f, 0.74f};
    ok = writeTriple(dir, "walls", ashlar(), 5.0f, ramp(stoneLow, stoneHigh, 0.5f), 0.08f, 0.25f) && ok;
    const float plasterLow[3] = {0.78f, 0.72f, 0.62f}, plasterHigh[3] = {0.93f, 0.89f, 0.82f};
    ok = writeTriple(dir, "stucco", stucco(), 2.0f, ramp(plasterLow, plasterHigh, 0.3f), 0.05f, 0.1f) && ok;
    const float marbleLow[3] = {0.42f, 0.40f, 0.38f}, marbleHigh[3] = {0.8f, 0.77f, 0.72f};
    ok = writeTriple(dir, "marmor", marble(), 3.0f, ramp(marbleLow, marbleHigh, 0.4f), 0.3f, 0.6f) && ok;
    const float carpetLow[3] = {0.28f, 0.04f, 0.04f}, carpetHigh[3] = {0.72f, 0.42f, 0.14f};
    ok = writeTriple(dir, "carpet", carpet(), 2.5f, ramp(carpetLow, carpetHigh, 0.4f), 0.02f, 0.05f) && ok;
    ok = writeTriple(dir, "greetings",
                     letteredSlab(thefightlayout::GREETINGS_LINES, thefightlayout::GREETINGS_LINE_COUNT, PLP_MIDDLE, 361u), 6.0f,
                     slabPalette, 0.15f, 0.3f) &&
         ok;
    // The credits stand at the top of their slab: the last shot looks up at
    // them from low in the nave, with the slab's foot below the frame and the
    // end card over the wall above it.
    ok = writeTriple(dir, "credits",
                     letteredSlab(thefightlayout::CREDITS_LINES, thefightlayout::CREDITS_LINE_COUNT, PLP_TOP, 362u),
                     6.0f, slabPalette, 0.15f, 0.3f) &&
         ok;

    HeightField sphere = sphereField();
    ok = writeImage(dir, "sphere-diffuse", sphereDiffuse()) && ok;
    ok = writeImage(dir, "sphere-specular", paintSpecular(sphere, 0.2f, 0.8f)) && ok;
    ok = writeImage(dir, "sphere-dot3", paintNormals(sphere, 6.0f)) && ok;

    ok = writeImage(dir, "fighter2-diffuse", fighter2Diffuse()) && ok;
    ok = writeImage(dir, "fighter-glow", fighterGlow()) && ok;
    ok = writeImage(dir, "fighter-damage", fighterDamage()) && ok;
    return ok;
}
}
