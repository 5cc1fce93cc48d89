#pragma once

#include "io/imageloader.h"

// JPEG images through libjpeg, from files only: greyscale stays one channel,
// everything else is decoded to RGB.
class JPEGLoader : public ImageLoader
{
public:
    JPEGLoader();
    ~JPEGLoader() override;

    Reference<Texture> loadTexture3D(const void* data, int size, int sliceHeight) override;
    Reference<Texture> loadTexture3D(std::istream& stream, int sliceHeight) override;
    Reference<Texture> loadTexture3D(const std::string& file, int sliceHeight) override;
    bool loadImage(const std::string& file, unsigned char*& pixels, int& width, int& height, int& channels,
                   PixelFormat& format) override;
    Reference<Texture> load(const void* data, int size) override;
    Reference<Texture> load(std::istream& stream) override;
    Reference<Texture> load(const std::string& file) override;
};
