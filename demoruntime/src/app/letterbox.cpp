/*
 * Fits a target aspect inside a window, falling back to the whole window for unusable sizes or
 * aspects.
 */
#include "letterbox.h"

#include <cmath>

void computeLetterboxViewport(ViewportRect& out, int width, int height, float aspectWidth, float aspectHeight)
{
    out.x = 0;
    out.y = 0;
    out.width = width;
    out.height = height;
    if (width <= 0 || height <= 0 || !(aspectWidth > 0.0f) || !(aspectHeight > 0.0f))
        return;

    // r: the window's aspect relative to the target's; above 1 the window is wider.
    float r = (static_cast<float>(width) / static_cast<float>(height)) / (aspectWidth / aspectHeight);
    float sx = 1.0f;
    float sy = r;
    if (r > 1.0f)
    {
        sx = 1.0f / r;
        sy = 1.0f;
    }
    // Rounds to the nearest pixel: a 1280 x 720 window at 4:3 gives r 1.333 and sx 0.75, so a 960
    // x 720 viewport at x 160.
    out.width = static_cast<int>(std::floor(width * sx + 0.5f));
    out.height = static_cast<int>(std::floor(height * sy + 0.5f));
    out.x = (width - out.width) / 2;
    out.y = (height - out.height) / 2;
}
