#include "sound/songdecode.h"

#include "sound/sounderror.h"

SongDecode::SongDecode(const std::string& file) : m_file(file), m_errorCode(SE_OK), m_decoded(false) {}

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
    m_pcm = decodeSoundFile(m_file);
    m_errorCode = getSoundErrorCode();
    m_decoded = true;
}

std::shared_ptr<PcmData> SongDecode::wait()
{
    // The join orders the thread's writes before the reads below.
    join();
    if (!m_decoded)
        run();
    setSoundErrorCode(m_errorCode);
    return m_pcm;
}
