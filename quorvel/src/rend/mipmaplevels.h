#pragma once

#include <vector>

// Mipmap levels of an image of 8-bit samples, made on the processor the way
// the driver's mipmap generation makes them: each texel of a level is the
// bilinear sample of the level above at the texel's centre, edges clamped,
// first along rows, then between them, each step rounded half up.
namespace MipmapLevels
{
// The level below `pixels` (tightly packed rows of width x height texels of
// `channels` samples): max(1, width / 2) x max(1, height / 2) texels into `level`.
void downsample(const unsigned char* pixels, int width, int height, int channels, std::vector<unsigned char>& level,
                int& levelWidth, int& levelHeight);

// Levels below level 0, that is until both sides are 1.
int countBelow(int width, int height);

// One level below level 0: its size and tightly packed texels.
struct Level
{
    int width;
    int height;
    std::vector<unsigned char> texels;
};

// Every level below level 0, each made by downsample from the one above, the
// largest first; none for a 1x1 image.
void buildChain(const unsigned char* pixels, int width, int height, int channels, std::vector<Level>& levels);
}
