#include "pngwriter.h"

#include <png.h>

#include <cstdio>
#include <cstring>

bool writeColorPng(const std::string& path, const ColorImage& image)
{
    static const png_uint_32 FORMATS[] = {PNG_FORMAT_GRAY, PNG_FORMAT_GA, PNG_FORMAT_RGB, PNG_FORMAT_RGBA};
    if (image.width <= 0 || image.height <= 0 || image.channels < 1 || image.channels > 4 ||
        image.pixels.size() != size_t(image.width) * image.height * image.channels)
    {
        std::fprintf(stderr, "cannot write %s: malformed picture\n", path.c_str());
        return false;
    }
    png_image png;
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = FORMATS[image.channels - 1];
    if (!png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), 0, nullptr))
    {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), png.message);
        return false;
    }
    return true;
}
