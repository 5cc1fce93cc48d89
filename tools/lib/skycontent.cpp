/*
 * Builds the sky of the landscape parts. paintClouds paints a dusk gradient with wrapping
 * value-noise clouds, and makeDomeMesh builds the matching hemisphere. Both map u once around the
 * horizon and v from the horizon to the zenith, so the picture's wrap at u = 0 and 1 falls on the
 * dome's repeated seam vertices.
 */
#include "skycontent.h"

#include "paintmath.h"

#include "rend/primitivetype.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using namespace paint;

namespace
{
// Value noise that repeats every `period` cells in x.
float periodicNoise(float x, float y, int period, int salt)
{
    int ix = int(std::floor(x)), iy = int(std::floor(y));
    float fx = x - ix, fy = y - iy;
    // The smoothstep fade keeps the blend free of kinks at cell edges.
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    // Only x wraps: with period 8, cell -1 becomes ((-1 % 8) + 8) % 8 = 7, and cell 7's right
    // neighbour becomes 0. y cells are hashed as they are.
    int x0 = ((ix % period) + period) % period, x1 = (x0 + 1) % period;
    float a = hashUnit(x0, iy, salt), b = hashUnit(x1, iy, salt);
    float c = hashUnit(x0, iy + 1, salt), d = hashUnit(x1, iy + 1, salt);
    float top = a + (b - a) * fx, bottom = c + (d - c) * fx;
    return top + (bottom - top) * fy;
}

// Five octaves over u in [0, 1) that wrap around.
float periodicFbm(float u, float v, int basePeriod, int salt)
{
    float sum = 0.0f, amplitude = 0.5f;
    int period = basePeriod;
    float scaleV = 1.0f;
    for (int i = 0; i < 5; ++i)
    {
        // Doubling the period each octave keeps every octave wrapping at u = 1. The amplitudes 0.5
        // down to 0.03125 sum to 0.96875, so the result stays below 1.
        sum += amplitude * periodicNoise(u * period, v * basePeriod * 0.5f * scaleV, period, salt + i);
        period *= 2;
        scaleV *= 2.0f;
        amplitude *= 0.5f;
    }
    return sum;
}
}

ColorImage paintClouds(int width, int height)
{
    const Colour horizon = {0.92f, 0.52f, 0.28f};
    const Colour dusk = {0.42f, 0.24f, 0.36f};
    const Colour zenith = {0.05f, 0.07f, 0.2f};
    const Colour cloudLit = {1.0f, 0.66f, 0.42f};
    const Colour cloudShade = {0.3f, 0.22f, 0.32f};

    ColorImage image;
    image.width = width;
    image.height = height;
    image.channels = 3;
    image.pixels.resize(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
    {
        // Row 0 gets v near 1 and the last row v near 0; the gradient turns from horizon to dusk
        // colours at v = 0.35.
        float v = 1.0f - (y + 0.5f) / height; // 0 at the horizon
        for (int x = 0; x < width; ++x)
        {
            float u = (x + 0.5f) / width;
            Colour c = v < 0.35f ? mix(horizon, dusk, smoothstep(0.0f, 0.35f, v))
                                 : mix(dusk, zenith, smoothstep(0.35f, 1.0f, v));
            // Clouds thin out towards the zenith and are flattened by perspective near the horizon.
            float n = periodicFbm(u, v * 0.6f, 8, 5);
            float detail = periodicFbm(u + 0.37f, v * 1.3f, 16, 17);
            // Cover fades out between v = 0.35 and 0.95, so no cloud reaches the zenith.
            float cover = smoothstep(0.4f, 0.7f, n + 0.3f * (detail - 0.5f)) * (1.0f - smoothstep(0.35f, 0.95f, v));
            // At v = 0, lit is 1 plus the detail term. From v = 0.625 up it is 0 unless detail
            // lifts it, which leaves the shaded cloud colour.
            float lit = clamp01(1.0f - v * 1.6f + 0.6f * (detail - 0.5f));
            Colour cloud = mix(cloudShade, cloudLit, lit);
            c = mix(c, cloud, cover * 0.85f);
            unsigned char* out = &image.pixels[(size_t(y) * width + x) * 3];
            out[0] = static_cast<unsigned char>(clamp01(c.r) * 255.0f + 0.5f);
            out[1] = static_cast<unsigned char>(clamp01(c.g) * 255.0f + 0.5f);
            out[2] = static_cast<unsigned char>(clamp01(c.b) * 255.0f + 0.5f);
        }
    }
    return image;
}

rmshwriter::MeshSource makeDomeMesh(float radius, int rings, int segments)
{
    rmshwriter::MeshSource mesh;
    const float pi = 3.14159265f;
    for (int r = 0; r <= rings; ++r)
    {
        float v = float(r) / rings;
        float elevation = v * 0.5f * pi;
        for (int s = 0; s <= segments; ++s)
        {
            float u = float(s) / segments;
            float azimuth = u * 2.0f * pi;
            float x = std::cos(elevation) * std::cos(azimuth);
            float y = std::sin(elevation);
            float z = std::cos(elevation) * std::sin(azimuth);
            mesh.positions.insert(mesh.positions.end(), {x * radius, y * radius, z * radius});
            mesh.normals.insert(mesh.normals.end(), {-x, -y, -z});
            mesh.texcoords.insert(mesh.texcoords.end(), {u, v});
        }
    }
    const int row = segments + 1;
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s)
        {
            // a and b lie on ring r, and c and d lie one ring higher. Rings 8 and segments 32 give
            // 9 * 33 = 297 vertices and 1536 indices, few enough for 16-bit indices.
            uint32_t a = uint32_t(r * row + s), b = a + 1, c = a + uint32_t(row), d = c + 1;
            // Counter-clockwise seen from the centre.
            mesh.indices.insert(mesh.indices.end(), {a, b, c, b, d, c});
        }
    mesh.bins.push_back(rmshwriter::makeIndexBin(mesh.indices, 0, int(mesh.indices.size()), PT_TRIANGLES));
    return mesh;
}
