/*
 * Builds 256-entry RGB palettes from colour stops sorted by position, easing smoothly between
 * neighbouring stops, and defines the intro's dusk gradient as one such stop list.
 */
#include "gradient.h"

#include <algorithm>
#include <cmath>

namespace
{
float smooth(float t)
{
    // Maps 0 to 0, 0.5 to 0.5 and 1 to 1 with zero slope at both ends, so colours ease into and
    // out of each stop.
    return t * t * (3.0f - 2.0f * t);
}

unsigned char toByte(float value)
{
    return static_cast<unsigned char>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}
}

std::vector<unsigned char> buildGradient(const std::vector<GradientStop>& stops)
{
    std::vector<unsigned char> bytes(256 * 3, 0);
    // An empty stop list gives an all-black palette.
    if (stops.empty())
        return bytes;
    for (int i = 0; i < 256; ++i)
    {
        float x = i / 255.0f;
        // Entries before the first stop take its colour unchanged, and entries at or past the last
        // stop take the last stop's colour.
        GradientStop colour = stops.front();
        if (x >= stops.back().position)
            colour = stops.back();
        else
        {
            for (size_t s = 1; s < stops.size(); ++s)
            {
                const GradientStop& a = stops[s - 1];
                const GradientStop& b = stops[s];
                // The first segment whose closed range holds x is used, and a zero-length span
                // gives b's colour. For example, entry 128 (x ≈ 0.502) falls between the intro
                // stops at 0.34 and 0.52, so t = smooth(0.9) ≈ 0.972.
                if (x < a.position || x > b.position)
                    continue;
                float span = b.position - a.position;
                float t = span > 0.0f ? smooth((x - a.position) / span) : 1.0f;
                colour.red = a.red + (b.red - a.red) * t;
                colour.green = a.green + (b.green - a.green) * t;
                colour.blue = a.blue + (b.blue - a.blue) * t;
                break;
            }
        }
        bytes[i * 3 + 0] = toByte(colour.red);
        bytes[i * 3 + 1] = toByte(colour.green);
        bytes[i * 3 + 2] = toByte(colour.blue);
    }
    return bytes;
}

std::vector<unsigned char> buildIntroGradient()
{
    const std::vector<GradientStop> stops = {
        {0.00f, 0.020f, 0.016f, 0.050f}, // night
        {0.16f, 0.095f, 0.065f, 0.190f}, // indigo shadow
        {0.34f, 0.300f, 0.140f, 0.210f}, // dusk mauve
        {0.52f, 0.640f, 0.290f, 0.150f}, // burnt orange
        {0.70f, 0.900f, 0.530f, 0.240f}, // dusk orange
        {0.86f, 0.960f, 0.800f, 0.560f}, // sand
        {1.00f, 1.000f, 0.960f, 0.880f}, // warm white
    };
    return buildGradient(stops);
}
