#pragma once

#include "rend/mipmaplevels.h"
#include "rend/texture.h"

#include <vector>

// 2D textures; TextureRectangle below shares the unit.
class Texture2D : public Texture
{
public:
    Texture2D();

    // Makes the texture with LINEAR minification, depth comparison on for the
    // fixed-point depth formats, and allocates level 0 of uncompressed formats.
    bool create(int width, int height, PixelFormat format);
    // Uploads a level of the bound texture; null pixels only allocate.
    void uploadData(int level, const void* pixels, int unused);
    void generateMipMaps();
    // The levels below level 0 made on the processor from level 0's pixels
    // (tightly packed 8-bit samples as given to uploadData), as generateMipMaps
    // makes them; formats other than 8-bit red, red-green, RGB and RGBA fall
    // back to generateMipMaps.
    void generateMipMaps(const unsigned char* pixels);
    // Levels below level 0 made beforehand by MipmapLevels::buildChain from
    // level 0's pixels; the same texture as generateMipMaps(pixels) gives.
    void uploadMipLevels(const std::vector<MipmapLevels::Level>& levels);
    // Samples per texel of the formats whose levels the processor makes, else 0.
    static int getMipmapChannels(PixelFormat format);
    // DXT data of mipCount levels (0 counts as 1), largest first, into the bound texture.
    void uploadCompressedData(int mipCount, const void* data);
    // Copies a rectangle of the read buffer into level 0 of the bound texture.
    void copySubImage(int xOffset, int yOffset, int x, int y, int width, int height);

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }

protected:
    Texture2D(TextureType type);

    int m_width;
    int m_height;
};

// A texture addressed in texels. OpenGL starts these with LINEAR minification
// and CLAMP_TO_EDGE wraps, and the cache starts the same way.
class TextureRectangle : public Texture2D
{
public:
    TextureRectangle();
};

// Bytes of one 4x4 block of a DXT format.
int getCompressedBlockSize(PixelFormat format);
// Bytes of one level of a DXT texture.
int getCompressedLevelSize(int width, int height, int blockSize);
