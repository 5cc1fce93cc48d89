#pragma once

#include "rend/texture.h"

class Texture3D : public Texture
{
public:
    Texture3D();

    // Makes the texture with NEAREST filters and allocates level 0.
    bool create(int width, int height, int depth, PixelFormat format);
    // Uploads a level of the bound texture; null pixels only allocate.
    void uploadData(int level, const void* pixels, int unused);
    void generateMipMaps();

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    int getDepth() const { return m_depth; }

private:
    int m_width;
    int m_height;
    int m_depth;
};
