#pragma once

#include "rend/texture.h"

class TextureCube : public Texture
{
public:
    TextureCube();

    // Makes the cube map with LINEAR minification and CLAMP_TO_EDGE wraps, and
    // allocates level 0 of all six faces for uncompressed formats.
    bool create(int width, int height, PixelFormat format);
    // Uploads a level of one face of the bound cube map; null pixels only allocate.
    void uploadData(CubeSide side, int level, const void* pixels, int unused);
    void generateMipMaps();
    // DXT data into the bound cube map. Bit i of sideMask stands for face i in
    // OpenGL's order (+X, -X, +Y, -Y, +Z, -Z); set faces consume mipCount levels
    // of data each, in that order, the others are allocated as empty RGBA.
    void uploadCompressedData(int sideMask, int mipCount, const void* data);

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }

private:
    int m_width;
    int m_height;
};
