/*
 * Paints the final blit's two lookup pictures, the tone curves and the noise, as ColorImage values
 * ready for the PNG writer. toByte clamps each channel to [0, 1] and rounds it to a byte, so 0.5
 * becomes 128.
 */
#include "postpictures.h"

#include "math/randomgenerator.h"

#include <algorithm>
#include <cmath>

namespace
{
unsigned char toByte(float value)
{
    return static_cast<unsigned char>(std::min(1.0f, std::max(0.0f, value)) * 255.0f + 0.5f);
}

// Smooth contrast around the middle grey, strength 0..1.
float sCurve(float x, float strength)
{
    float smooth = x * x * (3.0f - 2.0f * x);
    // At strength 0.35 an input of 0.25 becomes 0.25 + (0.15625 - 0.25) * 0.35, about 0.217.
    return x + (smooth - x) * strength;
}
}

ColorImage paintToneCurves()
{
    ColorImage image;
    image.width = 256;
    image.height = 4;
    image.channels = 3;
    image.pixels.resize(size_t(image.width) * image.height * 3);
    for (int x = 0; x < image.width; ++x)
    {
        float v = float(x) / 255.0f;
        float shadow = (1.0f - v) * (1.0f - v) * 0.04f;
        float highlight = v * v * 0.04f;
        float curve = sCurve(v, 0.35f);
        // At v = 0 this gives (-0.02, 0, 0.04), bytes (0, 0, 10); at v = 1 it gives (1.04, 1,
        // 0.96), bytes (255, 255, 245).
        const float rgb[3] = {curve + highlight - shadow * 0.5f, curve, curve + shadow - highlight};
        for (int y = 0; y < image.height; ++y)
            for (int c = 0; c < 3; ++c)
                image.pixels[(size_t(y) * image.width + x) * 3 + c] = toByte(rgb[c]);
    }
    return image;
}

ColorImage paintNoise(int size)
{
    ColorImage image;
    image.width = size;
    image.height = size;
    image.channels = 4;
    image.pixels.resize(size_t(size) * size * 4);
    RandomGenerator random(0xDEADBEEFu);
    for (unsigned char& byte : image.pixels)
        byte = toByte(random.nextFloat() * 0.5f + 0.5f);
    return image;
}
