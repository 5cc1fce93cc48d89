#pragma once

#include "core/logger.h"
#include "core/reference.h"
#include "io/imageloader.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

class JPEGLoader;
class PNGLoader;
class SongDecode;
class Thread;
class TiXmlElement;

// One file of an image of the content list, decoded: whether it could be
// read, the lines its decoding logged (held back, to be written when the
// texture is made), and the picture.
struct PreparedFile
{
    bool decoded = false;
    std::vector<Logger::HeldLine> lines;
    DecodedImage image;
};

// An image or cube map of the textures section with the processor's share of
// its loading done.
struct PreparedImage
{
    bool cube = false;
    // "data/textures/" and the file; for a cube map the start of its faces' names.
    std::string path;
    bool premultiply = false;
    // An image's one file (none when no loader takes its kind), or a cube map's
    // faces in order up to the first that could not be read.
    std::vector<PreparedFile> files;

    bool sameSource(const PreparedImage& other) const
    {
        return cube == other.cube && path == other.path && premultiply == other.premultiply;
    }
};

// The textures section's first image or cube map element; the rest follow as
// its siblings, whatever their kind.
TiXmlElement* firstTextureElement(TiXmlElement* textures);

// What an image (cube false) or cubemap element of the list names, for the
// file given in its "file" attribute: the path and whether to premultiply.
PreparedImage describeImage(TiXmlElement* element, const char* file, bool cube);

// The face files of a cube map: the start of their names and these endings.
extern const char* const CUBE_FACE_SUFFIXES[6];

// Does the processor's share for an image whose kind, path and premultiply
// are set: decodes its file(s) and makes the levels, holding back the lines
// logged meanwhile. Touches no OpenGL; the loaders are the calling thread's.
void prepareImage(PreparedImage& image, PNGLoader& pngLoader, JPEGLoader& jpegLoader);

// Decodes the song and the images of a content list ahead of the content
// step, on threads of their own, so that it happens while the loading screen
// fades in. The content step takes them in the list's order. The list is read
// quietly: a list that cannot be read or a section that is broken gives fewer
// images (or none, or no song), and the content step reports the fault as it
// would without.
class ContentPrefetch
{
public:
    explicit ContentPrefetch(const std::string& contentList, int workers = getDefaultWorkers());
    // Drops the images not begun, waits for those being decoded and ends the threads.
    ~ContentPrefetch();
    ContentPrefetch(const ContentPrefetch&) = delete;
    ContentPrefetch& operator=(const ContentPrefetch&) = delete;

    // Images found in the list.
    size_t getCount() const { return m_images.size(); }
    // Hands over the image at `index` of the textures section once it is
    // decoded, when it was found there with the same kind, path and
    // premultiply as `wanted`; false otherwise (and for a second take).
    bool take(size_t index, const PreparedImage& wanted, PreparedImage& image);

    // The song's decoding, begun at once when the list names a song file;
    // handed over (once) when it decodes `file`, else null.
    Reference<SongDecode> takeSong(const std::string& file);

    // Threads for this machine: half the processors, one to four.
    static int getDefaultWorkers();

private:
    class Worker;
    friend class Worker;

    // Starts the threads after the first (on the first).
    void launch();
    void work();

    std::vector<PreparedImage> m_images;
    // Per image: 0 waiting, 1 decoded, 2 handed over or dropped.
    std::vector<int> m_states;
    size_t m_next;
    bool m_stopping;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Reference<Thread>> m_workers;
    Reference<SongDecode> m_song;
};
