/*
 * Paints a dusk scene as brightness levels on a float canvas, then dithers those levels into
 * palette indices. The layers go down in a fixed order: sky with sun and stars down to the horizon
 * row, shaded dunes below it, three stepped pyramids from far to near, and a vignette over
 * everything. The pyramids blend with what is already painted. The caller's gradient becomes the
 * palette, so the levels read correctly as light and dark only if palette brightness rises with
 * the index.
 */
#include "dialogpicture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
// HORIZON is a row coordinate: rows up to int(HORIZON) are sky and the rows after it are ground.
const int PICTURE_WIDTH = 256;
const int PICTURE_HEIGHT = 142;
const float HORIZON = 92.0f;
const float SUN_X = 182.0f;
const float SUN_Y = 84.0f;
const float SUN_RADIUS = 11.0f;

// Brightness levels are palette indices held as floats until dithering.
class Canvas
{
public:
    Canvas() : m_levels(PICTURE_WIDTH * PICTURE_HEIGHT, 0.0f) {}
    float& at(int x, int y) { return m_levels[y * PICTURE_WIDTH + x]; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < PICTURE_WIDTH && y < PICTURE_HEIGHT; }

    // Adds a per-pixel offset from the 4 x 4 table, which repeats every 4 pixels, before rounding.
    // A level between two indices therefore comes out as a fixed pattern of both, and results
    // outside 0..255 are clamped.
    std::vector<unsigned char> dither() const
    {
        static const int BAYER[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
        std::vector<unsigned char> out(m_levels.size());
        for (int y = 0; y < PICTURE_HEIGHT; ++y)
        {
            for (int x = 0; x < PICTURE_WIDTH; ++x)
            {
                float level = m_levels[y * PICTURE_WIDTH + x] + (BAYER[y & 3][x & 3] + 0.5f) / 16.0f - 0.5f;
                out[y * PICTURE_WIDTH + x] = static_cast<unsigned char>(std::clamp(std::lround(level), 0L, 255L));
            }
        }
        return out;
    }

private:
    std::vector<float> m_levels;
};

// Small deterministic generator for the star field.
class Lcg
{
public:
    explicit Lcg(uint32_t seed) : m_state(seed) {}
    float next()
    {
        // Returns the top 24 bits of the new state divided by 2^24, a float in [0, 1).
        m_state = m_state * 1664525u + 1013904223u;
        return (m_state >> 8) / float(1u << 24);
    }

private:
    uint32_t m_state;
};

float groundHeight(float x, float y)
{
    // Dune ridges running across the view, widening towards the viewer.
    float depth = (y - HORIZON) / (PICTURE_HEIGHT - HORIZON);
    // Depth runs from 0 at the horizon to 1 at the bottom row, so the x divisor grows from 12 to
    // 52 and ridges widen towards the viewer.
    float u = x / (12.0f + depth * 40.0f);
    return std::sin(u + 1.7f * std::sin(y * 0.21f)) * 0.6f + std::sin(u * 2.3f + y * 0.05f) * 0.25f;
}

void paintSky(Canvas& canvas)
{
    // Includes row int(HORIZON), so the sky meets the ground loop, which starts one row later,
    // with no gap.
    for (int y = 0; y < int(HORIZON) + 1; ++y)
    {
        float t = y / HORIZON;
        for (int x = 0; x < PICTURE_WIDTH; ++x)
        {
            float level = 18.0f + std::pow(t, 1.7f) * 168.0f;
            // Stretching dy by 1.6 flattens the sun's glow so that it is wider than it is tall.
            float dx = x - SUN_X, dy = (y - SUN_Y) * 1.6f;
            float distance = std::sqrt(dx * dx + dy * dy);
            // Adds a tight bright falloff and a wide faint one; inside SUN_RADIUS the disc is then
            // held at 250 or more.
            level += 70.0f * std::exp(-distance / 26.0f) + 25.0f * std::exp(-distance / 90.0f);
            if (distance < SUN_RADIUS)
                level = std::max(level, 250.0f);
            canvas.at(x, y) = level;
        }
    }
    // A fixed seed, so every run places the same 90 stars.
    Lcg random(0x5eed1234u);
    for (int i = 0; i < 90; ++i)
    {
        int x = int(random.next() * PICTURE_WIDTH);
        // Raising the random value to the power 1.6 crowds stars towards the top, and the 0.7
        // factor keeps them in the upper 70% of the sky.
        int y = int(std::pow(random.next(), 1.6f) * HORIZON * 0.7f);
        float brightness = 150.0f + random.next() * 100.0f;
        // A star lands only where the sky is still darker than 70, so none appear in the sun's
        // glow or near the bright horizon.
        if (canvas.inside(x, y) && canvas.at(x, y) < 70.0f)
            canvas.at(x, y) = std::max(canvas.at(x, y), brightness);
    }
}

void paintGround(Canvas& canvas)
{
    for (int y = int(HORIZON) + 1; y < PICTURE_HEIGHT; ++y)
    {
        float depth = (y - HORIZON) / (PICTURE_HEIGHT - HORIZON);
        for (int x = 0; x < PICTURE_WIDTH; ++x)
        {
            // Light from the low sun on the right: slopes facing it are bright.
            float slope = groundHeight(x + 1.0f, y) - groundHeight(x - 1.0f, y);
            // The base level falls from 120 at the horizon to 45 at the bottom row. The central
            // difference of the ridge height is positive where the dune rises to the right, and
            // that brightens the pixel.
            float level = 120.0f - depth * 75.0f + slope * 55.0f;
            // The sun's reflection on the sand near the horizon.
            float dx = (x - SUN_X) / 60.0f;
            // The reflection is centred on the sun's column, about 60 pixels wide, and fades out
            // towards the viewer through (1 - depth).
            level += 40.0f * std::exp(-dx * dx) * (1.0f - depth);
            canvas.at(x, y) = level;
        }
    }
}

// A stepped pyramid: the sunward (right) faces lit, the rest in shadow,
// each step's top edge catching the light. Haze lifts far shapes towards the sky.
void paintPyramid(Canvas& canvas, float centre, float base, float width, float height, int steps, float haze)
{
    // Steps are drawn bottom up, each stepHeight tall, with the half-width shrinking linearly by
    // width / (2 * steps) per step.
    float stepHeight = height / steps;
    for (int s = 0; s < steps; ++s)
    {
        float bottom = base - s * stepHeight;
        float top = bottom - stepHeight;
        float half = width * 0.5f * (1.0f - float(s) / steps);
        for (int y = int(std::ceil(top)); y < int(std::ceil(bottom)); ++y)
        {
            for (int x = int(std::floor(centre - half)); x <= int(std::ceil(centre + half)); ++x)
            {
                if (!canvas.inside(x, y))
                    continue;
                bool lit = x > centre;
                // On the lit side the level rises from 78 at the centre line to 108 at the step's
                // edge, while the shadow side is a flat 22. Rows within 1.2 of the step's top get
                // an extra edge highlight.
                float level = lit ? 78.0f + 30.0f * (x - centre) / half : 22.0f;
                if (y - top < 1.2f)
                    level += lit ? 36.0f : 10.0f;
                // haze 0 keeps the pyramid's own level, and haze 1 moves it halfway to what lay
                // beneath. For example, a level of 22 over sky at 120 with haze 0.8 gives 22 + 0.8
                // * 98 * 0.5 = 61.2.
                canvas.at(x, y) = level + haze * (canvas.at(x, y) - level) * 0.5f;
            }
        }
    }
    // The shrine on the top platform.
    float shrineHalf = width * 0.06f;
    // The shrine is a block one step high above the top step, with a half-width of width * 0.06,
    // drawn without haze.
    for (int y = int(base - height - stepHeight); y < int(base - height); ++y)
        for (int x = int(centre - shrineHalf); x <= int(centre + shrineHalf); ++x)
            if (canvas.inside(x, y))
                canvas.at(x, y) = x > centre ? 96.0f : 26.0f;
}

void paintVignette(Canvas& canvas)
{
    for (int y = 0; y < PICTURE_HEIGHT; ++y)
    {
        for (int x = 0; x < PICTURE_WIDTH; ++x)
        {
            float u = (x - PICTURE_WIDTH * 0.5f) / (PICTURE_WIDTH * 0.5f);
            float v = (y - PICTURE_HEIGHT * 0.5f) / (PICTURE_HEIGHT * 0.5f);
            // fade is 1 at the centre and drops to 0.65 where u² + v² reaches 2, which is the
            // corners.
            float fade = 1.0f - 0.35f * std::pow(std::min(1.0f, (u * u + v * v) * 0.5f), 1.5f);
            canvas.at(x, y) *= fade;
        }
    }
}
}

IndexedImage paintDialogPicture(const std::vector<unsigned char>& gradient)
{
    Canvas canvas;
    paintSky(canvas);
    paintGround(canvas);
    // The far, hazed pyramids go first, so the nearest one, with haze 0, is drawn over them.
    paintPyramid(canvas, 34.0f, 96.0f, 52.0f, 21.0f, 5, 0.8f);
    paintPyramid(canvas, 212.0f, 99.0f, 62.0f, 27.0f, 5, 0.5f);
    paintPyramid(canvas, 100.0f, 108.0f, 124.0f, 60.0f, 7, 0.0f);
    paintVignette(canvas);

    IndexedImage image;
    image.width = PICTURE_WIDTH;
    image.height = PICTURE_HEIGHT;
    image.indices = canvas.dither();
    image.palette = gradient;
    // Resizing pads the palette with zeros, or cuts it, to exactly 256 RGB entries.
    image.palette.resize(256 * 3, 0);
    return image;
}
