#include "thegunlayout.h"

#include <cmath>

namespace thegunlayout
{
V3 statueBase(int i)
{
    // Two rows across the axis, three deep; the nearer ones a little apart.
    static const float X[3] = {-43.5f, -50.0f, -56.5f};
    float side = (i % 2 == 0) ? 1.0f : -1.0f;
    return V3(CENTRE_X + (X[i / 2] - CENTRE_X), FLOOR_Y, side * 5.2f);
}

int statueLayer(int i)
{
    return i + 1;
}

V3 sentinelPosition(float beat)
{
    // From above the first pair towards the far pair, bobbing and swaying.
    float f = (beat - 356.0f) / (440.0f - 356.0f);
    float x = -45.0f - 9.0f * f;
    float y = 0.4f + 0.45f * std::sin(beat * 0.39f);
    float z = 0.9f * std::sin(beat * 0.17f + 0.6f);
    return V3(x, y, z);
}
}
