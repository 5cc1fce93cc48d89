#pragma once

// A viewport rectangle in pixels.
struct ViewportRect
{
    int x;
    int y;
    int width;
    int height;
};

// The largest viewport of aspect aspectWidth : aspectHeight centred in a
// window of width x height pixels (bars above and below, or left and right).
// Without a usable aspect or size the whole window is the viewport.
void computeLetterboxViewport(ViewportRect& out, int width, int height, float aspectWidth, float aspectHeight);
