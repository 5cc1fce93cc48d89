#pragma once

#include "rend/texture.h"

class Texture1D : public Texture
{
public:
    Texture1D();

    // Makes the texture with LINEAR minification and allocates level 0.
    bool create(int width, PixelFormat format);
    // Uploads a level of the bound texture; null pixels only allocate.
    void uploadData(int level, const void* pixels, int unused);
    void generateMipMaps();

    int getWidth() const { return m_width; }

private:
    int m_width;
};
