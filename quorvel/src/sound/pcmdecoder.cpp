#include "sound/pcmdata.h"

#include "core/regularfile.h"
#include "sound/sounderror.h"
#include "sound/soundfileopen.h"

#include <cstring>
#include <fcntl.h>
#include <sndfile.h>

namespace
{
// Frames read per call; also the most that is reserved up front, so a header
// that lies about the length cannot make us allocate a huge block.
const sf_count_t READ_CHUNK_FRAMES = 65536;
const sf_count_t MAX_RESERVED_FRAMES = 48000 * 60 * 20;

int mapOpenError(int sndfileError)
{
    switch (sndfileError)
    {
    case SF_ERR_SYSTEM:
        return SE_FILEOPEN;
    case SF_ERR_UNSUPPORTED_ENCODING:
        return SE_CODEC;
    case SF_ERR_UNRECOGNISED_FORMAT:
    case SF_ERR_MALFORMED_FILE:
        return SE_FILEFORM;
    default:
        break;
    }
    // libsndfile also reports finer codes of its own that it does not number
    // publicly; those about an encoding it cannot decode say so in their text.
    const char* text = sf_error_number(sndfileError);
    if (text && (std::strstr(text, "unimplemented") || std::strstr(text, "nsupported")))
        return SE_CODEC;
    return SE_FILEFORM;
}

std::shared_ptr<PcmData> decodeOpened(SNDFILE* file, const SF_INFO& info)
{
    if (info.channels < 1 || info.channels > 64 || info.samplerate < 1)
    {
        sf_close(file);
        setSoundErrorCode(SE_FILEFORM);
        return nullptr;
    }
    auto pcm = std::make_shared<PcmData>();
    pcm->channels = info.channels;
    pcm->rate = info.samplerate;
    if (info.frames > 0)
        pcm->samples.reserve(static_cast<size_t>(std::min(info.frames, MAX_RESERVED_FRAMES)) * info.channels);

    std::vector<int16_t> chunk(static_cast<size_t>(READ_CHUNK_FRAMES) * info.channels);
    for (;;)
    {
        sf_count_t got = sf_readf_short(file, chunk.data(), READ_CHUNK_FRAMES);
        if (got <= 0)
            break;
        pcm->samples.insert(pcm->samples.end(), chunk.begin(), chunk.begin() + got * info.channels);
    }
    // A truncated file ends where its data ends; a file that decodes to
    // nothing at all is not a sound.
    bool failed = sf_error(file) != SF_ERR_NO_ERROR && pcm->samples.empty();
    sf_close(file);
    if (failed)
    {
        setSoundErrorCode(SE_FILEFORM);
        return nullptr;
    }
    pcm->frames = pcm->samples.size() / info.channels;
    setSoundErrorCode(SE_OK);
    return pcm;
}

// libsndfile's virtual I/O over a block of memory.
struct MemoryFile
{
    const unsigned char* data;
    sf_count_t size;
    sf_count_t offset;
};

sf_count_t memoryLength(void* user)
{
    return static_cast<MemoryFile*>(user)->size;
}

sf_count_t memorySeek(sf_count_t offset, int whence, void* user)
{
    MemoryFile* file = static_cast<MemoryFile*>(user);
    sf_count_t base = whence == SEEK_CUR ? file->offset : whence == SEEK_END ? file->size : 0;
    sf_count_t target = base + offset;
    if (target < 0 || target > file->size)
        return -1;
    file->offset = target;
    return target;
}

sf_count_t memoryRead(void* out, sf_count_t count, void* user)
{
    MemoryFile* file = static_cast<MemoryFile*>(user);
    sf_count_t left = file->size - file->offset;
    if (count > left)
        count = left;
    if (count <= 0)
        return 0;
    std::memcpy(out, file->data + file->offset, static_cast<size_t>(count));
    file->offset += count;
    return count;
}

sf_count_t memoryWrite(const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t memoryTell(void* user)
{
    return static_cast<MemoryFile*>(user)->offset;
}
}

std::shared_ptr<PcmData> decodeSoundFile(const std::string& path)
{
    if (refuseNonRegularFile(path))
    {
        setSoundErrorCode(SE_FILEOPEN);
        return nullptr;
    }
    // Opened here: a file that cannot be opened is then known by this
    // thread's own failure, and whatever fails in the library afterwards is
    // about what the file holds.
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
    {
        setSoundErrorCode(SE_FILEOPEN);
        return nullptr;
    }
    SF_INFO info;
    std::memset(&info, 0, sizeof(info));
    int error = SF_ERR_NO_ERROR;
    SNDFILE* file = openSoundDescriptor(descriptor, info, error);
    if (!file)
    {
        // The file is open: what fails is reading what it holds.
        int code = mapOpenError(error);
        setSoundErrorCode(code == SE_FILEOPEN ? SE_FILEFORM : code);
        return nullptr;
    }
    return decodeOpened(file, info);
}

std::shared_ptr<PcmData> decodeSoundMemory(const void* data, uint64_t size)
{
    if (!data || size == 0 || size > static_cast<uint64_t>(INT64_MAX))
    {
        setSoundErrorCode(SE_ILLPARAM);
        return nullptr;
    }
    MemoryFile memory = {static_cast<const unsigned char*>(data), static_cast<sf_count_t>(size), 0};
    SF_VIRTUAL_IO io = {memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
    SF_INFO info;
    std::memset(&info, 0, sizeof(info));
    int error = SF_ERR_NO_ERROR;
    SNDFILE* file = openSoundVirtual(io, &memory, info, error);
    if (!file)
    {
        // There is no file to open here: every failure is about the data.
        int code = mapOpenError(error);
        setSoundErrorCode(code == SE_FILEOPEN ? SE_FILEFORM : code);
        return nullptr;
    }
    return decodeOpened(file, info);
}
