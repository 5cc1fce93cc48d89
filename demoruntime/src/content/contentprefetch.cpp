// The song and images of the content list decoded ahead of time.
#include "contentprefetch.h"

#include "core/regularfile.h"
#include "core/thread.h"
#include "io/jpegloader.h"
#include "io/pngloader.h"
#include "sound/songdecode.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <tinyxml.h>

const char* const CUBE_FACE_SUFFIXES[6] = {"_c00.png", "_c01.png", "_c02.png", "_c03.png", "_c04.png", "_c05.png"};

namespace
{
bool startsWith(const char* value, const char* prefix)
{
    return std::strncmp(value, prefix, std::strlen(prefix)) == 0;
}
}

TiXmlElement* firstTextureElement(TiXmlElement* textures)
{
    TiXmlElement* element = textures->FirstChildElement("image");
    if (element == nullptr)
        element = textures->FirstChildElement("cubemap");
    return element;
}

PreparedImage describeImage(TiXmlElement* element, const char* file, bool cube)
{
    PreparedImage image;
    image.cube = cube;
    image.path = std::string("data/textures/") + file;
    const char* premult = element->Attribute("premult");
    image.premultiply = !cube && premult != nullptr && std::strcmp(premult, "yes") == 0;
    return image;
}

void prepareImage(PreparedImage& image, PNGLoader& pngLoader, JPEGLoader& jpegLoader)
{
    image.files.clear();
    if (!image.cube)
    {
        ImageLoader* loader = nullptr;
        if (pngLoader.canLoad(image.path))
            loader = &pngLoader;
        else if (jpegLoader.canLoad(image.path))
            loader = &jpegLoader;
        if (loader == nullptr)
            return;
        image.files.emplace_back();
        PreparedFile& file = image.files.back();
        LogHold hold;
        pngLoader.setPremultiply(image.premultiply);
        file.decoded = loader->decodeMipmapped(image.path, file.image);
        pngLoader.setPremultiply(false);
        file.lines = hold.take();
        return;
    }
    pngLoader.setPremultiply(false);
    for (const char* suffix : CUBE_FACE_SUFFIXES)
    {
        image.files.emplace_back();
        PreparedFile& file = image.files.back();
        LogHold hold;
        unsigned char* pixels = nullptr;
        DecodedImage& face = file.image;
        file.decoded = pngLoader.loadImage(image.path + suffix, pixels, face.width, face.height, face.channels,
                                           face.format);
        face.pixels.reset(pixels);
        face.prefix = "PNG";
        file.lines = hold.take();
        if (!file.decoded)
            return;
    }
}

class ContentPrefetch::Worker : public Thread
{
public:
    Worker(ContentPrefetch& owner, bool launcher) : m_owner(owner), m_launcher(launcher) {}

protected:
    void run() override
    {
        if (m_launcher)
            m_owner.launch();
        m_owner.work();
    }

private:
    ContentPrefetch& m_owner;
    bool m_launcher;
};

ContentPrefetch::ContentPrefetch(const std::string& contentList, int workers)
    : m_next(0), m_stopping(false)
{
    TiXmlDocument document;
    // Anything but a regular file is left to the content step, which says so.
    if (!isRegularFile(contentList) || !document.LoadFile(contentList.c_str()))
        return;
    TiXmlElement* demo = document.FirstChildElement("demo");
    if (demo == nullptr)
        return;
    // The song first: it takes longest.
    TiXmlElement* song = demo->FirstChildElement("song");
    const char* songFile = song != nullptr ? song->Attribute("file") : nullptr;
    if (songFile != nullptr)
    {
        m_song = new SongDecode(std::string("data/") + songFile);
        m_song->begin();
    }
    TiXmlElement* textures = demo->FirstChildElement("textures");
    if (textures == nullptr)
        return;
    // The list as the content step walks it; it stops at the first element it
    // cannot load, so nothing after such an element is needed.
    for (TiXmlElement* element = firstTextureElement(textures); element != nullptr;
         element = element->NextSiblingElement())
    {
        const char* name = element->Attribute("name");
        const char* file = element->Attribute("file");
        const char* kind = element->Value();
        bool image = startsWith(kind, "image");
        if (name == nullptr || file == nullptr || (!image && !startsWith(kind, "cubemap")))
            break;
        m_images.push_back(describeImage(element, file, !image));
    }
    m_states.assign(m_images.size(), 0);

    // The first thread starts the others, so that the caller does not wait
    // for each to come up while the first ones already decode.
    int count = std::min(std::max(workers, 1), static_cast<int>(m_images.size()));
    for (int i = 0; i < count; ++i)
        m_workers.push_back(new Worker(*this, i == 0));
    // Without a thread nothing would ever be decoded here: the content step
    // then decodes each image itself.
    if (m_workers.empty() || !m_workers.front()->start())
    {
        m_workers.clear();
        m_images.clear();
        m_states.clear();
    }
}

void ContentPrefetch::launch()
{
    for (size_t i = 1; i < m_workers.size(); ++i)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopping)
                return;
        }
        // A thread that cannot be started leaves the work to the others.
        m_workers[i]->start();
    }
}

ContentPrefetch::~ContentPrefetch()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    // The first thread first: once it has ended, the others it started are known.
    for (Reference<Thread>& worker : m_workers)
        worker->join();
    m_workers.clear();
    // A decoding not handed over is waited for here.
    m_song = nullptr;
}

Reference<SongDecode> ContentPrefetch::takeSong(const std::string& file)
{
    Reference<SongDecode> song;
    if (m_song != nullptr && m_song->getFile() == file)
        song = m_song;
    m_song = nullptr;
    return song;
}

void ContentPrefetch::work()
{
    PNGLoader pngLoader;
    JPEGLoader jpegLoader;
    for (;;)
    {
        size_t index = 0;
        PreparedImage image;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Images already handed over as not wanted are skipped.
            while (m_next < m_images.size() && m_states[m_next] != 0)
                ++m_next;
            if (m_stopping || m_next >= m_images.size())
                return;
            index = m_next++;
            image.cube = m_images[index].cube;
            image.path = m_images[index].path;
            image.premultiply = m_images[index].premultiply;
        }
        prepareImage(image, pngLoader, jpegLoader);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_states[index] == 0)
            {
                m_images[index].files = std::move(image.files);
                m_states[index] = 1;
            }
        }
        m_changed.notify_all();
    }
}

bool ContentPrefetch::take(size_t index, const PreparedImage& wanted, PreparedImage& image)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (index >= m_images.size() || m_states[index] == 2)
        return false;
    if (!m_images[index].sameSource(wanted))
    {
        // Not what the list holds now: decoding it would be wasted.
        m_states[index] = 2;
        return false;
    }
    m_changed.wait(lock, [this, index] { return m_states[index] != 0; });
    if (m_states[index] != 1)
        return false;
    image = std::move(m_images[index]);
    m_images[index].files.clear();
    m_states[index] = 2;
    return true;
}

int ContentPrefetch::getDefaultWorkers()
{
    int processors = static_cast<int>(std::thread::hardware_concurrency());
    return std::min(4, std::max(1, processors / 2));
}
