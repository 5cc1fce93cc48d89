#pragma once

#include "core/logger.h"
#include "core/thread.h"
#include "sound/pcmdata.h"

#include <memory>
#include <string>
#include <vector>

// Decodes one sound file on a thread of its own, so that the caller can go on
// with other work meanwhile; wait() hands over the result on the caller's
// thread. The decoding touches nothing but the file and its own members. A
// long Ogg/Vorbis or WAV file is decoded in parts at once, each from a seek
// of its own; the parts must join exactly (they overlap a little for the
// check) and read in full, else the file is decoded from start to end as
// decodeSoundFile does, so the result is always decodeSoundFile's. What the
// decoding logs is written by wait(), where the caller stands.
class SongDecode : public Thread
{
public:
    explicit SongDecode(const std::string& file, int parts = getDefaultParts());
    // Waits for a decoding still running.
    ~SongDecode() override;

    // Starts the decoding; when no thread can be started it happens in wait() instead.
    void begin();
    // Waits for the decoding and returns the sound, or null with the calling
    // thread's sound error set as the decoder set it (see decodeSoundFile).
    // A second call returns the same.
    std::shared_ptr<PcmData> wait();

    const std::string& getFile() const { return m_file; }
    // Parts for this machine: half the processors, one to four.
    static int getDefaultParts();

protected:
    void run() override;

private:
    std::string m_file;
    int m_parts;
    std::shared_ptr<PcmData> m_pcm;
    int m_errorCode;
    bool m_decoded;
    std::vector<Logger::HeldLine> m_lines;
};
