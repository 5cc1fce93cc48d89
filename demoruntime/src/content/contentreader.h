#pragma once

#include "core/reference.h"

#include <string>

class ContentPrefetch;
class ShaderLoader;
class Song;
class SongDecode;
class SoundDevice;
class TiXmlElement;

// Reads the content list (song, render targets, programs, images, meshes),
// creates each resource and registers it by name. The reading is strict: the
// first error ends it with a message in the log section "content", and what
// was registered until then stays registered. The song's file is decoded
// while the rest loads, so a broken song is reported after the rest.
class ContentReader
{
public:
    // Render-target sizes follow the window; images get the anisotropy when it is above 1.
    ContentReader(int windowWidth, int windowHeight, float anisotropy, const Reference<SoundDevice>& soundDevice);
    ~ContentReader();

    bool read(const std::string& file);
    // The song and images already being decoded from the list, taken in its
    // order instead of decoding them while reading; null (the default)
    // decodes them all here.
    void setContentPrefetch(ContentPrefetch* prefetch) { m_prefetch = prefetch; }

    // The song and its start, stop and looping settings (start 0 and stop -1 when
    // no start is given).
    Reference<Song>& getSong() { return m_song; }
    // The song's file as the list names it, below data/.
    const std::string& getSongFile() const { return m_songFile; }
    float getSongStart() const { return m_songStart; }
    float getSongStop() const { return m_songStop; }
    bool getLooping() const { return m_looping; }

private:
    bool readDocument(const std::string& file);
    // Checks the song's settings and starts decoding its file.
    bool readSong(TiXmlElement* demo);
    // Waits for the song's file and makes the song; true when none was started.
    bool finishSong();
    bool readFramebuffers(TiXmlElement* demo);
    bool readFramebufferTexture(TiXmlElement* element, bool cube);
    bool readRenderBuffer(TiXmlElement* element);
    bool readFramebuffer(TiXmlElement* element);
    bool readShaders(TiXmlElement* demo);
    bool readProgram(TiXmlElement* element, ShaderLoader& loader);
    bool readTextures(TiXmlElement* demo);
    bool readModels(TiXmlElement* demo);

    int m_windowWidth;
    int m_windowHeight;
    float m_anisotropy;
    Reference<SoundDevice> m_soundDevice;
    ContentPrefetch* m_prefetch;
    Reference<Song> m_song;
    float m_songStart;
    float m_songStop;
    bool m_looping;
    Reference<SongDecode> m_songDecode;
    std::string m_songFile;
    int m_songBPM;
};
