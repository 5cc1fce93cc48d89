#pragma once

#include "core/reference.h"
#include "io/loader.h"
#include "rend/mipmaplevels.h"
#include "rend/pixelformat.h"
#include "rend/texture.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

// The processor's share of loading an image with its mipmap levels: the
// decoded picture and, for a 2D texture of 8-bit samples, the levels below
// level 0. Making it touches no OpenGL, so any thread may make it.
struct DecodedImage
{
    std::unique_ptr<unsigned char[]> pixels;
    int width = 0;
    int height = 0;
    int channels = 0;
    PixelFormat format = PF_UNKNOWN;
    // False when the driver is to make the levels (formats the processor does not).
    bool levelsMade = false;
    std::vector<MipmapLevels::Level> levels;
    // Opens the log line of the texture's creation ("PNG", "JPEG").
    const char* prefix = "";
};

// Images to textures. Decoded pixels are tightly packed 8-bit samples, the
// bottom row of the picture first; the caller frees them with delete[].
// Every load returns a null reference on failure. An entry point a loader
// does not override is not supported: it returns null without a message.
class ImageLoader : public Loader
{
public:
    explicit ImageLoader(const std::string& extensions);
    ~ImageLoader() override;

    virtual Reference<Texture> loadTexture3D(const void* data, int size, int sliceHeight);
    virtual Reference<Texture> loadTexture3D(std::istream& stream, int sliceHeight);
    // The image is a vertical strip of slices of sliceHeight rows each;
    // slice 0 is the bottom-most.
    virtual Reference<Texture> loadTexture3D(const std::string& file, int sliceHeight) = 0;
    virtual bool loadImage(const std::string& file, unsigned char*& pixels, int& width, int& height, int& channels,
                           PixelFormat& format) = 0;
    virtual Reference<Texture> load(const void* data, int size);
    virtual Reference<Texture> load(std::istream& stream);
    virtual Reference<Texture> load(const std::string& file) = 0;
    // As load(file), and a 2D texture gets its mipmap levels, made on the
    // processor from the decoded pixels (see Texture2D::generateMipMaps).
    Reference<Texture> loadMipmapped(const std::string& file);
    // loadMipmapped in its two parts. The first decodes the file and makes the
    // levels, on any thread; false (logged as loadImage logs) when the file
    // cannot be read. The second, on the OpenGL thread, makes the texture from
    // it, with the same log line, and frees the pixels and levels.
    bool decodeMipmapped(const std::string& file, DecodedImage& image);
    static Reference<Texture> createMipmapped(DecodedImage& image);

protected:
    // Opens the loader's log lines ("PNG", "JPEG").
    virtual const char* getPrefix() const = 0;

    // A 1D texture for a single row, else a 2D texture, holding the pixels,
    // which it frees. prefix opens the log line ("PNG", "JPEG").
    static Reference<Texture> createTexture(const char* prefix, unsigned char* pixels, int width, int height,
                                            int channels, PixelFormat format, bool mipmapped = false);
    // The file's picture as a texture, through loadImage.
    Reference<Texture> createTexture(const char* prefix, const std::string& file);
    // The strip of slices as a 3D texture, through loadImage.
    Reference<Texture> createTexture3D(const char* prefix, const std::string& file, int sliceHeight);
};

// Largest width or height an image may declare, and the largest decoded size
// in bytes: a corrupt header must not make the loader allocate without bound.
const int MAX_IMAGE_DIMENSION = 32768;
const size_t MAX_IMAGE_BYTES = size_t(1) << 30;
