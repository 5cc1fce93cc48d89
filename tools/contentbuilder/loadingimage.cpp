/*
 * Paints a 1280 by 720 dusk picture pixel by pixel and saves it as loading/loading.jpg. Rows above
 * the horizon get a sky gradient, hashed stars, fbm cloud bands, a sun with its glow and any
 * pyramid whose stepped outline covers them; rows below get sine-and-noise dunes with a sun
 * reflection. The title, its blurred glow and the loading line are painted once as coverage masks
 * before the loop and blended over every pixel, then a vignette darkens the edges.
 */
#include "loadingimage.h"

#include "blocklettering.h"
#include "jpegwriter.h"
#include "paintmath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

using namespace paint;

// A dusk desert of stepped pyramids under the first stars, with the title.
namespace
{
const int WIDTH = 1280;
const int HEIGHT = 720;
// 0.63 of 720 is row 453.6, so rows 0 to 453 are sky and the rest ground.
const float HORIZON = 0.63f; // from the top

// Bilinear value noise: hashUnit gives the four lattice corners round (x, y), blended with
// smoothstep weights t²(3−2t), so the result is continuous across cells and never leaves the range
// of its corners.
float valueNoise(float x, float y, int salt)
{
    int ix = static_cast<int>(std::floor(x));
    int iy = static_cast<int>(std::floor(y));
    float fx = x - ix, fy = y - iy;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    float a = hashUnit(ix, iy, salt), b = hashUnit(ix + 1, iy, salt);
    float c = hashUnit(ix, iy + 1, salt), d = hashUnit(ix + 1, iy + 1, salt);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Five octaves, each at 2.03 times the previous frequency, half its amplitude and its own salt;
// the weights add to 0.96875.
float fbm(float x, float y, int salt)
{
    float sum = 0.0f, amplitude = 0.5f;
    for (int i = 0; i < 5; ++i)
    {
        sum += amplitude * valueNoise(x, y, salt + i);
        x *= 2.03f;
        y *= 2.03f;
        amplitude *= 0.5f;
    }
    return sum;
}

struct Pyramid
{
    float centre; // x, 0..1
    float base;   // half width, in pixels
    float height; // pixels
    int steps;
    float depth;  // 0 near .. 1 far (haze)
};

// Height of a stepped pyramid's outline above the horizon at column x; < 0 outside.
float pyramidTop(const Pyramid& p, float x, int& step)
{
    // The distance from the centre column picks the step: for the first pyramid (base 330, 9
    // steps) a step is about 36.7 pixels wide, so a column 100 pixels out is step 6 and stands 7 ×
    // 260 / 9 ≈ 202 pixels high.
    float d = std::fabs(x - p.centre * WIDTH);
    if (d > p.base)
        return -1.0f;
    float stepWidth = p.base / p.steps;
    step = static_cast<int>((p.base - d) / stepWidth);
    float stepHeight = p.height / p.steps;
    if (step >= p.steps - 1)
        return p.height; // flat top with a small temple
    return (step + 1) * stepHeight;
}
}

bool buildLoadingImage(const std::string& dataDirectory)
{
    const Colour zenith = {0.035f, 0.03f, 0.09f};
    const Colour dusk = {0.25f, 0.11f, 0.2f};
    const Colour horizon = {0.95f, 0.48f, 0.2f};
    const Colour sunColour = {1.0f, 0.78f, 0.45f};
    const Colour stone = {0.09f, 0.05f, 0.05f};
    const Colour stoneLit = {0.42f, 0.2f, 0.1f};
    const Colour sandDark = {0.12f, 0.07f, 0.05f};
    const Colour sand = {0.5f, 0.3f, 0.15f};

    // Listed near to far; the loop below draws from the last to the first, so nearer ones
    // overwrite farther ones.
    const Pyramid pyramids[] = {
        {0.2f, 330.0f, 260.0f, 9, 0.15f},
        {0.62f, 220.0f, 170.0f, 7, 0.45f},
        {0.84f, 150.0f, 110.0f, 6, 0.7f},
        {0.44f, 110.0f, 75.0f, 5, 0.85f},
    };
    const float sunX = 0.55f * WIDTH, sunY = (HORIZON - 0.05f) * HEIGHT, sunRadius = 70.0f;
    const float horizonY = HORIZON * HEIGHT;

    std::vector<float> title = paintBlockText("TARSEN", 14, WIDTH / 2, static_cast<int>(0.2f * HEIGHT), 2, WIDTH, HEIGHT);
    std::vector<float> titleGlow = blurCoverage(title, 9, WIDTH, HEIGHT);
    std::vector<float> loading =
        paintBlockText("LOADING", 3, WIDTH / 2, static_cast<int>(0.92f * HEIGHT), 2, WIDTH, HEIGHT);

    std::vector<unsigned char> rgb(WIDTH * HEIGHT * 3);
    for (int y = 0; y < HEIGHT; ++y)
    {
        for (int x = 0; x < WIDTH; ++x)
        {
            float fy = static_cast<float>(y) / HEIGHT;
            float fx = static_cast<float>(x) / WIDTH;
            Colour c;
            if (y < horizonY)
            {
                // Sky, stars, sun and its glow.
                float h = fy / HORIZON;
                // h runs from 0 at the top to 1 at the horizon; the top 60% blends zenith to dusk,
                // the rest dusk to the horizon colour.
                c = h < 0.6f ? mix(zenith, dusk, smoothstep(0.0f, 0.6f, h)) : mix(dusk, horizon, smoothstep(0.6f, 1.0f, h));
                float star = hashUnit(x, y, 7);
                if (star > 0.9985f)
                {
                    float s = (star - 0.9985f) / 0.0015f * (1.0f - smoothstep(0.2f, 0.75f, h));
                    c = mix(c, {0.9f, 0.9f, 1.0f}, s);
                }
                float clouds = fbm(fx * 6.0f, fy * 30.0f, 11);
                float band = smoothstep(0.55f, 0.95f, h) * smoothstep(0.5f, 0.75f, clouds);
                c = mix(c, {0.6f, 0.25f, 0.2f}, 0.5f * band);
                float d = std::hypot(x - sunX, y - sunY);
                // The glow is 0.55·exp(−d/180): 0.55 at the centre, about 0.2 at 180 pixels.
                c = mix(c, sunColour, 0.55f * std::exp(-d / 180.0f));
                if (d < sunRadius)
                    c = mix(c, sunColour, smoothstep(sunRadius, sunRadius - 2.0f, d));

                // Pyramids, far ones first, hazed toward the horizon colour.
                for (int i = 3; i >= 0; --i)
                {
                    const Pyramid& p = pyramids[i];
                    int step = 0;
                    float top = pyramidTop(p, static_cast<float>(x), step);
                    // above is the row's height over the horizon; a pixel is pyramid only when the
                    // column lies within the base and the row is no higher than the outline.
                    float above = horizonY - y;
                    if (top < 0.0f || above > top)
                        continue;
                    // Faces toward the sun catch a rim of light; step edges are lighter.
                    float side = static_cast<float>(x) < p.centre * WIDTH ? 0.0f : 1.0f;
                    bool sunSide = (p.centre * WIDTH < sunX) ? side > 0.5f : side < 0.5f;
                    float edge = top - above < 3.0f ? 1.0f : 0.0f;
                    // Rows within 3 pixels of the outline are step edges: on the sun side an edge
                    // gets 0.35 + 0.4 = 0.75 before the grain, in shade 0.08 + 0.12 = 0.2.
                    float lit = (sunSide ? 0.35f : 0.08f) + 0.4f * edge * (sunSide ? 1.0f : 0.3f);
                    lit *= 0.8f + 0.4f * fbm(x * 0.05f, y * 0.05f, 23 + i);
                    Colour s = mix(stone, stoneLit, clamp01(lit));
                    // The pixel is replaced, not blended; depth × 0.85 pulls it toward the haze,
                    // so the farthest (depth 0.85) ends about 72% haze.
                    c = mix(s, mix(dusk, horizon, 0.6f), p.depth * 0.85f);
                }
            }
            else
            {
                // Dunes in the last light.
                float g = (y - horizonY) / (HEIGHT - horizonY);
                float ridge = std::sin(fx * 14.0f + 3.0f * fbm(fx * 3.0f, g * 4.0f, 31) + g * 9.0f);
                float light = 0.35f + 0.25f * ridge * (1.0f - g) + 0.25f * fbm(fx * 40.0f, g * 25.0f, 41);
                c = mix(sandDark, sand, clamp01(light * (1.0f - 0.7f * g)));
                // The horizon tint is half strength at g = 0 and almost gone by the bottom row
                // (0.5·e⁻⁸).
                c = mix(c, horizon, 0.5f * std::exp(-g * 8.0f));
                float reflect = std::exp(-std::fabs(x - sunX) / 200.0f) * std::exp(-g * 6.0f);
                c = mix(c, sunColour, 0.25f * reflect);
            }

            // Title with a warm glow, and the small line at the bottom.
            int i = y * WIDTH + x;
            c = mix(c, {1.0f, 0.55f, 0.2f}, clamp01(titleGlow[i] * 1.3f) * 0.6f);
            c = mix(c, {1.0f, 0.92f, 0.8f}, title[i]);
            c = mix(c, {0.9f, 0.8f, 0.7f}, loading[i] * 0.85f);

            // Vignette.
            float vx = fx - 0.5f, vy = fy - 0.5f;
            // vx² + vy² is 0 at the centre, 0.25 at the middle of each edge and 0.5 at the
            // corners, so darkening starts at the edge middles and leaves the corners at 1 − 0.55
            // × 0.5 = 0.725.
            float vignette = 1.0f - 0.55f * smoothstep(0.25f, 0.75f, vx * vx + vy * vy);
            unsigned char* out = &rgb[i * 3];
            out[0] = static_cast<unsigned char>(clamp01(c.r * vignette) * 255.0f + 0.5f);
            out[1] = static_cast<unsigned char>(clamp01(c.g * vignette) * 255.0f + 0.5f);
            out[2] = static_cast<unsigned char>(clamp01(c.b * vignette) * 255.0f + 0.5f);
        }
    }

    std::error_code error;
    std::filesystem::create_directories(dataDirectory + "/loading", error);
    std::string path = dataDirectory + "/loading/loading.jpg";
    if (!writeJPEG(path, rgb.data(), WIDTH, HEIGHT, 92))
        return false;
    std::printf("contentbuilder: %s\n", path.c_str());
    return true;
}
