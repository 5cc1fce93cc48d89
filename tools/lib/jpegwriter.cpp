/*
 * Compresses top-down 8-bit RGB pixels into a baseline JPEG with libjpeg, writing to a stdio file.
 * libjpeg reports fatal errors through the error_exit callback. Here that callback prints the
 * message and longjmps back to the setjmp in writeJPEG, which destroys the compressor, closes the
 * file and returns false.
 */
#include "jpegwriter.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace
{
// base must stay the first member, because onError casts the jpeg_error_mgr pointer back to
// ErrorManager to reach jump.
struct ErrorManager
{
    jpeg_error_mgr base;
    jmp_buf jump;
};

void onError(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    std::fprintf(stderr, "writeJPEG: %s\n", text);
    longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}
}

bool writeJPEG(const std::string& path, const unsigned char* rgb, int width, int height, int quality)
{
    if (rgb == nullptr || width <= 0 || height <= 0)
    {
        std::fprintf(stderr, "writeJPEG: nothing to write to %s\n", path.c_str());
        return false;
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
    {
        std::fprintf(stderr, "writeJPEG: unable to open %s\n", path.c_str());
        return false;
    }

    jpeg_compress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    // setjmp returns 0 when first called; a nonzero return means onError jumped back here from
    // inside libjpeg.
    if (setjmp(errors.jump))
    {
        jpeg_destroy_compress(&info);
        std::fclose(file);
        return false;
    }

    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height)
    {
        // Each row is width * 3 bytes from the start of the buffer. libjpeg's row type is
        // non-const, which is why the cast removes const.
        JSAMPROW row = const_cast<JSAMPROW>(rgb + static_cast<size_t>(info.next_scanline) * width * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Stream errors during compression show up in ferror or at fclose, and both are checked.
    bool ok = std::ferror(file) == 0;
    if (std::fclose(file) != 0)
        ok = false;
    if (!ok)
        std::fprintf(stderr, "writeJPEG: unable to write %s\n", path.c_str());
    return ok;
}
