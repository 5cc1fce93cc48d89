// The PNG and JPEG decoders, reading a file as the image loaders do.
#include "../fuzzentries.h"

#include "io/jpegdecoder.h"
#include "io/pngdecoder.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace
{
bool decode(PNGSource& source, bool premultiply, int& width, int& height)
{
    unsigned char* pixels = nullptr;
    int channels = 0;
    PixelFormat format = PF_UNKNOWN;
    if (!decodePNG(source, premultiply, pixels, width, height, channels, format))
        return false;
    delete[] pixels;
    return true;
}
}

bool fuzzPng(const uint8_t* data, size_t size)
{
    // Premultiplied when the file's length is odd, so both paths are reached.
    const bool premultiply = size % 2 == 1;
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
    PNGSource fromStream;
    fromStream.stream = &stream;
    int width = 0, height = 0;
    bool streamRead = decode(fromStream, premultiply, width, height);

    // The same bytes from memory (the loader's other source) must give the same picture size.
    PNGSource fromMemory;
    fromMemory.data = data;
    fromMemory.size = size;
    int memoryWidth = 0, memoryHeight = 0;
    bool memoryRead = decode(fromMemory, premultiply, memoryWidth, memoryHeight);
    if (memoryRead != streamRead || (streamRead && (width != memoryWidth || height != memoryHeight)))
    {
        std::fprintf(stderr, "PNG from a stream and from memory differ\n");
        std::abort();
    }
    return streamRead;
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
