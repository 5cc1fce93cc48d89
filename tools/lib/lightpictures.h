#pragma once

#include "pngwriter.h"

// Pictures the light programs sample.

// "pointlight": a round white glow, brightest in the middle and black at the
// rim, size x size RGB. Light sprites draw it; projective lights without a
// picture of their own project it.
ColorImage paintLightSprite(int size);

// Direction (not normalised) of a pixel's centre of cube face 0..5 (+X, -X,
// +Y, -Y, +Z, -Z) for column x and row y counted from the top of the face
// file. Face files are stored top row first and uploaded bottom row first, so
// the face's top row is the last row OpenGL gets.
void cubeFaceDirection(int face, int x, int y, int size, float direction[3]);

// One face of "cubemaps/viruslight": glowing amber and red cells with dark
// walls and bright cores, laid out on the sphere of directions so the six
// faces meet without seams. size x size RGB.
ColorImage paintVirusLightFace(int face, int size);
