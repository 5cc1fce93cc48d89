#pragma once

#include <vector>

// The demo's lettering: capitals of 5 x 7 blocks, drawn as square blocks of
// `scale` pixels, with a soft glow made by blurring the coverage. The loading
// screen and the title cards share it, so all the demo's texts look alike.

// The glyph of a capital letter, '-', '.', '!' or '\'' as 35 characters '0'/'1'
// (7 rows of 5, top row first); null for other characters (a space is blank).
const char* getBlockGlyph(char c);

// Where a line of text falls: the left edge and top of its first letter,
// the block size and the distance from one letter to the next.
struct BlockTextLayout
{
    int x0;
    int y0;
    int scale;
    int advance;
};

// The line centred at (cx, cy), with `spacing` blank blocks between letters.
BlockTextLayout layoutBlockText(const char* text, int scale, int cx, int cy, int spacing);

// Coverage (0 or 1) of the line, width x height values, top row first.
std::vector<float> paintBlockText(const char* text, int scale, int cx, int cy, int spacing, int width, int height);

// A separable box blur run twice (close to a Gaussian), edges clamped.
std::vector<float> blurCoverage(const std::vector<float>& in, int radius, int width, int height);
