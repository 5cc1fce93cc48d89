/*
 * Writes 8-bit pictures as PNG files through libpng's simplified png_image API. writeColorPng and
 * writeIndexedPng each check their picture's sizes and pick a format. The shared writePng reports
 * a malformed picture or a libpng failure on stderr and returns false.
 */
#include "pngwriter.h"

#include <png.h>

#include <cstdio>
#include <cstring>

namespace
{
// Writes rows of the given libpng format; colormap is null for direct colour.
bool writePng(const std::string& path, bool wellFormed, int width, int height, png_uint_32 format,
              const void* pixels, const void* colormap, int colormapEntries)
{
    if (!wellFormed)
    {
        std::fprintf(stderr, "cannot write %s: malformed picture\n", path.c_str());
        return false;
    }
    png_image png;
    // The simplified API expects a zeroed struct carrying PNG_IMAGE_VERSION before a write.
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    png.width = width;
    png.height = height;
    png.format = format;
    png.colormap_entries = colormapEntries;
    // A row stride of 0 lets libpng take tightly packed rows of width times the pixel size.
    if (!png_image_write_to_file(&png, path.c_str(), 0, pixels, 0, colormap))
    {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), png.message);
        return false;
    }
    return true;
}
}

bool writeColorPng(const std::string& path, const ColorImage& image)
{
    static const png_uint_32 FORMATS[] = {PNG_FORMAT_GRAY, PNG_FORMAT_GA, PNG_FORMAT_RGB, PNG_FORMAT_RGBA};
    bool wellFormed = image.width > 0 && image.height > 0 && image.channels >= 1 && image.channels <= 4 &&
                      image.pixels.size() == size_t(image.width) * image.height * image.channels;
    // The channel count picks the format, 3 giving FORMATS[2], RGB; a 640 x 480 RGB picture must
    // then hold 921600 bytes. A malformed picture passes 0, which writePng never uses since it
    // stops first.
    return writePng(path, wellFormed, image.width, image.height, wellFormed ? FORMATS[image.channels - 1] : 0,
                    image.pixels.data(), nullptr, 0);
}

bool writeIndexedPng(const std::string& path, const IndexedImage& image)
{
    bool wellFormed = image.width > 0 && image.height > 0 &&
                      image.indices.size() == size_t(image.width) * image.height && image.palette.size() == 256 * 3;
    return writePng(path, wellFormed, image.width, image.height, PNG_FORMAT_RGB_COLORMAP, image.indices.data(),
                    image.palette.data(), 256);
}
