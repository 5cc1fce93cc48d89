/*
 * Encodes interleaved float frames into an Ogg Vorbis file through libsndfile. It checks the
 * arguments, opens the file with the sample rate and channel count, and sets the VBR quality. It
 * then writes the frames in fixed-size blocks and closes the file, folding open, write and close
 * failures into one result.
 */
#include "audiowriter.h"

#include <cstdio>
#include <sndfile.h>

namespace
{
// The Vorbis encoder behind libsndfile fails on very large single writes, so
// the samples go out in blocks of this many frames.
const long WRITE_BLOCK_FRAMES = 8192;
}

bool writeOggVorbis(const std::string& path, const float* interleaved, long frames, int channels,
                    int sampleRate, double quality)
{
    if (interleaved == nullptr || frames <= 0 || channels <= 0 || sampleRate <= 0)
    {
        std::fprintf(stderr, "writeOggVorbis: nothing to write to %s\n", path.c_str());
        return false;
    }

    SF_INFO info = {};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
    {
        std::fprintf(stderr, "writeOggVorbis: unable to open %s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof(quality));

    bool ok = true;
    // Offsets count frames, so the pointer advances by offset * channels samples; for example,
    // 20000 frames go out as 8192, 8192 and 3616.
    for (long offset = 0; offset < frames && ok; offset += WRITE_BLOCK_FRAMES)
    {
        long count = frames - offset < WRITE_BLOCK_FRAMES ? frames - offset : WRITE_BLOCK_FRAMES;
        ok = sf_writef_float(file, interleaved + offset * channels, count) == count;
    }
    if (!ok)
        std::fprintf(stderr, "writeOggVorbis: unable to write %s: %s\n", path.c_str(), sf_strerror(file));
    // Close runs even after a failed write, so the handle is always released, and a failed close
    // also fails the result.
    if (sf_close(file) != 0)
        ok = false;
    return ok;
}
