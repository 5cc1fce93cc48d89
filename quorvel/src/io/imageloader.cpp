/*
 * Turns decoded images into OpenGL textures for concrete loaders, which supply loadImage and
 * getPrefix. Pixels from loadImage go straight into createTexture or createTexture3D. For
 * mipmapped loads they go into a DecodedImage instead: decodeMipmapped fills it on any thread and
 * createMipmapped uploads it on the OpenGL thread. The upload paths free the pixel buffer once it
 * is in the texture, and failures return a null reference.
 */
#include "io/imageloader.h"

#include "core/logger.h"
#include "rend/texture1d.h"
#include "rend/texture2d.h"
#include "rend/texture3d.h"

ImageLoader::ImageLoader(const std::string& extensions) : Loader(extensions) {}

ImageLoader::~ImageLoader() {}

// The memory and stream entry points here are defaults that return null; loaders override the ones
// they support.
Reference<Texture> ImageLoader::loadTexture3D(const void*, int, int)
{
    return Reference<Texture>();
}

Reference<Texture> ImageLoader::loadTexture3D(std::istream&, int)
{
    return Reference<Texture>();
}

Reference<Texture> ImageLoader::load(const void*, int)
{
    return Reference<Texture>();
}

Reference<Texture> ImageLoader::load(std::istream&)
{
    return Reference<Texture>();
}

Reference<Texture> ImageLoader::createTexture(const char* prefix, unsigned char* pixels, int width, int height,
                                              int channels, PixelFormat format, bool mipmapped)
{
    Reference<Texture> result;
    // One row, or none, makes a 1D texture of width texels and ignores mipmapped; for example, a
    // 256x1 image becomes a 256-texel Texture1D.
    if (height < 2)
    {
        Logger::getInstance()->logf("%s: create Texture1D from resource (%dx%d %d)", prefix, width, height, channels);
        Texture1D* texture = new Texture1D();
        // The reference takes ownership right after new, so the texture lives exactly as long as
        // references to result do.
        result = texture;
        texture->create(width, format);
        texture->bind();
        texture->uploadData(0, pixels, 0);
        texture->unbind();
    }
    else
    {
        Logger::getInstance()->logf("%s: create Texture2D from resource (%dx%d %d)", prefix, width, height, channels);
        Texture2D* texture = new Texture2D();
        result = texture;
        texture->create(width, height, format);
        texture->bind();
        texture->uploadData(0, pixels, 0);
        texture->unbind();
        // Mipmaps are built from the same pixels before they are freed below.
        if (mipmapped)
            texture->generateMipMaps(pixels);
    }
    // Freed here, after the upload, on both branches; the caller's pointer is no longer valid
    // afterwards.
    delete[] pixels;
    return result;
}

Reference<Texture> ImageLoader::loadMipmapped(const std::string& file)
{
    DecodedImage image;
    if (!decodeMipmapped(file, image))
        return Reference<Texture>();
    return createMipmapped(image);
}

bool ImageLoader::decodeMipmapped(const std::string& file, DecodedImage& image)
{
    unsigned char* pixels = nullptr;
    int width = 0, height = 0, channels = 0;
    PixelFormat format = PF_UNKNOWN;
    if (!loadImage(file, pixels, width, height, channels, format))
        return false;
    // From here the unique_ptr owns the pixels, so they are freed even if the image is dropped
    // without createMipmapped.
    image.pixels.reset(pixels);
    image.width = width;
    image.height = height;
    image.channels = channels;
    image.format = format;
    image.prefix = getPrefix();
    image.levels.clear();
    // A single row becomes a 1D texture, which has no levels of its own here.
    int samples = Texture2D::getMipmapChannels(format);
    // Levels are built here only for 2D images in formats getMipmapChannels supports. Otherwise
    // createMipmapped leaves them to generateMipMaps, or makes a 1D texture without levels.
    image.levelsMade = height >= 2 && samples > 0;
    if (image.levelsMade)
        MipmapLevels::buildChain(pixels, width, height, samples, image.levels);
    return true;
}

Reference<Texture> ImageLoader::createMipmapped(DecodedImage& image)
{
    if (!image.pixels)
        return Reference<Texture>();
    if (!image.levelsMade)
        return createTexture(image.prefix, image.pixels.release(), image.width, image.height, image.channels,
                             image.format, true);
    Logger::getInstance()->logf("%s: create Texture2D from resource (%dx%d %d)", image.prefix, image.width,
                                image.height, image.channels);
    Texture2D* texture = new Texture2D();
    Reference<Texture> result(texture);
    texture->create(image.width, image.height, image.format);
    texture->bind();
    texture->uploadData(0, image.pixels.get(), 0);
    texture->unbind();
    texture->uploadMipLevels(image.levels);
    // Pixels and levels are dropped after the upload, leaving the image empty; another call then
    // returns null through the check above.
    image.pixels.reset();
    image.levels.clear();
    return result;
}

Reference<Texture> ImageLoader::createTexture(const char* prefix, const std::string& file)
{
    unsigned char* pixels = nullptr;
    int width = 0, height = 0, channels = 0;
    PixelFormat format = PF_UNKNOWN;
    if (!loadImage(file, pixels, width, height, channels, format))
        return Reference<Texture>();
    return createTexture(prefix, pixels, width, height, channels, format);
}

Reference<Texture> ImageLoader::createTexture3D(const char* prefix, const std::string& file, int sliceHeight)
{
    unsigned char* pixels = nullptr;
    int width = 0, height = 0, channels = 0;
    PixelFormat format = PF_UNKNOWN;
    if (!loadImage(file, pixels, width, height, channels, format))
        return Reference<Texture>();
    // sliceHeight must lie between 1 and height so that depth is at least one.
    if (sliceHeight < 1 || sliceHeight > height)
    {
        Logger::getInstance()->logf("%s: slice height %d does not fit %s (%dx%d)", prefix, sliceHeight, file.c_str(),
                                    width, height);
        delete[] pixels;
        return Reference<Texture>();
    }
    // Integer division drops a partial slice: a height of 100 with slices of 32 gives depth 3.
    int depth = height / sliceHeight;
    Logger::getInstance()->logf("%s: create Texture3D from resource (%dx%dx%d %d)", prefix, width, height, depth,
                                channels);
    Texture3D* texture = new Texture3D();
    Reference<Texture> result(texture);
    texture->create(width, sliceHeight, depth, format);
    texture->bind();
    texture->uploadData(0, pixels, 0);
    texture->unbind();
    delete[] pixels;
    return result;
}
