#pragma once

#include "core/thread.h"
#include "sound/pcmdata.h"

#include <memory>
#include <string>

// Decodes one sound file on a thread of its own, so that the caller can go on
// with other work meanwhile; wait() hands over the result on the caller's
// thread. The decoding touches nothing but the file and its own members.
class SongDecode : public Thread
{
public:
    explicit SongDecode(const std::string& file);
    // Waits for a decoding still running.
    ~SongDecode() override;

    // Starts the decoding; when no thread can be started it happens in wait() instead.
    void begin();
    // Waits for the decoding and returns the sound, or null with the calling
    // thread's sound error set as the decoder set it (see decodeSoundFile).
    // A second call returns the same.
    std::shared_ptr<PcmData> wait();

    const std::string& getFile() const { return m_file; }

protected:
    void run() override;

private:
    std::string m_file;
    std::shared_ptr<PcmData> m_pcm;
    int m_errorCode;
    bool m_decoded;
};
