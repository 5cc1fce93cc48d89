#include "sentinellayout.h"

#include <algorithm>
#include <cmath>

namespace sentinellayout
{
float sentinelRadius(float x)
{
    if (x <= SENTINEL_NOSE_X || x >= SENTINEL_TAIL_X)
        return 0.0f;
    // A rounded head, a pinched neck, a swollen body tapering to the tail.
    float head = 0.62f * std::sqrt(std::max(0.0f, 1.0f - std::pow((x + 1.55f) / 0.65f, 2.0f)));
    float body = 0.95f * std::sqrt(std::max(0.0f, 1.0f - std::pow((x - 0.1f) / 1.8f, 2.0f)));
    float r = std::max(head, body);
    // Armour rings on the body.
    if (x > -0.9f && x < 1.6f)
        r += 0.035f * std::pow(std::fabs(std::sin((x + 0.9f) * 3.14159265f / 0.42f)), 6.0f);
    return r;
}

V3 sentinelPosition(float beat)
{
    float t = std::min(std::max(beat - PART_START, 0.0f), PART_STOP - PART_START);
    // Down the tunnel, gathering speed over the first bars, then at a steady
    // glide, bobbing gently on the slow beat.
    const float rampBeats = 6.0f;
    float travelled = t < rampBeats ? t * t / (2.0f * rampBeats) : t - rampBeats * 0.5f;
    float x = 6.0f - 0.66f * travelled;
    float y = 0.15f + 0.3f * std::sin(t * 0.3927f);
    float z = 0.25f * std::sin(t * 0.19f + 0.7f);
    return V3(x, y, z);
}
}
