/*
 * Paints the light textures: a round glow sprite and cube-map faces showing a cell pattern. A
 * fixed pseudo-random set of points on the unit sphere, built once, marks the cell centres. Each
 * face pixel becomes a direction through cubeFaceDirection and is coloured from its angles to the
 * nearest and second-nearest centres. Because all faces sample one pattern on the sphere, they
 * meet at their edges.
 */
#include "lightpictures.h"

#include <algorithm>
#include <cmath>

namespace
{
unsigned char toByte(float v)
{
    // Clamps to 0..1 and rounds to the nearest of 0..255.
    return (unsigned char)(std::min(1.0f, std::max(0.0f, v)) * 255.0f + 0.5f);
}

// A fixed scatter of unit vectors: the cell centres of the virus light.
const int CELL_COUNT = 40;

struct Cells
{
    float centre[CELL_COUNT][3];
    float tint[CELL_COUNT];

    Cells()
    {
        // A fixed seed and generator, so every build lays out the same cells.
        unsigned state = 0x2545f491u;
        auto next = [&state]() {
            state = state * 1664525u + 1013904223u;
            // Returns the top 24 bits over 2^24, a float in [0, 1).
            return float(state >> 8) / float(1u << 24);
        };
        for (int i = 0; i < CELL_COUNT; ++i)
        {
            // Uniform on the sphere: z uniform, angle uniform.
            float z = next() * 2.0f - 1.0f;
            float a = next() * 6.2831853f;
            // A uniform z in -1..1 and a uniform angle give points spread uniformly over the
            // sphere. r is the circle radius at height z, clamped so rounding never makes the root
            // negative.
            float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
            centre[i][0] = r * std::cos(a);
            centre[i][1] = r * std::sin(a);
            centre[i][2] = z;
            tint[i] = next();
        }
    }
};

const Cells& cells()
{
    // Built on the first call and shared by every face painted after it.
    static const Cells instance;
    return instance;
}
}

ColorImage paintLightSprite(int size)
{
    ColorImage image;
    image.width = image.height = size;
    image.channels = 3;
    image.pixels.resize(size_t(size) * size * 3);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            // Maps pixel centres to -1..1 across the sprite.
            float dx = (x + 0.5f) / size * 2.0f - 1.0f;
            float dy = (y + 0.5f) / size * 2.0f - 1.0f;
            float r2 = dx * dx + dy * dy;
            // (1 - r²)² falls to 0 at the rim, and the narrow exponential adds a core of 0.5 at
            // the centre, where the sum is capped at 1. Pixels with r² ≥ 1, in the square's
            // corners, are black.
            float halo = std::max(0.0f, 1.0f - r2);
            halo *= halo;
            float core = std::exp(-r2 / 0.02f) * 0.5f;
            float glow = r2 >= 1.0f ? 0.0f : std::min(1.0f, halo + core);
            unsigned char* p = &image.pixels[(size_t(y) * size + x) * 3];
            p[0] = toByte(glow);
            // Green and blue are slightly weaker, giving a faintly warm white.
            p[1] = toByte(glow * 0.96f);
            p[2] = toByte(glow * 0.88f);
        }
    return image;
}

void cubeFaceDirection(int face, int x, int y, int size, float direction[3])
{
    // OpenGL's face coordinates: s to the right, t downwards over the face as
    // uploaded; the upload starts with the file's bottom row.
    float sc = (x + 0.5f) / size * 2.0f - 1.0f;
    // Row 0, the file's top, gives tc near +1 and the last row gives tc near -1; for example, size
    // 4 and y 0 give tc = 0.75.
    float tc = (1.0f - (y + 0.5f) / size) * 2.0f - 1.0f;
    float d[6][3] = {{1.0f, -tc, -sc}, {-1.0f, -tc, sc}, {sc, 1.0f, tc},
                     {sc, -1.0f, -tc}, {sc, -tc, 1.0f}, {-sc, -tc, -1.0f}};
    // Face numbers outside 0..5 are clamped to the nearest face.
    int f = std::min(5, std::max(0, face));
    direction[0] = d[f][0];
    direction[1] = d[f][1];
    direction[2] = d[f][2];
}

ColorImage paintVirusLightFace(int face, int size)
{
    const Cells& c = cells();
    ColorImage image;
    image.width = image.height = size;
    image.channels = 3;
    image.pixels.resize(size_t(size) * size * 3);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            float d[3];
            cubeFaceDirection(face, x, y, size, d);
            // Normalising makes the dot product with each unit centre the cosine of the angle
            // between them.
            float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            for (float& v : d)
                v /= len;
            // Angles to the nearest and second nearest cell centre.
            float first = 10.0f, second = 10.0f;
            int nearest = 0;
            for (int i = 0; i < CELL_COUNT; ++i)
            {
                float cosine = d[0] * c.centre[i][0] + d[1] * c.centre[i][1] + d[2] * c.centre[i][2];
                // The cosine is clamped so that rounding never takes acos outside its domain.
                float angle = std::acos(std::min(1.0f, std::max(-1.0f, cosine)));
                if (angle < first)
                {
                    second = first;
                    first = angle;
                    nearest = i;
                }
                else if (angle < second)
                    second = angle;
            }
            // The gap between the second-nearest and nearest angles is 0 on a boundary between two
            // cells and reaches 1 after 0.08 radians. It is then smoothstepped, so wall is 0 on
            // boundaries and 1 inside cells.
            float wall = std::min(1.0f, (second - first) / 0.08f);
            wall = wall * wall * (3.0f - 2.0f * wall);
            // A Gaussian of the angle to the nearest centre, 0.09 radians wide, lights each cell's
            // core.
            float core = std::exp(-(first * first) / (0.09f * 0.09f));
            float value = std::min(1.0f, 0.2f + 0.55f * wall + 0.6f * core);
            // The cell's tint, in 0..1, lowers green and blue, moving the colour from amber at 0
            // to red-orange at 1.
            float t = c.tint[nearest];
            // Amber to red-orange cells, dark red walls.
            float r = 1.0f;
            float g = 0.62f - 0.4f * t;
            float b = 0.22f - 0.12f * t;
            unsigned char* p = &image.pixels[(size_t(y) * size + x) * 3];
            // Where wall is 0 the colour is a dark red base, inside cells it is value times the
            // cell colour, and the core adds a pale lift on top.
            p[0] = toByte(0.15f * (1.0f - wall) + r * value * wall + core * 0.2f);
            p[1] = toByte(0.02f * (1.0f - wall) + g * value * wall + core * 0.2f);
            p[2] = toByte(0.02f * (1.0f - wall) + b * value * wall + core * 0.15f);
        }
    return image;
}
