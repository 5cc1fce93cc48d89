/*
 * Builds mipmap levels on the processor with fixed-point bilinear filtering. taps precomputes, for
 * every destination column and every destination row, the two clamped source indices and a weight
 * out of 256. downsample uses these to blend within two source rows and then between them.
 * buildChain feeds each level it produces back in as the source of the next, stopping once the
 * level is 1x1.
 */
#include "rend/mipmaplevels.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace
{
// Source texels and weights (of 256) of one destination column or row.
struct Tap
{
    int first;
    int second;
    int weight;
};

// Between a and b by weight / 256, rounded half up as the driver's filter
// rounds: the mean of two samples is (a + b + 1) / 2.
int lerp(int a, int b, int weight)
{
    // Adding 128 gives round half up. With a=10, b=11 and weight 128: 128 + 128 = 256, so the
    // result is 11. With a=20, b=10 and weight 64: -640 + 128 = -512, which floors to -2, so the
    // result is 18 (the exact value is 17.5).
    int delta = (b - a) * weight + 128;
    // An arithmetic shift: floor division also for a negative delta.
    return a + (delta >= 0 ? delta >> 8 : -((-delta + 255) >> 8));
}

std::vector<Tap> taps(int sourceSize, int size)
{
    std::vector<Tap> result(static_cast<size_t>(size));
    for (int i = 0; i < size; ++i)
    {
        // The destination texel's centre in source texels, from the first centre.
        double position = (i + 0.5) * static_cast<double>(sourceSize) / size - 0.5;
        // Clamped to the first and last source centres so that first never indexes outside the
        // row.
        position = std::max(0.0, std::min(position, static_cast<double>(sourceSize - 1)));
        int first = static_cast<int>(position);
        // The fractional part becomes weights out of 256, rounded to the nearest: 0.75 gives 192
        // and 0.25 gives 64.
        int weight = static_cast<int>((position - first) * 256.0 + 0.5);
        // On the last centre both taps read the same texel, and the weight there is 0.
        int second = std::min(first + 1, sourceSize - 1);
        result[static_cast<size_t>(i)] = Tap{first, second, weight};
    }
    return result;
}
}

namespace MipmapLevels
{
void downsample(const unsigned char* pixels, int width, int height, int channels, std::vector<unsigned char>& level,
                int& levelWidth, int& levelHeight)
{
    // Sizes halve with the remainder dropped, and never go below 1: a 5x1 image becomes 2x1.
    levelWidth = std::max(1, width / 2);
    levelHeight = std::max(1, height / 2);
    // Sized before writing, because out walks the buffer as tightly packed rows, texel after
    // texel, channel after channel.
    level.resize(static_cast<size_t>(levelWidth) * levelHeight * channels);
    std::vector<Tap> columns = taps(width, levelWidth);
    std::vector<Tap> rows = taps(height, levelHeight);
    // Source rows are assumed to be tightly packed, with no padding between them.
    size_t stride = static_cast<size_t>(width) * channels;
    unsigned char* out = level.data();
    for (const Tap& row : rows)
    {
        const unsigned char* top = pixels + row.first * stride;
        const unsigned char* bottom = pixels + row.second * stride;
        int rowWeight = row.weight;
        for (const Tap& column : columns)
        {
            int columnWeight = column.weight;
            size_t left = static_cast<size_t>(column.first) * channels;
            size_t right = static_cast<size_t>(column.second) * channels;
            for (int c = 0; c < channels; ++c)
            {
                // Both source rows are blended across first. The vertical blend then rounds those
                // two results, which is the order the header describes.
                int upper = lerp(top[left + c], top[right + c], columnWeight);
                int lower = lerp(bottom[left + c], bottom[right + c], columnWeight);
                *out++ = static_cast<unsigned char>(lerp(upper, lower, rowWeight));
            }
        }
    }
}

// Halves the sizes the same way downsample does: 8x2 gives 4x1, then 2x1, then 1x1, so the count
// is 3. A 1x1 image gives 0.
int countBelow(int width, int height)
{
    int count = 0;
    while (width > 1 || height > 1)
    {
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
        ++count;
    }
    return count;
}
}

void MipmapLevels::buildChain(const unsigned char* pixels, int width, int height, int channels,
                              std::vector<Level>& levels)
{
    levels.clear();
    // countBelow halves exactly as the loop below does, so the reservation equals the number of
    // levels and the vector does not reallocate while it fills.
    levels.reserve(static_cast<size_t>(countBelow(width, height)));
    // The first level reads the caller's pixels; each later level reads the texels of the level
    // just stored.
    const unsigned char* source = pixels;
    while (width > 1 || height > 1)
    {
        Level level{0, 0, {}};
        downsample(source, width, height, channels, level.texels, level.width, level.height);
        levels.push_back(std::move(level));
        // source is taken only after push_back, so it points at the texels now held in the vector.
        source = levels.back().texels.data();
        width = levels.back().width;
        height = levels.back().height;
    }
}
