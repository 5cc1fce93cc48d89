#pragma once

#include "io/imageloader.h"

// JPEG images through libjpeg, from files only: greyscale stays one channel,
// everything else is decoded to RGB.
class JPEGLoader : public ImageLoader
{
public:
    JPEGLoader();
    ~JPEGLoader() override;

    // The memory and stream entry points stay the unsupported ones of the base.
    using ImageLoader::load;
    using ImageLoader::loadTexture3D;

    Reference<Texture> loadTexture3D(const std::string& file, int sliceHeight) override;
    bool loadImage(const std::string& file, unsigned char*& pixels, int& width, int& height, int& channels,
                   PixelFormat& format) override;
    Reference<Texture> load(const std::string& file) override;

protected:
    const char* getPrefix() const override;
};
