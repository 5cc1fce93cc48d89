#include "io/jpegloader.h"

#include "io/jpegdecoder.h"
#include "rend/texture.h"

namespace
{
const char PREFIX[] = "JPEG";
}

JPEGLoader::JPEGLoader() : ImageLoader("jpg:jpeg:jif:jfif") {}

JPEGLoader::~JPEGLoader() {}

Reference<Texture> JPEGLoader::loadTexture3D(const void*, int, int)
{
    return Reference<Texture>();
}

Reference<Texture> JPEGLoader::loadTexture3D(std::istream&, int)
{
    return Reference<Texture>();
}

Reference<Texture> JPEGLoader::loadTexture3D(const std::string& file, int sliceHeight)
{
    return createTexture3D(PREFIX, file, sliceHeight);
}

bool JPEGLoader::loadImage(const std::string& file, unsigned char*& pixels, int& width, int& height, int& channels,
                           PixelFormat& format)
{
    return decodeJPEG(file, pixels, width, height, channels, format);
}

Reference<Texture> JPEGLoader::load(const void*, int)
{
    return Reference<Texture>();
}

Reference<Texture> JPEGLoader::load(std::istream&)
{
    return Reference<Texture>();
}

Reference<Texture> JPEGLoader::load(const std::string& file)
{
    unsigned char* pixels = nullptr;
    int width = 0, height = 0, channels = 0;
    PixelFormat format = PF_UNKNOWN;
    if (!loadImage(file, pixels, width, height, channels, format))
        return Reference<Texture>();
    return createTexture(PREFIX, pixels, width, height, channels, format);
}
