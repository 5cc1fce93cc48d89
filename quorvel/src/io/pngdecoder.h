#pragma once

#include "rend/pixelformat.h"

#include <cstddef>
#include <iosfwd>

// Where a PNG decode reads its bytes from: a stream, or else a memory block.
struct PNGSource
{
    std::istream* stream = nullptr;
    const unsigned char* data = nullptr;
    size_t size = 0;
    size_t position = 0;
};

// Decodes a whole PNG into new[]-allocated 8-bit rows, bottom row first.
// Formats: RGBA -> PF_RGBA_8888, RGB -> PF_RGB_888, grey -> PF_RED_8,
// grey with alpha -> PF_RED_GREEN_88. A source that ends early, corrupt data
// or a picture too large to hold is logged and gives false; the out-values
// are written only on success.
bool decodePNG(PNGSource& source, bool premultiply, unsigned char*& pixels, int& width, int& height, int& channels,
               PixelFormat& format);
