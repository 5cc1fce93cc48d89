/*
 * Loads JPEG files into 2D and 3D textures. The texture builders come from ImageLoader, called
 * with the "JPEG" prefix, while loadImage hands the raw decode to decodeJPEG.
 */
#include "io/jpegloader.h"

#include "io/jpegdecoder.h"
#include "rend/texture.h"

namespace
{
const char PREFIX[] = "JPEG";
}

// The accepted extensions, which Loader::canLoad matches against the text after the last dot of a
// file name.
JPEGLoader::JPEGLoader() : ImageLoader("jpg:jpeg:jif:jfif") {}

JPEGLoader::~JPEGLoader() {}

Reference<Texture> JPEGLoader::loadTexture3D(const std::string& file, int sliceHeight)
{
    return createTexture3D(PREFIX, file, sliceHeight);
}

bool JPEGLoader::loadImage(const std::string& file, unsigned char*& pixels, int& width, int& height, int& channels,
                           PixelFormat& format)
{
    return decodeJPEG(file, pixels, width, height, channels, format);
}

Reference<Texture> JPEGLoader::load(const std::string& file)
{
    return createTexture(PREFIX, file);
}

const char* JPEGLoader::getPrefix() const
{
    return PREFIX;
}
