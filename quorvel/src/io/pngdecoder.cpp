/*
 * Decodes PNG data from a stream or a memory block into 8-bit pixel rows through libpng. decodePNG
 * builds the libpng structures, routes libpng's reads through readData with the PNGSource as
 * context, and sets the setjmp return point. decodeRows then sets the transforms, allocates and
 * fills the buffer, and may premultiply it. Any libpng error long-jumps back into decodePNG, which
 * frees everything and returns false; on success the decoded colour type is mapped to a
 * PixelFormat.
 */
#include "io/pngdecoder.h"

#include "core/logger.h"
#include "io/imageloader.h"

#include <csetjmp>
#include <cstring>
#include <istream>
#include <new>
#include <png.h>

namespace
{
// libpng's read callback, in which a set stream takes precedence over the memory block. A short
// read calls png_error, which long-jumps out instead of returning.
void readData(png_structp png, png_bytep out, png_size_t length)
{
    PNGSource* source = static_cast<PNGSource*>(png_get_io_ptr(png));
    if (source->stream)
    {
        source->stream->read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(length));
        if (static_cast<png_size_t>(source->stream->gcount()) != length)
            png_error(png, "unexpected end of file");
        return;
    }
    // The test subtracts instead of adding length to position, so a huge length cannot wrap
    // around. A null block, or size 0, fails on the first read.
    if (!source->data || length > source->size - source->position)
        png_error(png, "read past the end of the data");
    std::memcpy(out, source->data + source->position, length);
    source->position += length;
}

// Scales each colour or grey sample by its alpha as (value * alpha) >> 8, so 255 with alpha 128
// becomes 127. Colour types without alpha are left unchanged.
void premultiplyRow(unsigned char* row, png_uint_32 width, int colorType)
{
    if (colorType == PNG_COLOR_TYPE_RGB_ALPHA)
    {
        for (png_uint_32 x = 0; x < width; ++x, row += 4)
        {
            unsigned alpha = row[3];
            row[0] = static_cast<unsigned char>((row[0] * alpha) >> 8);
            row[1] = static_cast<unsigned char>((row[1] * alpha) >> 8);
            row[2] = static_cast<unsigned char>((row[2] * alpha) >> 8);
        }
    }
    else if (colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
    {
        for (png_uint_32 x = 0; x < width; ++x, row += 2)
            row[0] = static_cast<unsigned char>((row[0] * row[1]) >> 8);
    }
}

// The decode proper, between libpng's error return point and the clean-up.
// libpng reports errors by a long jump back to decodePNG, so nothing here
// may own resources that need a destructor.
void decodeRows(png_structp png, png_infop info, bool premultiply, unsigned char* volatile& pixels,
                png_uint_32& width, png_uint_32& height, int& channels, int& colorType)
{
    png_set_sig_bytes(png, 0);
    png_set_user_limits(png, MAX_IMAGE_DIMENSION, MAX_IMAGE_DIMENSION);
    png_read_info(png, info);

    int bitDepth, interlace;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    if (colorType == PNG_COLOR_TYPE_PALETTE && bitDepth <= 8)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (bitDepth == 16)
        png_set_strip_16(png);
    // Interlaced files are read in their passes into the whole picture.
    int passes = png_set_interlace_handling(png);
    // Applies the requested transforms to info. The second png_get_IHDR therefore returns the
    // decoded depth and colour type, so a palette image now reads as RGB or RGBA.
    png_read_update_info(png, info);
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    channels = png_get_channels(png, info);

    size_t rowBytes = png_get_rowbytes(png, info);
    if (bitDepth != 8 || rowBytes != static_cast<size_t>(width) * channels)
        png_error(png, "unexpected decoded row layout");
    // Dividing instead of multiplying keeps the size test from overflowing. Height 0 is refused
    // first so the division is defined.
    if (height == 0 || rowBytes > MAX_IMAGE_BYTES / height)
        png_error(png, "image too large");

    // A nothrow new turns an allocation failure into png_error, so it takes the same clean-up path
    // as every other decode error.
    pixels = new (std::nothrow) unsigned char[rowBytes * height];
    if (!pixels)
        png_error(png, "out of memory");

    // File row k is buffer row height - 1 - k: the bottom row comes first.
    for (int pass = 0; pass < passes; ++pass)
    {
        // Every pass writes each row to the same buffer position, because png_read_row merges a
        // pass into the row already there. For height 4, file row 0 lands in buffer row 3.
        for (png_uint_32 k = 0; k < height; ++k)
            png_read_row(png, pixels + (height - 1 - k) * rowBytes, nullptr);
    }
    if (premultiply)
    {
        for (png_uint_32 row = 0; row < height; ++row)
            premultiplyRow(pixels + row * rowBytes, width, colorType);
    }
}
}

bool decodePNG(PNGSource& source, bool premultiply, unsigned char*& pixelsOut, int& widthOut, int& heightOut,
               int& channelsOut, PixelFormat& formatOut)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
    {
        Logger::getInstance()->log("Unable to init PNG loader");
        return false;
    }
    png_set_read_fn(png, &source, readData);
    png_infop info = png_create_info_struct(png);
    if (!info)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        Logger::getInstance()->log("Unable to init PNG loader");
        return false;
    }
    png_infop endInfo = png_create_info_struct(png);
    if (!endInfo)
    {
        png_destroy_read_struct(&png, &info, nullptr);
        Logger::getInstance()->log("Unable to init PNG loader");
        return false;
    }

    // Declared volatile so that the pointer stored by decodeRows survives the longjmp and the
    // error branch can free it.
    unsigned char* volatile pixels = nullptr;
    png_uint_32 width = 0, height = 0;
    int channels = 0, colorType = -1;
    // setjmp returns zero on the first call, and decoding goes on. It returns non-zero only when
    // libpng long-jumps back after an error.
    if (setjmp(png_jmpbuf(png)))
    {
        delete[] pixels;
        png_destroy_read_struct(&png, &info, &endInfo);
        Logger::getInstance()->log("Error while loading PNG image");
        return false;
    }
    decodeRows(png, info, premultiply, pixels, width, height, channels, colorType);
    png_destroy_read_struct(&png, &info, &endInfo);

    PixelFormat format = PF_UNKNOWN;
    switch (colorType)
    {
    case PNG_COLOR_TYPE_RGB_ALPHA:
        format = PF_RGBA_8888;
        break;
    case PNG_COLOR_TYPE_GRAY:
        format = PF_RED_8;
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        format = PF_RED_GREEN_88;
        break;
    case PNG_COLOR_TYPE_RGB:
        format = PF_RGB_888;
        break;
    default:
        delete[] pixels;
        Logger::getInstance()->log("Error while loading PNG image");
        return false;
    }
    // The caller takes over the new[] buffer and releases it with delete[].
    pixelsOut = pixels;
    widthOut = static_cast<int>(width);
    heightOut = static_cast<int>(height);
    channelsOut = channels;
    formatOut = format;
    return true;
}
