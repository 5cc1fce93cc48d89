/*
 * Describes each PixelFormat through five parallel tables, all indexed by the format's value. The
 * tables give the client-side format, the internal format, the client-side data type, the channel
 * count and the bit size. tableIndex sends any value outside the enumeration to the row of
 * PF_UNKNOWN, so both lookups always read inside the tables.
 */
#include "rend/pixelformat.h"

#include "core/assert.h"

namespace
{
// The rows follow the PixelFormat order. The three compressed formats and PF_UNKNOWN have 0 here.
const GLenum s_inputPixelFormat[] = {
    GL_RED,           GL_RG,   GL_RGB, GL_RGBA, GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT,
    GL_DEPTH_STENCIL, GL_RED,  GL_RED, GL_DEPTH_COMPONENT, GL_RGBA, GL_RGBA, GL_RGB, GL_DEPTH_STENCIL,
    0,                0,       0,      0,
};
QV_STATIC_ASSERT_TABLE_SIZE(PF_MAX_PIXEL_FORMATS, s_inputPixelFormat);

// The only column in which the compressed formats have a value.
const GLenum s_nativePixelFormat[] = {
    GL_R8,
    GL_RG8,
    GL_RGB8,
    GL_RGBA8,
    GL_DEPTH_COMPONENT16,
    GL_DEPTH_COMPONENT24,
    GL_DEPTH_COMPONENT32,
    GL_DEPTH24_STENCIL8,
    GL_R16F,
    GL_R32F,
    GL_DEPTH_COMPONENT32F,
    GL_RGBA16F,
    GL_RGBA32F,
    GL_RGB32F,
    GL_DEPTH32F_STENCIL8,
    GL_COMPRESSED_RGBA_S3TC_DXT1_EXT,
    GL_COMPRESSED_RGBA_S3TC_DXT3_EXT,
    GL_COMPRESSED_RGBA_S3TC_DXT5_EXT,
    0,
};
QV_STATIC_ASSERT_TABLE_SIZE(PF_MAX_PIXEL_FORMATS, s_nativePixelFormat);

// The type of the client-side data for each format; zero for compressed formats and for
// PF_UNKNOWN.
const GLenum s_nativeDataType[] = {
    GL_UNSIGNED_BYTE,
    GL_UNSIGNED_BYTE,
    GL_UNSIGNED_BYTE,
    GL_UNSIGNED_BYTE,
    GL_UNSIGNED_SHORT,
    GL_FLOAT,
    GL_FLOAT,
    GL_UNSIGNED_INT_24_8,
    GL_HALF_FLOAT,
    GL_FLOAT,
    GL_FLOAT,
    GL_HALF_FLOAT,
    GL_FLOAT,
    GL_FLOAT,
    GL_FLOAT_32_UNSIGNED_INT_24_8_REV,
    0,
    0,
    0,
    0,
};
QV_STATIC_ASSERT_TABLE_SIZE(PF_MAX_PIXEL_FORMATS, s_nativeDataType);

// A combined depth-stencil format counts as 2 channels, and a depth-only format as 1.
const int s_colorChannels[] = {1, 2, 3, 4, 1, 1, 1, 2, 1, 1, 1, 4, 4, 3, 2, 0, 0, 0, 0};
QV_STATIC_ASSERT_TABLE_SIZE(PF_MAX_PIXEL_FORMATS, s_colorChannels);

// Bits per pixel are the sum over the channels: PF_RGB_FP32 is 3 x 32 = 96 and
// PF_DEPTH_STENCIL_FP32_8 is 32 + 8 = 40. Compressed formats record 0.
const int s_bitsPerPixel[] = {8, 16, 24, 32, 16, 24, 32, 32, 16, 32, 32, 64, 128, 96, 40, 0, 0, 0, 0};
QV_STATIC_ASSERT_TABLE_SIZE(PF_MAX_PIXEL_FORMATS, s_bitsPerPixel);

// A value outside the enumeration reads as PF_UNKNOWN (all zeros).
int tableIndex(PixelFormat format)
{
    // PixelFormat(42) and PixelFormat(-1) both give index 18, the row of zeros.
    return (int(format) >= 0 && int(format) <= int(PF_UNKNOWN)) ? int(format) : int(PF_UNKNOWN);
}
}

void getNativePixelFormatInfo(PixelFormat format, GLenum& inputFormat, GLenum& internalFormat, GLenum& dataType)
{
    // The assertion flags values that are too large; tableIndex still maps those, and negative
    // values, to the zero row.
    QV_ASSERT(format <= PF_UNKNOWN);
    int i = tableIndex(format);
    inputFormat = s_inputPixelFormat[i];
    internalFormat = s_nativePixelFormat[i];
    dataType = s_nativeDataType[i];
}

// Reads the same row index as getNativePixelFormatInfo, from the channel and bit tables.
void getColorChannelCount(PixelFormat format, int& channels, int& bitsPerPixel)
{
    QV_ASSERT(format <= PF_UNKNOWN);
    int i = tableIndex(format);
    channels = s_colorChannels[i];
    bitsPerPixel = s_bitsPerPixel[i];
}
