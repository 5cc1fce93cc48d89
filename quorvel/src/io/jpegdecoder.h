#pragma once

#include "rend/pixelformat.h"

#include <string>

// Decodes a whole JPEG file into new[]-allocated 8-bit rows, bottom row first:
// greyscale files as PF_RED_8, all others as RGB (PF_RGB_888). channels is the
// file's component count. A file that cannot be opened gives false silently;
// a decoding error (no image data, an unsupported colour space such as CMYK,
// a picture too large to hold) is logged and gives false. A file cut off
// inside the image data still decodes: its end reads as an end-of-image marker.
bool decodeJPEG(const std::string& fileName, unsigned char*& pixels, int& width, int& height, int& channels,
                PixelFormat& format);
