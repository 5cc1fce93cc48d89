/*
 * Owns the mixer's lifetime and turns what it loads into Song and Sample objects. initiate opens
 * the output and sets m_running, which start, stop, update, isSilent and the loaders check or
 * assert. Each loader creates a stream, or a sample with a channel, and hands the handle to a new
 * object. Failures are reported through checkSoundError and an empty reference.
 */
#include "sound/sounddevice.h"

#include "core/assert.h"
#include "core/logger.h"
#include "sound/mixer.h"
#include "sound/sample.h"
#include "sound/song.h"
#include "sound/songdecode.h"
#include "sound/sounderror.h"

SoundDevice::SoundDevice() : m_latency(0), m_running(false) {}

SoundDevice::~SoundDevice()
{
    // shutdown returns at once when not running, so destroying the device after an explicit
    // shutdown or a failed initiate does nothing more.
    shutdown();
}

bool SoundDevice::initiate(void*)
{
    if (!Mixer::init(FREQUENCY, BUFFER_FRAMES))
    {
        checkSoundError(__FILE__, "SoundDevice::initiate", __LINE__);
        return false;
    }
    // Falling back to silent output is only logged: initiate still succeeds, and the song clock
    // keeps real time.
    if (Mixer::hasFallenBack())
        Logger::getInstance()->log("No sound output could be opened (" + Mixer::getFallbackReason() +
                                   "): the song plays silently");
    // The latency read here is given to every Song that makeSong creates.
    m_latency = Mixer::getLatency();
    m_running = true;
    return true;
}

void SoundDevice::shutdown()
{
    if (!m_running)
        return;
    // The output is paused before the mixer is freed.
    stop();
    Mixer::free();
    checkSoundError(__FILE__, "SoundDevice::shutdown", __LINE__);
    m_running = false;
}

void SoundDevice::start()
{
    if (!m_running)
        return;
    Mixer::start();
    checkSoundError(__FILE__, "SoundDevice::start", __LINE__);
}

void SoundDevice::stop()
{
    if (!m_running)
        return;
    Mixer::stop();
    checkSoundError(__FILE__, "SoundDevice::stop", __LINE__);
}

void SoundDevice::update()
{
    QV_ASSERT(m_running);
    Mixer::update();
}

bool SoundDevice::isSilent() const
{
    return m_running && Mixer::isSilent();
}

Reference<Song> SoundDevice::makeSong(uint32_t stream)
{
    Reference<Song> song(new Song(m_latency));
    song->setHandle(stream);
    return song;
}

Reference<Song> SoundDevice::loadSong(const std::string& file)
{
    QV_ASSERT(m_running);
    uint32_t stream = Mixer::streamCreateFile(file);
    if (stream == 0)
    {
        checkSoundError(__FILE__, "SoundDevice::loadSong", __LINE__);
        return Reference<Song>();
    }
    return makeSong(stream);
}

Reference<Song> SoundDevice::loadSong(const void* data, uint64_t size)
{
    QV_ASSERT(m_running);
    uint32_t stream = Mixer::streamCreateMemory(data, size);
    if (stream == 0)
    {
        checkSoundError(__FILE__, "SoundDevice::loadSong", __LINE__);
        return Reference<Song>();
    }
    return makeSong(stream);
}

Reference<Song> SoundDevice::loadSong(SongDecode& decode)
{
    QV_ASSERT(m_running);
    std::shared_ptr<PcmData> pcm = decode.wait();
    // wait() has already set this thread's sound error as the decoder left it, so a null result is
    // reported below in the same way as a failed file load.
    uint32_t stream = pcm ? Mixer::streamCreateDecoded(pcm) : 0;
    if (stream == 0)
    {
        checkSoundError(__FILE__, "SoundDevice::loadSong", __LINE__);
        return Reference<Song>();
    }
    return makeSong(stream);
}

Reference<Sample> SoundDevice::makeSample(uint32_t sampleHandle, const char* function, int line)
{
    // When no channel can be had, the sample is freed here because no Sample will own it. The
    // caller's function name and line go into the report.
    uint32_t channel = Mixer::sampleGetChannel(sampleHandle, true);
    if (channel == 0)
    {
        checkSoundError(__FILE__, function, line);
        Mixer::sampleFree(sampleHandle);
        return Reference<Sample>();
    }
    Reference<Sample> sample(new Sample());
    sample->setSample(sampleHandle);
    sample->setHandle(channel);
    return sample;
}

Reference<Sample> SoundDevice::loadSample(const std::string& file)
{
    QV_ASSERT(m_running);
    uint32_t sampleHandle = Mixer::sampleLoadFile(file, 1);
    if (sampleHandle == 0)
    {
        checkSoundError(__FILE__, "SoundDevice::loadSample", __LINE__);
        return Reference<Sample>();
    }
    return makeSample(sampleHandle, "SoundDevice::loadSample", __LINE__);
}

Reference<Sample> SoundDevice::loadSample(const void* data, uint64_t size)
{
    QV_ASSERT(m_running);
    // Like the file variant, the sample gets a channel and is recorded, so
    // that releasing the Sample frees it.
    uint32_t sampleHandle = Mixer::sampleLoadMemory(data, size, 8);
    if (sampleHandle == 0)
    {
        checkSoundError(__FILE__, "SoundDevice::loadSample", __LINE__);
        return Reference<Sample>();
    }
    return makeSample(sampleHandle, "SoundDevice::loadSample", __LINE__);
}
