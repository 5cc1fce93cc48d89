#include "rgbpicture.h"

#include "io/pngloader.h"

#include <cstring>

namespace
{
// The dialog's picture is small; anything larger is not ours.
const int RGBPICTURE_MAX_SIZE = 4096;
}

bool readRgbPicture(const std::string& path, RgbPicture& picture)
{
    picture = RgbPicture();
    PNGLoader loader;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0, channels = 0;
    PixelFormat format;
    if (!loader.loadImage(path, pixels, width, height, channels, format))
        return false;
    if (width <= 0 || height <= 0 || width > RGBPICTURE_MAX_SIZE || height > RGBPICTURE_MAX_SIZE || channels < 1 ||
        channels > 4)
    {
        delete[] pixels;
        return false;
    }
    // The loader gives the bottom row first; the picture keeps the top row first.
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
    {
        const unsigned char* source = pixels + static_cast<size_t>(height - 1 - y) * width * channels;
        unsigned char* target = picture.pixels.data() + static_cast<size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x, source += channels, target += 3)
        {
            if (channels < 3)
            {
                // Grey (with or without alpha) spreads over the three colours.
                target[0] = target[1] = target[2] = source[0];
            }
            else
            {
                std::memcpy(target, source, 3);
            }
        }
    }
    delete[] pixels;
    return true;
}
