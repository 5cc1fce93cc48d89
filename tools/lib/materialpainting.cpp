/*
 * Supplies tileable pattern functions and turns height fields into matching texture images. The
 * patterns are hashed value noise, fractal noise, jittered cells, step frets and brick courses,
 * and every lattice coordinate is wrapped by a period. A caller samples a height function with
 * makeHeightField; paintDiffuse, paintSpecular and paintNormals each derive an image from that
 * same field. They read neighbours through HeightField::at, which wraps, so the images tile too.
 * writeTriple writes all three as PNG files, and ramp builds a palette from two colours and a
 * cavity shade.
 */
#include "materialpainting.h"

#include "paintmath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace materialpainting
{
using paint::clamp01;

// Clamps, then rounds to nearest: 0.5 gives 128 and 1 gives 255.
unsigned char toByte(float v)
{
    return (unsigned char)(clamp01(v) * 255.0f + 0.5f);
}

// Unsigned multiplication wraps modulo 2^32, which the mixing relies on; equal x, y and seed
// always give equal results.
unsigned hash(int x, int y, unsigned seed)
{
    unsigned h = unsigned(x) * 374761393u + unsigned(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

float hashFloat(int x, int y, unsigned seed)
{
    // Keeps the low 24 bits, which a float holds exactly, scaled to [0, 1].
    return float(hash(x, y, seed) & 0xffffff) / float(0xffffff);
}

int wrap(int i, int n)
{
    // The C++ remainder keeps the sign of i, so a negative one is shifted up: wrap(-1, 4) is 3.
    int r = i % n;
    return r < 0 ? r + n : r;
}

float smooth(float t)
{
    // Cubic ease with zero slope at both ends; smooth(0.5) is 0.5.
    return t * t * (3.0f - 2.0f * t);
}

void mixColor(const float a[3], const float b[3], float t, float out[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] + (b[i] - a[i]) * t;
}

// Carved relief of the pyramid stones: step frets in a band across each block.
float stepFret(float u, float v)
{
    float x = u - std::floor(u), y = v - std::floor(v);
    // A stepped spiral: raised where the rounded "staircase" function says so.
    float stair = std::floor(x * 4.0f) / 4.0f;
    // The groove's centre line is y = 0.5 + (stair - 0.375) × 0.6: for x below 0.25 it lies at
    // 0.275, and for x from 0.75 on at 0.725. Points within 0.08 of it give 0.
    float groove = std::fabs(y - 0.5f - (stair - 0.375f) * 0.6f);
    return groove < 0.08f ? 0.0f : 1.0f;
}

// Blocks laid in courses with mortar joints; returns the height and the block id.
float blocks(float u, float v, int columns, int rows, float joint, unsigned seed, unsigned& id)
{
    float y = v * float(rows);
    int row = int(std::floor(y));
    // Odd rows shift by half a block, so joints alternate between courses.
    float x = u * float(columns) + (row % 2 == 0 ? 0.0f : 0.5f);
    int column = int(std::floor(x));
    float fx = x - float(column), fy = y - float(row);
    // Hashing the wrapped column and row gives a block cut by the tile edge the same id on both
    // sides.
    id = hash(wrap(column, columns), wrap(row, rows), seed);
    // The horizontal edge distance is scaled by rows / columns × 2 before the minimum with the
    // vertical one; with 8 columns and 16 rows that factor is 4. The height is 0 on the joint line
    // and rises smoothly to 1 at distance joint.
    float edge = std::min(std::min(fx, 1.0f - fx) * float(rows) / float(columns) * 2.0f, std::min(fy, 1.0f - fy));
    return smooth(clamp01(edge / joint));
}

bool writeImage(const std::string& directory, const std::string& name, const ColorImage& image)
{
    return writeColorPng(directory + "/" + name + ".png", image);
}

// Writes name-diffuse, name-specular and name-dot3 from one field.
bool writeTriple(const std::string& directory, const std::string& name, const HeightField& field, float strength,
                 const std::function<void(float, float, float[3])>& palette, float specBase, float specGain)
{
    // Each image is written even after an earlier failure, because writeImage runs before && ok;
    // the result is true only if all three succeed.
    bool ok = writeImage(directory, name + "-diffuse", paintDiffuse(field, palette));
    ok = writeImage(directory, name + "-specular", paintSpecular(field, specBase, specGain)) && ok;
    return writeImage(directory, name + "-dot3", paintNormals(field, strength)) && ok;
}

ColorImage solid(int size, float r, float g, float b)
{
    ColorImage image;
    image.width = image.height = size;
    image.channels = 3;
    image.pixels.resize(size_t(size) * size * 3);
    for (int i = 0; i < size * size; ++i)
    {
        image.pixels[i * 3 + 0] = toByte(r);
        image.pixels[i * 3 + 1] = toByte(g);
        image.pixels[i * 3 + 2] = toByte(b);
    }
    return image;
}

// A tinted ramp between two colours, darkened in cavities.
std::function<void(float, float, float[3])> ramp(const float low[3], const float high[3], float cavityShade)
{
    // The colours are copied into the closure, so it stays usable after the caller's arrays are
    // gone.
    float lo[3] = {low[0], low[1], low[2]};
    float hi[3] = {high[0], high[1], high[2]};
    return [lo, hi, cavityShade](float h, float cavity, float rgb[3]) {
        mixColor(lo, hi, h, rgb);
        // For example, cavityShade 0.5 and cavity 0.4 scale the colour by 0.8.
        float shade = 1.0f - cavityShade * cavity;
        for (int i = 0; i < 3; ++i)
            rgb[i] *= shade;
    };
}

float HeightField::at(int x, int y) const
{
    return heights[size_t(wrap(y, size)) * size + wrap(x, size)];
}

float tileNoise(float x, float y, int period, unsigned seed)
{
    // Bilinear blend of hashed corner values with smoothed weights. Corners are wrapped by period,
    // so tileNoise(x + period, y) equals tileNoise(x, y).
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    float fx = smooth(x - float(x0)), fy = smooth(y - float(y0));
    float a = hashFloat(wrap(x0, period), wrap(y0, period), seed);
    float b = hashFloat(wrap(x0 + 1, period), wrap(y0, period), seed);
    float c = hashFloat(wrap(x0, period), wrap(y0 + 1, period), seed);
    float d = hashFloat(wrap(x0 + 1, period), wrap(y0 + 1, period), seed);
    return (a + (b - a) * fx) * (1.0f - fy) + (c + (d - c) * fx) * fy;
}

float tileFbm(float x, float y, int period, int octaves, unsigned seed)
{
    float sum = 0.0f, weight = 0.0f, amplitude = 1.0f;
    // Each octave doubles frequency and period together, which keeps it tileable over the same
    // span; it also halves the amplitude and shifts the seed. Dividing by the weight sum keeps the
    // result in [0, 1]; three octaves weigh 1 + 0.5 + 0.25 = 1.75.
    for (int o = 0; o < octaves; ++o)
    {
        sum += tileNoise(x, y, period, seed + unsigned(o) * 977u) * amplitude;
        weight += amplitude;
        amplitude *= 0.5f;
        x *= 2.0f;
        y *= 2.0f;
        period *= 2;
    }
    return sum / weight;
}

void tileCells(float x, float y, int period, unsigned seed, float& nearest, float& second, unsigned& id)
{
    // Each cell holds one point, placed by the hash's two 16-bit halves within 0.15 to 0.85 of the
    // cell, and the 3 × 3 cells around the sample are searched. The id is the hash of the cell
    // whose point is nearest.
    int cx = int(std::floor(x)), cy = int(std::floor(y));
    nearest = second = 1.0e9f;
    id = 0;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i)
        {
            int gx = cx + i, gy = cy + j;
            unsigned h = hash(wrap(gx, period), wrap(gy, period), seed);
            float px = float(gx) + 0.15f + 0.7f * float(h & 0xffff) / 65535.0f;
            float py = float(gy) + 0.15f + 0.7f * float(h >> 16) / 65535.0f;
            float d = std::sqrt((px - x) * (px - x) + (py - y) * (py - y));
            if (d < nearest)
            {
                second = nearest;
                nearest = d;
                id = h;
            }
            else if (d < second)
                second = d;
        }
}

HeightField makeHeightField(int size, const std::function<float(float, float)>& height)
{
    HeightField field;
    field.size = size;
    field.heights.resize(size_t(size) * size);
    // Samples at pixel centres with v flipped so row 0 is the top: for size 4, pixel (0, 0)
    // samples u 0.125 and v 0.875.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            field.heights[size_t(y) * size + x] = clamp01(height((x + 0.5f) / size, 1.0f - (y + 0.5f) / size));
    return field;
}

ColorImage paintNormals(const HeightField& field, float strength)
{
    ColorImage image;
    image.width = image.height = field.size;
    image.channels = 3;
    image.pixels.resize(size_t(field.size) * field.size * 3);
    for (int y = 0; y < field.size; ++y)
        for (int x = 0; x < field.size; ++x)
        {
            // Central differences over wrapped neighbours, scaled by strength.
            float du = (field.at(x + 1, y) - field.at(x - 1, y)) * 0.5f * strength;
            float dv = (field.at(x, y - 1) - field.at(x, y + 1)) * 0.5f * strength; // row - 1 is up
            // Mapping each component from [-1, 1] to [0, 1] encodes a flat area, (0, 0, 1), as
            // 128, 128, 255.
            float n[3] = {-du, -dv, 1.0f};
            float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            unsigned char* p = &image.pixels[(size_t(y) * field.size + x) * 3];
            for (int i = 0; i < 3; ++i)
                p[i] = toByte(n[i] / len * 0.5f + 0.5f);
        }
    return image;
}

ColorImage paintDiffuse(const HeightField& field, const std::function<void(float, float, float[3])>& palette)
{
    ColorImage image;
    image.width = image.height = field.size;
    image.channels = 3;
    image.pixels.resize(size_t(field.size) * field.size * 3);
    for (int y = 0; y < field.size; ++y)
        for (int x = 0; x < field.size; ++x)
        {
            float h = field.at(x, y);
            float around = 0.0f;
            // Cavity is the 5 × 5 mean, centre included, minus the height, times 4 and clamped. A
            // pixel 0.1 below its neighbourhood mean gets 0.4; raised pixels get 0.
            for (int j = -2; j <= 2; ++j)
                for (int i = -2; i <= 2; ++i)
                    around += field.at(x + i, y + j);
            float cavity = clamp01((around / 25.0f - h) * 4.0f);
            float rgb[3];
            palette(h, cavity, rgb);
            unsigned char* p = &image.pixels[(size_t(y) * field.size + x) * 3];
            for (int i = 0; i < 3; ++i)
                p[i] = toByte(rgb[i]);
        }
    return image;
}

ColorImage paintSpecular(const HeightField& field, float base, float gain)
{
    ColorImage image;
    image.width = image.height = field.size;
    image.channels = 3;
    image.pixels.resize(size_t(field.size) * field.size * 3);
    for (int y = 0; y < field.size; ++y)
        for (int x = 0; x < field.size; ++x)
        {
            float h = field.at(x, y);
            // Slope adds the absolute central differences in both directions, so steep edges come
            // out dimmer. For example, base 0.2, gain 0.5, h 0.8 and slope 0.05 give 0.2 + 0.4 -
            // 0.2 = 0.4.
            float slope = std::fabs(field.at(x + 1, y) - field.at(x - 1, y)) + std::fabs(field.at(x, y + 1) - field.at(x, y - 1));
            unsigned char s = toByte(base + gain * h - slope * 4.0f);
            unsigned char* p = &image.pixels[(size_t(y) * field.size + x) * 3];
            p[0] = p[1] = p[2] = s;
        }
    return image;
}
bool makeDirectory(const std::string& directory)
{
    std::error_code error;
    // The error_code overload reports failure instead of throwing; a directory that already exists
    // is not an error.
    std::filesystem::create_directories(directory, error);
    if (error)
    {
        std::fprintf(stderr, "cannot create %s: %s\n", directory.c_str(), error.message().c_str());
        return false;
    }
    return true;
}
}
