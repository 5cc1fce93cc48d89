#pragma once

#include "core/object.h"
#include "core/reference.h"

#include <cstdint>
#include <string>

class Song;
class SongDecode;
class Sample;

// The audio output: opens the default device at 44.1 kHz stereo (or, without
// one, a silent output that keeps real time) and loads songs and samples.
// Objects it loads must be released before it.
class SoundDevice : public Object
{
public:
    static const int FREQUENCY = 44100;
    static const int BUFFER_FRAMES = 1024;

    SoundDevice();
    virtual ~SoundDevice();

    // `window` is the application's window; the output does not need it.
    bool initiate(void* window = nullptr);
    void shutdown();
    // Resumes / pauses the whole output.
    void start();
    void stop();
    // Once per frame, after the swap.
    void update();

    // Decodes a whole file (WAV, OGG/Vorbis, FLAC, MP3) into a song.
    Reference<Song> loadSong(const std::string& file);
    Reference<Song> loadSong(const void* data, uint64_t size);
    // Waits for a decoding started beforehand and makes its sound a song; a
    // failed decoding is reported as loadSong(file) reports it.
    Reference<Song> loadSong(SongDecode& decode);
    Reference<Sample> loadSample(const std::string& file);
    Reference<Sample> loadSample(const void* data, uint64_t size);

    int getLatency() const { return m_latency; }
    bool isRunning() const { return m_running; }
    // True when the output is silent (no sound card).
    bool isSilent() const;

private:
    Reference<Song> makeSong(uint32_t stream);
    Reference<Sample> makeSample(uint32_t sample, const char* function, int line);

    int m_latency;
    bool m_running;
};
