#pragma once

#include "io/imageloader.h"

struct PNGSource;

// PNG images through libpng: palette, grey, grey with alpha, RGB and RGBA at
// any bit depth, transparency chunks as alpha, 16-bit samples cut to 8.
class PNGLoader : public ImageLoader
{
public:
    PNGLoader();
    ~PNGLoader() override;

    // Colour (or grey) samples become (value * alpha) >> 8 in every later decode.
    void setPremultiply(bool premultiply) { m_premultiply = premultiply; }
    bool getPremultiply() const { return m_premultiply; }

    // The memory and stream 3D entry points stay the unsupported ones of the base.
    using ImageLoader::loadTexture3D;
    Reference<Texture> loadTexture3D(const std::string& file, int sliceHeight) override;
    bool loadImage(const std::string& file, unsigned char*& pixels, int& width, int& height, int& channels,
                   PixelFormat& format) override;
    Reference<Texture> load(const void* data, int size) override;
    Reference<Texture> load(std::istream& stream) override;
    Reference<Texture> load(const std::string& file) override;

protected:
    const char* getPrefix() const override;

private:
    Reference<Texture> loadSource(PNGSource& source);

    bool m_premultiply;
};
