/*
 * Loads PNG images from files, memory blocks and streams through decodePNG, and every decode uses
 * the loader's current premultiply setting. File loads go through ImageLoader's builders with the
 * "PNG" prefix. Memory and stream loads wrap their input in a PNGSource and hand the decoded
 * pixels to createTexture.
 */
#include "io/pngloader.h"

#include "core/logger.h"
#include "core/regularfile.h"
#include "io/pngdecoder.h"
#include "rend/texture.h"

#include <fstream>

namespace
{
const char PREFIX[] = "PNG";
}

PNGLoader::PNGLoader() : ImageLoader("png:PNG"), m_premultiply(false) {}

PNGLoader::~PNGLoader() {}

Reference<Texture> PNGLoader::loadTexture3D(const std::string& file, int sliceHeight)
{
    return createTexture3D(PREFIX, file, sliceHeight);
}

bool PNGLoader::loadImage(const std::string& file, unsigned char*& pixels, int& width, int& height, int& channels,
                          PixelFormat& format)
{
    std::ifstream stream;
    // The file is opened only when refuseNonRegularFile returns false. Otherwise the stream stays
    // closed and the unable-to-open message is logged.
    if (!refuseNonRegularFile(file))
        stream.open(file, std::ios::in | std::ios::binary);
    if (!stream.is_open())
    {
        Logger::getInstance()->logf("PNG: unable to open %s", file.c_str());
        return false;
    }
    PNGSource source;
    source.stream = &stream;
    if (decodePNG(source, m_premultiply, pixels, width, height, channels, format))
        return true;
    Logger::getInstance()->logf("PNG: unable to read %s", file.c_str());
    return false;
}

Reference<Texture> PNGLoader::loadSource(PNGSource& source)
{
    unsigned char* pixels = nullptr;
    int width = 0, height = 0, channels = 0;
    PixelFormat format = PF_UNKNOWN;
    if (!decodePNG(source, m_premultiply, pixels, width, height, channels, format))
        return Reference<Texture>();
    return createTexture(PREFIX, pixels, width, height, channels, format);
}

Reference<Texture> PNGLoader::load(const void* data, int size)
{
    PNGSource source;
    source.data = static_cast<const unsigned char*>(data);
    // A negative size counts as an empty block, so readData reports a read past the end on the
    // first read.
    source.size = size > 0 ? static_cast<size_t>(size) : 0;
    return loadSource(source);
}

Reference<Texture> PNGLoader::load(std::istream& stream)
{
    PNGSource source;
    source.stream = &stream;
    return loadSource(source);
}

Reference<Texture> PNGLoader::load(const std::string& file)
{
    return createTexture(PREFIX, file);
}

const char* PNGLoader::getPrefix() const
{
    return PREFIX;
}
