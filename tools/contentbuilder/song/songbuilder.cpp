/*
 * Builds the song's audio file. It sets the tempo, a length that includes the silent tail, and a
 * fade ending at the last part. It then gets the arranged notes, renders them as two channels, and
 * encodes the result into song.ogg in the given directory. The frame count is half the sample
 * count.
 */
#include "songbuilder.h"

#include "arrangement.h"
#include "audiowriter.h"
#include "dsp.h"
#include "songrenderer.h"

#include <cstdio>

bool buildSong(const std::string& dataDirectory)
{
    song::SongLayout layout;
    layout.bpm = song::SONG_BPM;
    // 591 + 8 = 599 beats, which at 140 BPM is about 256.7 s.
    layout.lengthBeats = song::SONG_END_BEAT + song::SONG_TAIL_BEATS;
    layout.fadeStart = song::SONG_FADE_START_BEAT;
    layout.fadeEnd = song::SONG_END_BEAT;

    std::vector<song::Note> notes = song::arrangeSong();
    std::vector<float> samples;
    song::renderSong(layout, notes, samples);

    std::string path = dataDirectory + "/song.ogg";
    // On failure nothing is printed and false is returned.
    if (!writeOggVorbis(path, samples.data(), static_cast<long>(samples.size() / 2), 2, song::SAMPLE_RATE, 0.5))
        return false;
    std::printf("contentbuilder: %s (%zu notes, %.1f s)\n", path.c_str(), notes.size(),
                static_cast<double>(samples.size() / 2) / song::SAMPLE_RATE);
    return true;
}
