#pragma once

#include <GL/glew.h>

// Texture and render-buffer formats; the value indexes the native tables.
enum PixelFormat
{
    PF_RED_8 = 0,
    PF_RED_GREEN_88,
    PF_RGB_888,
    PF_RGBA_8888,
    PF_DEPTH_16,
    PF_DEPTH_24,
    PF_DEPTH_32,
    PF_DEPTH_STENCIL_24_8,
    PF_RED_FP16,
    PF_RED_FP32,
    PF_DEPTH_FP32,
    PF_RGBA_FP16,
    PF_RGBA_FP32,
    PF_RGB_FP32,
    PF_DEPTH_STENCIL_FP32_8,
    PF_DXT1,
    PF_DXT3,
    PF_DXT5,
    PF_UNKNOWN
};

const int PF_MAX_PIXEL_FORMATS = PF_UNKNOWN + 1;

// Client-side format, internal format and client-side component type of a
// format. Compressed formats have only an internal format; PF_UNKNOWN yields zeros.
void getNativePixelFormatInfo(PixelFormat format, GLenum& inputFormat, GLenum& internalFormat, GLenum& dataType);

// Colour channels and bits per pixel of a format.
void getColorChannelCount(PixelFormat format, int& channels, int& bitsPerPixel);
