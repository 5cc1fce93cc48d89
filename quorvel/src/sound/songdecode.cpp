#include "sound/songdecode.h"

#include "core/processor.h"
#include "core/regularfile.h"
#include "core/reference.h"
#include "sound/sounderror.h"
#include "sound/soundfileopen.h"

#include <algorithm>
#include <cstring>
#include <sndfile.h>
#include <vector>

namespace
{
// Each part but the first starts this many frames early; the frames it shares
// with the part before must come out the same, or the parts are dropped.
const sf_count_t OVERLAP_FRAMES = 4096;
// Shorter parts are not worth a thread.
const sf_count_t MIN_PART_FRAMES = 2 * 44100;
const int MAX_PARTS = 4;
// A length beyond this (libsndfile says the largest count for "unknown") is
// decoded from start to end.
const sf_count_t MAX_PARTS_FRAMES = sf_count_t(48000) * 60 * 60 * 4;

struct Part
{
    sf_count_t first = 0;
    sf_count_t count = 0;
    // Asks for one frame more than count, to see that the sound ends there.
    bool last = false;
    std::vector<int16_t> samples;
    bool read = false;
};

// Reads the part's frames through a handle of its own.
bool readPart(const std::string& file, int channels, Part& part)
{
    SF_INFO info;
    std::memset(&info, 0, sizeof(info));
    SNDFILE* handle = openSoundPath(file.c_str(), info);
    if (!handle)
        return false;
    bool read = info.channels == channels && sf_seek(handle, part.first, SEEK_SET) == part.first;
    if (read)
    {
        sf_count_t asked = part.count + (part.last ? 1 : 0);
        part.samples.resize(static_cast<size_t>(asked) * channels);
        sf_count_t got = sf_readf_short(handle, part.samples.data(), asked);
        read = got == part.count && sf_error(handle) == SF_ERR_NO_ERROR;
        part.samples.resize(static_cast<size_t>(part.count) * channels);
    }
    sf_close(handle);
    return read;
}

class PartThread : public Thread
{
public:
    PartThread(const std::string& file, int channels, Part& part) : m_file(file), m_channels(channels), m_part(part) {}
    ~PartThread() override { join(); }

protected:
    void run() override { m_part.read = readPart(m_file, m_channels, m_part); }

private:
    const std::string& m_file;
    int m_channels;
    Part& m_part;
};

// The whole file decoded in `parts` parts at once, each from a seek of its
// own. Null (without a sound error) when the file is not a clean Ogg/Vorbis or
// WAV file of a known length long enough for the parts, or when any part reads short or does not
// join its neighbour exactly: the caller then decodes it from start to end.
std::shared_ptr<PcmData> decodeInParts(const std::string& file, int parts)
{
    // Anything but a regular file is left to the whole-file decode, which says so.
    if (parts < 2 || !isRegularFile(file))
        return nullptr;
    SF_INFO info;
    std::memset(&info, 0, sizeof(info));
    SNDFILE* handle = openSoundPath(file.c_str(), info);
    if (!handle)
        return nullptr;
    sf_close(handle);
    int major = info.format & SF_FORMAT_TYPEMASK;
    int minor = info.format & SF_FORMAT_SUBMASK;
    bool suitable = (major == SF_FORMAT_OGG && minor == SF_FORMAT_VORBIS) || major == SF_FORMAT_WAV;
    if (!suitable || !info.seekable || info.channels < 1 || info.channels > 64 || info.samplerate < 1 ||
        info.frames < MIN_PART_FRAMES * parts || info.frames > MAX_PARTS_FRAMES)
        return nullptr;

    std::vector<Part> pieces(static_cast<size_t>(parts));
    for (int k = 0; k < parts; ++k)
    {
        sf_count_t start = info.frames * k / parts;
        sf_count_t end = info.frames * (k + 1) / parts;
        Part& part = pieces[static_cast<size_t>(k)];
        part.first = k == 0 ? 0 : start - OVERLAP_FRAMES;
        part.count = end - part.first;
        part.last = k == parts - 1;
    }
    {
        std::vector<Reference<PartThread>> threads;
        for (int k = 1; k < parts; ++k)
        {
            Reference<PartThread> thread(new PartThread(file, info.channels, pieces[static_cast<size_t>(k)]));
            if (thread->start())
                threads.push_back(thread);
            else
                pieces[static_cast<size_t>(k)].read = readPart(file, info.channels, pieces[static_cast<size_t>(k)]);
        }
        pieces[0].read = readPart(file, info.channels, pieces[0]);
        // Each thread is joined before its part is looked at.
        for (Reference<PartThread>& thread : threads)
            thread->join();
    }

    size_t overlap = static_cast<size_t>(OVERLAP_FRAMES) * info.channels;
    for (int k = 0; k < parts; ++k)
    {
        const Part& part = pieces[static_cast<size_t>(k)];
        if (!part.read)
            return nullptr;
        if (k > 0)
        {
            const std::vector<int16_t>& before = pieces[static_cast<size_t>(k - 1)].samples;
            if (!std::equal(part.samples.begin(), part.samples.begin() + overlap, before.end() - overlap))
                return nullptr;
        }
    }

    auto pcm = std::make_shared<PcmData>();
    pcm->channels = info.channels;
    pcm->rate = info.samplerate;
    pcm->frames = static_cast<uint64_t>(info.frames);
    pcm->samples.reserve(static_cast<size_t>(info.frames) * info.channels);
    for (int k = 0; k < parts; ++k)
    {
        const std::vector<int16_t>& samples = pieces[static_cast<size_t>(k)].samples;
        pcm->samples.insert(pcm->samples.end(), samples.begin() + (k == 0 ? 0 : overlap), samples.end());
    }
    setSoundErrorCode(SE_OK);
    return pcm;
}
}

SongDecode::SongDecode(const std::string& file, int parts)
    : m_file(file), m_parts(parts), m_errorCode(SE_OK), m_decoded(false)
{
}

int SongDecode::getDefaultParts()
{
    return std::max(1, std::min(MAX_PARTS, Processor::getCount() / 2));
}

SongDecode::~SongDecode()
{
    // The thread reads the members: it ends before they go.
    join();
}

void SongDecode::begin()
{
    if (!m_decoded && !isRunning())
        start();
}

void SongDecode::run()
{
    LogHold hold;
    m_pcm = decodeInParts(m_file, m_parts);
    if (!m_pcm)
        m_pcm = decodeSoundFile(m_file);
    m_errorCode = getSoundErrorCode();
    m_lines = hold.take();
    m_decoded = true;
}

std::shared_ptr<PcmData> SongDecode::wait()
{
    // The join orders the thread's writes before the reads below.
    join();
    if (!m_decoded)
        run();
    Logger::getInstance()->replay(m_lines);
    m_lines.clear();
    setSoundErrorCode(m_errorCode);
    return m_pcm;
}
