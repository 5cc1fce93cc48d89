// The song: the sound file decoded to 16-bit samples as the mixer loads it.
#include "../fuzzentries.h"

#include "sound/pcmdata.h"

bool fuzzSong(const uint8_t* data, size_t size)
{
    std::string path = writeFuzzFile("song.ogg", data, size);
    std::shared_ptr<PcmData> pcm = decodeSoundFile(path);
    return pcm != nullptr && pcm->frames * static_cast<size_t>(pcm->channels) == pcm->samples.size();
}
