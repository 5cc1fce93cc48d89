#pragma once

#include "pngwriter.h"

// The final blit's tone curves: 256 x 4 RGB, every row the same; the red,
// green and blue channels of column i are the curves' values for input i/255.
// A gentle S-curve that lifts the shadows a little towards blue and warms the
// highlights.
ColorImage paintToneCurves();

// Grain and distortion noise: size x size RGBA, four independent channels of
// evenly spread values from a fixed seed (the same picture on every build).
ColorImage paintNoise(int size);
