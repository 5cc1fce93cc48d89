#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A whole sound decoded to memory: interleaved signed 16-bit frames at the
// file's own rate and channel count. Byte positions of the sound layer count
// two bytes per channel per frame of this data.
struct PcmData
{
    int channels = 0;
    int rate = 0;
    uint64_t frames = 0;
    std::vector<int16_t> samples;

    uint64_t getFrameBytes() const { return static_cast<uint64_t>(channels) * 2; }
};

// Decodes a sound file (WAV, OGG/Vorbis, FLAC, MP3 and whatever else libsndfile
// reads). On failure returns null and sets the calling thread's sound error:
// SE_FILEOPEN when the file cannot be opened, SE_FILEFORM when its format is
// not known or it is malformed, SE_CODEC for an encoding that cannot be decoded.
// Decodes may run on several threads at once; each is given its own reason.
std::shared_ptr<PcmData> decodeSoundFile(const std::string& path);

// The same for a file image in memory; the block is not needed afterwards.
std::shared_ptr<PcmData> decodeSoundMemory(const void* data, uint64_t size);
