/*
 * Decodes a JPEG file through libjpeg with its own error handler and file source. An error inside
 * libjpeg calls errorExit, which prints the message and long-jumps back to the setjmp in
 * decodeJPEG. There the decompressor, the file and any pixel buffer are released. The file source
 * reads fixed blocks and turns end of file into an end-of-image marker, and decodeRows sizes the
 * buffer and fills it with rows stored bottom first.
 */
#include "io/jpegdecoder.h"

#include "core/logger.h"
#include "core/regularfile.h"
#include "io/imageloader.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

// jpeglib.h needs size_t and FILE declared before it, jerror.h needs jpeglib.h.
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

namespace
{
// pub must stay the first member: libjpeg hands back only the jpeg_error_mgr pointer, and
// errorExit casts it to ErrorManager to reach jump.
struct ErrorManager
{
    jpeg_error_mgr pub;
    jmp_buf jump;
};

void errorExit(j_common_ptr info)
{
    (*info->err->output_message)(info);
    // Replaces libjpeg's default exit; control never returns to the call that failed.
    longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

const size_t SOURCE_BUFFER_SIZE = 1024;

// Reads the file in blocks; at its end supplies an end-of-image marker, so a
// truncated file ends the image rather than stalling.
struct FileSource
{
    // pub comes first so info->src casts back to FileSource.
    jpeg_source_mgr pub;
    JOCTET buffer[SOURCE_BUFFER_SIZE];
    FILE* file;
};

void initSource(j_decompress_ptr) {}

void termSource(j_decompress_ptr) {}

boolean fillInputBuffer(j_decompress_ptr info)
{
    FileSource* source = reinterpret_cast<FileSource*>(info->src);
    size_t got = std::fread(source->buffer, 1, SOURCE_BUFFER_SIZE, source->file);
    if (got == 0)
    {
        // Each refill after end of file yields this marker again, so the source always returns
        // TRUE and never suspends.
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        got = 2;
    }
    source->pub.next_input_byte = source->buffer;
    source->pub.bytes_in_buffer = got;
    return TRUE;
}

void skipInputData(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    FileSource* source = reinterpret_cast<FileSource*>(info->src);
    // Whole buffers are skipped by refilling. Past end of file each refill gives two marker bytes,
    // so the loop still ends.
    while (count > static_cast<long>(source->pub.bytes_in_buffer))
    {
        count -= static_cast<long>(source->pub.bytes_in_buffer);
        fillInputBuffer(info);
    }
    source->pub.next_input_byte += count;
    source->pub.bytes_in_buffer -= static_cast<size_t>(count);
}

void attachSource(j_decompress_ptr info, FileSource& source, FILE* file)
{
    // Decoding starts from the first byte whatever the file position was.
    std::fseek(file, 0, SEEK_SET);
    source.file = file;
    source.pub.init_source = initSource;
    source.pub.fill_input_buffer = fillInputBuffer;
    source.pub.skip_input_data = skipInputData;
    source.pub.resync_to_restart = jpeg_resync_to_restart;
    source.pub.term_source = termSource;
    source.pub.next_input_byte = nullptr;
    source.pub.bytes_in_buffer = 0;
    info->src = &source.pub;
}

// The decode proper, between the error return point and the clean-up.
// libjpeg reports errors by a long jump back to decodeJPEG, so nothing here
// may own resources that need a destructor.
void decodeRows(jpeg_decompress_struct& info, unsigned char* volatile& pixels)
{
    jpeg_read_header(&info, TRUE);
    info.buffered_image = FALSE;
    info.out_color_space = info.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
    // The dimensions are checked after the header is read but before start_decompress.
    if (info.image_width > static_cast<JDIMENSION>(MAX_IMAGE_DIMENSION) ||
        info.image_height > static_cast<JDIMENSION>(MAX_IMAGE_DIMENSION))
        ERREXIT(&info, JERR_IMAGE_TOO_BIG);

    jpeg_start_decompress(&info);
    size_t stride = static_cast<size_t>(info.output_width) * static_cast<size_t>(info.output_components);
    size_t height = info.output_height;
    // Dividing avoids overflowing stride * height: 640x480 RGB gives a stride of 1920 and 921,600
    // bytes, far below MAX_IMAGE_BYTES.
    if (height == 0 || stride == 0 || stride > MAX_IMAGE_BYTES / height)
        ERREXIT(&info, JERR_IMAGE_TOO_BIG);
    pixels = new (std::nothrow) unsigned char[stride * height];
    if (!pixels)
        ERREXIT1(&info, JERR_OUT_OF_MEMORY, 0);
    std::memset(pixels, 0, stride * height);

    // Scanline k is buffer row height - 1 - k: the bottom row comes first.
    while (info.output_scanline < info.output_height)
    {
        // Scanline 0 of a 480-row image lands at offset 479 * stride.
        JSAMPROW row = pixels + (height - 1 - info.output_scanline) * stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
}
}

bool decodeJPEG(const std::string& fileName, unsigned char*& pixelsOut, int& widthOut, int& heightOut,
                int& channelsOut, PixelFormat& formatOut)
{
    if (refuseNonRegularFile(fileName))
        return false;
    FILE* file = std::fopen(fileName.c_str(), "rb");
    if (!file)
        return false;

    jpeg_decompress_struct info;
    ErrorManager errors;
    FileSource source;
    // volatile keeps the pointer's latest value valid after longjmp returns to setjmp, so the
    // error branch frees the right buffer.
    unsigned char* volatile pixels = nullptr;
    info.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = errorExit;
    if (setjmp(errors.jump))
    {
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        delete[] pixels;
        Logger::getInstance()->logf("Error while loading JPEG image %s", fileName.c_str());
        return false;
    }
    jpeg_create_decompress(&info);
    attachSource(&info, source, file);
    decodeRows(info, pixels);

    pixelsOut = pixels;
    widthOut = static_cast<int>(info.output_width);
    heightOut = static_cast<int>(info.output_height);
    // This is the file's component count, num_components, not the output's.
    channelsOut = info.num_components;
    formatOut = info.out_color_space == JCS_GRAYSCALE ? PF_RED_8 : PF_RGB_888;
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return true;
}
