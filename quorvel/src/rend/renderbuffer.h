#pragma once

#include "rend/texture.h"

// Storage that can be attached to a framebuffer but never sampled.
class RenderBuffer : public Texture
{
public:
    RenderBuffer();

    bool create(int width, int height, PixelFormat format);

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }

private:
    int m_width;
    int m_height;
};
