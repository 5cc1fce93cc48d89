#include "thegunlayout.h"

#include <cmath>

namespace thegunlayout
{
V3 statueBase(int i)
{
    // Mid-bay between the ribs, against the walls, one on each side.
    static const float X[3] = {-38.0f, -46.0f, -54.0f};
    float side = (i % 2 == 0) ? 1.0f : -1.0f;
    return V3(X[i / 2], FLOOR_Y, side * 3.7f);
}

int statueLayer(int i)
{
    return i + 1;
}

V3 sentinelPosition(float beat)
{
    float f = (beat - 356.0f) / (440.0f - 356.0f);
    float x = -37.0f - 13.0f * f;
    float y = 2.6f + 0.25f * std::sin(beat * 0.39f);
    float z = 0.3f * std::sin(beat * 0.17f + 0.6f);
    return V3(x, y, z);
}
}
