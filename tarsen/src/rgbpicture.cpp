#include "rgbpicture.h"

#include <png.h>

#include <cstring>

bool readRgbPicture(const std::string& path, RgbPicture& picture)
{
    picture = RgbPicture();
    png_image png;
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return false;
    png.format = PNG_FORMAT_RGB;
    // Refuse absurd sizes before allocating.
    if (png.width == 0 || png.height == 0 || png.width > 4096 || png.height > 4096)
    {
        png_image_free(&png);
        return false;
    }
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr))
    {
        png_image_free(&png);
        return false;
    }
    picture.width = static_cast<int>(png.width);
    picture.height = static_cast<int>(png.height);
    picture.pixels.swap(pixels);
    return true;
}
