// The PNG and JPEG decoders, reading a file as the image loaders do.
#include "../fuzzentries.h"

#include "io/jpegdecoder.h"
#include "io/pngdecoder.h"

#include <sstream>

bool fuzzPng(const uint8_t* data, size_t size)
{
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
    PNGSource source;
    source.stream = &stream;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0, channels = 0;
    PixelFormat format = PF_UNKNOWN;
    // Premultiplied when the file's length is odd, so both paths are reached.
    if (!decodePNG(source, size % 2 == 1, pixels, width, height, channels, format))
        return false;
    delete[] pixels;
    return true;
}

bool fuzzJpeg(const uint8_t* data, size_t size)
{
    std::string path = writeFuzzFile("image.jpg", data, size);
    unsigned char* pixels = nullptr;
    int width = 0, height = 0, channels = 0;
    PixelFormat format = PF_UNKNOWN;
    if (!decodeJPEG(path, pixels, width, height, channels, format))
        return false;
    delete[] pixels;
    return true;
}
