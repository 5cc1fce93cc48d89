// The content list "data/demo.xml": song, render targets, programs, images
// and meshes, each registered by name. The first error ends the reading.
#include "contentreader.h"

#include "contentdocument.h"
#include "contentnames.h"
#include "contentprefetch.h"
#include "core/logger.h"
#include "programbuilders.h"
#include "io/jpegloader.h"
#include "io/pngloader.h"
#include "io/rawmeshloader.h"
#include "io/shaderloader.h"
#include "rend/deviceerror.h"
#include "rend/framebuffer.h"
#include "rend/framebufferregistry.h"
#include "rend/meshregistry.h"
#include "rend/mesh.h"
#include "rend/renderbuffer.h"
#include "rend/texture2d.h"
#include "rend/texturecube.h"
#include "rend/textureregistry.h"
#include "sound/song.h"
#include "sound/songdecode.h"
#include "sound/sounddevice.h"
#include "startuptimes.h"

#include <GL/glew.h>
#include <cstdlib>
#include <cstring>
#include <tinyxml.h>
#include <vector>

namespace
{
void log(const char* text)
{
    Logger::getInstance()->log(text);
}

// Names for messages: an absent attribute prints as nothing.
const char* text(const char* value)
{
    return value != nullptr ? value : "";
}

bool startsWith(const char* value, const char* prefix)
{
    return std::strncmp(value, prefix, std::strlen(prefix)) == 0;
}

// The optional sampler child of a texture element, applied to its state.
// name is the texture's name in the framebuffer section, null in the textures section.
bool readSampler(TiXmlElement* element, const char* name, TextureState& state)
{
    // Without a sampler child, the caller's defaults stand unchanged and the element counts as
    // valid.
    TiXmlElement* sampler = element->FirstChildElement("sampler");
    if (sampler == nullptr)
        return true;
    Logger* logger = Logger::getInstance();
    // A filtering or wrap element that is present must carry at least one of its attributes, or
    // the whole content read fails. With only one given, for example mag="linear", only magFilter
    // changes.
    if (TiXmlElement* filtering = sampler->FirstChildElement("filtering"))
    {
        const char* mag = filtering->Attribute("mag");
        const char* min = filtering->Attribute("min");
        if (mag == nullptr && min == nullptr)
        {
            // A texture from the framebuffers section is named in the message; one from the
            // textures section is not.
            if (name != nullptr)
                logger->logf("Unable to find filtering attributes for texture %s", name);
            else
                logger->log("Unable to find filtering attributes");
            return false;
        }
        parseFilterModes(mag, min, state);
    }
    if (TiXmlElement* wrap = sampler->FirstChildElement("wrap"))
    {
        const char* s = wrap->Attribute("s");
        const char* t = wrap->Attribute("t");
        const char* r = wrap->Attribute("r");
        if (s == nullptr && t == nullptr && r == nullptr)
        {
            if (name != nullptr)
                logger->logf("Unable to find wrap attributes for texture %s", name);
            else
                logger->log("Unable to find wrap attributes");
            return false;
        }
        parseWrapModes(s, t, r, state);
    }
    return true;
}

// The attributes every render target of the framebuffers section needs: its
// name, size (by the size syntax, from the window size) and pixel format.
// kind names the element in the messages ("texture", "renderbuffer").
bool readTargetAttributes(TiXmlElement* element, const char* kind, int windowWidth, int windowHeight,
                          const char*& name, int& width, int& height, PixelFormat& format)
{
    Logger* logger = Logger::getInstance();
    name = element->Attribute("name");
    const char* widthText = element->Attribute("width");
    const char* heightText = element->Attribute("height");
    const char* formatText = element->Attribute("format");
    // All four attributes must be present before any is parsed. The message still names the
    // element's kind when the name itself is absent, printing the name empty.
    if (name == nullptr || widthText == nullptr || heightText == nullptr || formatText == nullptr)
    {
        logger->logf("Missing attributes in %s %s", kind, text(name));
        return false;
    }
    // The presets make "screen" sizes relative to the window. With a 1280x720 window,
    // width="screen/2" and height="screen/2" give 640x360, while "screen/0" gives 0, which the
    // check below rejects.
    width = windowWidth;
    height = windowHeight;
    parseSize(widthText, heightText, width, height);
    format = parsePixelFormat(formatText);
    // A size text without digits keeps the window size and passes; only an unknown format or a
    // size below 1 fails here.
    if (format == PF_UNKNOWN || width < 1 || height < 1)
    {
        logger->logf("Invalid attributes in %s %s", kind, name);
        return false;
    }
    return true;
}

// The cube side for each face file, in CUBE_FACE_SUFFIXES order: face i of the files is uploaded
// to CUBE_FACE_SIDES[i].
const CubeSide CUBE_FACE_SIDES[] = {CS_POSITIVE_X, CS_NEGATIVE_X, CS_POSITIVE_Y,
                                    CS_NEGATIVE_Y, CS_POSITIVE_Z, CS_NEGATIVE_Z};

// A decoded image's texture with its levels; null, after the decoder's
// lines, when no loader takes its kind or its file could not be read.
Reference<Texture> createImage(PreparedImage& image)
{
    // Empty files means prepareImage found no loader willing to take the path's kind.
    if (image.files.empty())
    {
        Logger::getInstance()->logf("ERROR! Unable to find suitable loader for %s\n", image.path.c_str());
        return Reference<Texture>();
    }
    PreparedFile& file = image.files.front();
    // The decoder's held lines are written first, so its own messages come before any failure
    // reported from here.
    Logger::getInstance()->replay(file.lines);
    if (!file.decoded)
        return Reference<Texture>();
    return ImageLoader::createMipmapped(file.image);
}

// A cube map from its six decoded faces; null when a face could not be read
// or differs in size or format from the first.
Reference<Texture> createCubeMap(PreparedImage& image)
{
    Reference<TextureCube> cube;
    int firstWidth = 0, firstHeight = 0;
    PixelFormat firstFormat = PF_UNKNOWN;
    for (int face = 0; face < 6; ++face)
    {
        std::string path = image.path + CUBE_FACE_SUFFIXES[face];
        // prepareImage stops at the first face it cannot read, so a face past the end of files was
        // never tried and counts as unread.
        bool read = static_cast<size_t>(face) < image.files.size();
        DecodedImage decoded;
        if (read)
        {
            PreparedFile& file = image.files[static_cast<size_t>(face)];
            Logger::getInstance()->replay(file.lines);
            read = file.decoded;
            // The pixels are moved out of the prepared file; the prepared image is not expected to
            // be used again after this call.
            decoded = std::move(file.image);
        }
        int width = decoded.width, height = decoded.height;
        PixelFormat format = decoded.format;
        // The first face fixes the size and format for all six and creates the cube's storage;
        // later faces are only compared against it.
        if (read && face == 0)
        {
            firstWidth = width;
            firstHeight = height;
            firstFormat = format;
            cube = new TextureCube();
            // The sampler state is set once, while the cube is bound, before any face is uploaded.
            if (cube->create(width, height, format))
            {
                cube->bind();
                TextureState state = cube->getTextureState();
                state.magFilter = LINEAR;
                state.minFilter = LINEAR;
                state.wrapS = CLAMP_TO_EDGE;
                state.wrapT = CLAMP_TO_EDGE;
                state.wrapR = CLAMP_TO_EDGE;
                cube->setTextureState(state);
            }
            else
            {
                read = false;
                // A failed create drops the cube, so the !read branch below returns without
                // unbinding anything.
                cube = nullptr;
            }
        }
        else if (read && (width != firstWidth || height != firstHeight || format != firstFormat))
        {
            Logger::getInstance()->logf("Cube map face %s differs from the first face in size or format",
                                        path.c_str());
            read = false;
        }
        // Only level 0 is uploaded for each face.
        if (read)
            cube->uploadData(CUBE_FACE_SIDES[face], 0, decoded.pixels.get(), 0);
        if (!read)
        {
            // The cube stays bound across the loop, so it is unbound here before the early return.
            if (cube != nullptr)
                cube->unbind();
            return Reference<Texture>();
        }
    }
    cube->unbind();
    return Reference<Texture>(cube.get());
}
}

ContentReader::ContentReader(int windowWidth, int windowHeight, float anisotropy,
                             const Reference<SoundDevice>& soundDevice)
    : m_windowWidth(windowWidth), m_windowHeight(windowHeight), m_anisotropy(anisotropy), m_soundDevice(soundDevice),
      m_prefetch(nullptr), m_songStart(0.0f), m_songStop(-1.0f), m_looping(false), m_songBPM(0)
{
}

ContentReader::~ContentReader() {}

bool ContentReader::read(const std::string& file)
{
    Logger* logger = Logger::getInstance();
    // The section brackets every message the reading logs, whether it succeeds or fails.
    logger->beginSection("content");
    bool ok = readDocument(file);
    logger->endSection("content");
    return ok;
}

bool ContentReader::readDocument(const std::string& file)
{
    TiXmlDocument document;
    if (!loadContentDocument(file, document))
        return false;
    TiXmlElement* demo = document.FirstChildElement("demo");
    if (demo == nullptr)
    {
        log("Unable to find demo element");
        return false;
    }
    // The song decodes on a thread of its own while the rest of the list
    // loads; it is joined (and a failure reported) after the rest, whether
    // that loaded or not.
    StartupTimes times;
    // Each later step runs only while ok is still true, so the first failure skips every remaining
    // section.
    bool ok = readSong(demo);
    times.mark("song started");
    ok = ok && readFramebuffers(demo);
    times.mark("render targets");
    ok = ok && readShaders(demo);
    times.mark("programs");
    ok = ok && readTextures(demo);
    times.mark("images");
    ok = ok && readModels(demo);
    times.mark("meshes");
    // finishSong is called on its own line, because writing ok && finishSong() would skip the wait
    // whenever ok is already false.
    bool songOk = finishSong();
    times.mark("song wait");
    ok = ok && songOk;
    // The timing summary is logged only for a complete, successful read.
    if (ok)
        log(times.describe("Read in").c_str());
    return ok;
}

bool ContentReader::readSong(TiXmlElement* demo)
{
    TiXmlElement* song = demo->FirstChildElement("song");
    if (song == nullptr)
    {
        log("Unable to find song element");
        return false;
    }
    const char* file = song->Attribute("file");
    if (file == nullptr)
    {
        log("Song without file attribute");
        return false;
    }
    // A tempo of 0 or below would stop the beat clock (or run it backwards).
    int bpm = 0;
    // QueryIntAttribute fails both when bpm is absent and when it is not a number; both cases are
    // reported as missing.
    if (song->QueryIntAttribute("bpm", &bpm) != TIXML_SUCCESS || bpm <= 0)
    {
        log("Song without bpm attribute");
        return false;
    }

    // The defaults are reset on each read. No start gives start 0 and stop -1; start without stop
    // gives stop 0; looping is read only when both are given. For example, start="12.5" alone
    // yields start 12.5, stop 0 and no looping.
    m_songStart = 0.0f;
    m_songStop = -1.0f;
    m_looping = false;
    float start = 0.0f;
    if (song->QueryFloatAttribute("start", &start) == TIXML_SUCCESS)
    {
        m_songStart = start;
        float stop = 0.0f;
        if (song->QueryFloatAttribute("stop", &stop) == TIXML_SUCCESS)
        {
            m_songStop = stop;
            m_looping = parseBoolean(song->Attribute("looping"));
        }
        else
        {
            m_songStop = 0.0f;
        }
    }

    // Without a sound device no song can be loaded, so the same message a failed load would give
    // is reported here, before any decoding begins.
    if (m_soundDevice == nullptr)
    {
        Logger::getInstance()->logf("Unable to load song data/%s", file);
        return false;
    }
    // The file and tempo are kept for finishSong, which reports the file on failure and sets the
    // tempo on success.
    m_songFile = file;
    m_songBPM = bpm;
    // Begun ahead of time when a prefetch has it.
    std::string path = std::string("data/") + file;
    // takeSong hands over the prefetched decode only when its path matches exactly; in every other
    // case a new decode is begun here.
    m_songDecode = m_prefetch != nullptr ? m_prefetch->takeSong(path) : Reference<SongDecode>();
    if (m_songDecode == nullptr)
    {
        m_songDecode = new SongDecode(path);
        m_songDecode->begin();
    }
    return true;
}

bool ContentReader::finishSong()
{
    // A null decode means readSong failed before starting one and has already logged why, so
    // returning true avoids a second message.
    if (m_songDecode == nullptr)
        return true;
    m_song = m_soundDevice->loadSong(*m_songDecode);
    // The decode is released once loadSong has used it, whether or not the load succeeded.
    m_songDecode = nullptr;
    if (m_song == nullptr)
    {
        Logger::getInstance()->logf("Unable to load song data/%s", m_songFile.c_str());
        return false;
    }
    m_song->setBPM(m_songBPM);
    return true;
}

bool ContentReader::readFramebuffers(TiXmlElement* demo)
{
    TiXmlElement* framebuffers = demo->FirstChildElement("framebuffers");
    if (framebuffers == nullptr)
    {
        log("Unable to find framebuffers element");
        return false;
    }
    // The order of the four loops matters. Attachments are looked up by name in the registry, so
    // every texture, cubemap and renderbuffer is registered before any fbo is built, whatever
    // their order in the file. Images of the textures section are read later, so they cannot be
    // attached.
    for (TiXmlElement* e = framebuffers->FirstChildElement("texture"); e; e = e->NextSiblingElement("texture"))
        if (!readFramebufferTexture(e, false))
            return false;
    for (TiXmlElement* e = framebuffers->FirstChildElement("cubemap"); e; e = e->NextSiblingElement("cubemap"))
        if (!readFramebufferTexture(e, true))
            return false;
    for (TiXmlElement* e = framebuffers->FirstChildElement("renderbuffer"); e;
         e = e->NextSiblingElement("renderbuffer"))
        if (!readRenderBuffer(e))
            return false;
    for (TiXmlElement* e = framebuffers->FirstChildElement("fbo"); e; e = e->NextSiblingElement("fbo"))
        if (!readFramebuffer(e))
            return false;
    return true;
}

bool ContentReader::readFramebufferTexture(TiXmlElement* element, bool cube)
{
    const char* name = nullptr;
    int width = 0, height = 0;
    PixelFormat format = PF_UNKNOWN;
    // Messages say "texture" for cubemap elements too.
    if (!readTargetAttributes(element, "texture", m_windowWidth, m_windowHeight, name, width, height, format))
        return false;

    Reference<Texture> texture;
    if (cube)
    {
        Reference<TextureCube> cubeMap(new TextureCube());
        if (cubeMap->create(width, height, format))
            texture = cubeMap.get();
    }
    else
    {
        Reference<Texture2D> plain(new Texture2D());
        if (plain->create(width, height, format))
            texture = plain.get();
    }
    // A failed create leaves texture null for either kind, so both are reported by this one check.
    if (texture == nullptr)
    {
        Logger::getInstance()->logf("Unable to create texture %s", name);
        return false;
    }

    // Render targets default to nearest filtering and edge clamping, which the optional sampler
    // child may override.
    TextureState state = texture->getTextureState();
    state.magFilter = NEAREST;
    state.minFilter = NEAREST;
    state.wrapS = CLAMP_TO_EDGE;
    state.wrapT = CLAMP_TO_EDGE;
    state.wrapR = CLAMP_TO_EDGE;
    // Comparison is turned off for 2D targets only; cube targets keep the value that
    // getTextureState returned.
    if (!cube)
        state.compare = false;
    if (!readSampler(element, name, state))
        return false;
    texture->bind();
    texture->setTextureState(state);
    texture->unbind();
    TextureRegistry::add(name, texture);
    return true;
}

bool ContentReader::readRenderBuffer(TiXmlElement* element)
{
    const char* name = nullptr;
    int width = 0, height = 0;
    PixelFormat format = PF_UNKNOWN;
    if (!readTargetAttributes(element, "renderbuffer", m_windowWidth, m_windowHeight, name, width, height, format))
        return false;
    Reference<RenderBuffer> buffer(new RenderBuffer());
    if (!buffer->create(width, height, format))
    {
        Logger::getInstance()->logf("Unable to create renderbuffer %s", name);
        return false;
    }
    // Renderbuffers go into the texture registry, so readFramebuffer finds them by name in the
    // same way as textures.
    TextureRegistry::add(name, Reference<Texture>(buffer.get()));
    return true;
}

bool ContentReader::readFramebuffer(TiXmlElement* element)
{
    Logger* logger = Logger::getInstance();
    Reference<Framebuffer> framebuffer(new Framebuffer());
    const char* name = element->Attribute("name");
    if (name == nullptr)
    {
        log("FBO without name");
        return false;
    }
    for (TiXmlElement* a = element->FirstChildElement("attachment"); a; a = a->NextSiblingElement("attachment"))
    {
        const char* bufferName = a->Attribute("buffer");
        const char* typeText = a->Attribute("type");
        if (bufferName == nullptr || typeText == nullptr)
        {
            logger->logf("FBO %s attachment without buffer or type", name);
            return false;
        }
        // MAX_ATTACHMENTS is findName's miss value, so any result at or above it is an unknown
        // type.
        int type = parseAttachmentType(typeText);
        if (type >= MAX_ATTACHMENTS)
        {
            logger->logf("FBO %s unknown attachment type %s", name, typeText);
            return false;
        }
        Reference<Texture> texture = TextureRegistry::get(bufferName);
        if (texture == nullptr)
        {
            logger->logf("Unable to find attachment %s FBO %s", bufferName, name);
            return false;
        }
        // Each attachment is added in document order; create below builds the framebuffer from all
        // of them at once.
        framebuffer->addAttachment(static_cast<AttachmentType>(type), texture, 0, 0);
    }
    if (!framebuffer->create())
    {
        logger->logf("Unable to create FBO %s", name);
        return false;
    }
    FramebufferRegistry::add(name, framebuffer);
    return true;
}

bool ContentReader::readShaders(TiXmlElement* demo)
{
    ShaderLoader loader;
    loader.setBasePath("data/shaders/");
    loader.setDumpPath("dump/");
    TiXmlElement* shaders = demo->FirstChildElement("shaders");
    if (shaders == nullptr)
    {
        log("Unable to find shaders element");
        return false;
    }
    for (TiXmlElement* e = shaders->FirstChildElement("program"); e; e = e->NextSiblingElement("program"))
        if (!readProgram(e, loader))
            return false;
    return true;
}

bool ContentReader::readProgram(TiXmlElement* element, ShaderLoader& loader)
{
    Logger* logger = Logger::getInstance();
    const char* vert = element->Attribute("vert");
    const char* geom = element->Attribute("geom");
    const char* frag = element->Attribute("frag");
    bool vertex = true, fragment = true, geometry = false;
    // With none of the three attributes, a vertex and fragment program is assumed. Once any of
    // them is given, each one left out counts as "no", and only the exact text "yes" counts as
    // yes.
    if (vert != nullptr || geom != nullptr || frag != nullptr)
    {
        vertex = vert != nullptr && std::strcmp(vert, "yes") == 0;
        geometry = geom != nullptr && std::strcmp(geom, "yes") == 0;
        fragment = frag != nullptr && std::strcmp(frag, "yes") == 0;
    }
    const char* name = element->Attribute("name");
    if (name == nullptr)
    {
        log("Program without name");
        return false;
    }

    bool built;
    // A feedback child takes precedence, and the vert, geom and frag flags are not consulted for
    // it.
    if (TiXmlElement* feedback = element->FirstChildElement("feedback"))
    {
        VaryingBufferMode mode = parseVaryingBufferMode(feedback->Attribute("type"));
        std::vector<const char*> varyings;
        for (TiXmlElement* v = feedback->FirstChildElement("varying"); v; v = v->NextSiblingElement("varying"))
        {
            const char* varying = v->Attribute("name");
            if (varying == nullptr)
            {
                logger->logf("Feedback varying without name %s", name);
                return false;
            }
            varyings.push_back(varying);
        }
        // An empty varying list is passed as null with a count of 0.
        built = buildFeedbackProgram(name, varyings.empty() ? nullptr : varyings.data(),
                                     static_cast<int>(varyings.size()), mode, loader);
    }
    else if (vertex && fragment && !geometry)
    {
        built = buildProgram(name, loader);
    }
    else if (vertex && fragment && geometry)
    {
        built = buildGeometryProgram(name, loader);
    }
    else
    {
        // For example, geom="yes" given alone clears vertex and fragment, so the element ends up
        // here.
        logger->logf("Program without shaders %s", name);
        return false;
    }
    if (!built)
    {
        logger->logf("Unable to load program %s", name);
        return false;
    }
    return true;
}

bool ContentReader::readTextures(TiXmlElement* demo)
{
    Logger* logger = Logger::getInstance();
    PNGLoader pngLoader;
    JPEGLoader jpegLoader;
    // The image decoders deliver tightly packed rows.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    CheckGLError(__FILE__, "DemoApplication::loadContentFromXML", __LINE__, nullptr);

    TiXmlElement* textures = demo->FirstChildElement("textures");
    if (textures == nullptr)
    {
        log("Unable to find textures element");
        return false;
    }
    // index counts every element walked, just as ContentPrefetch counts the same siblings from
    // firstTextureElement, so equal indices name the same element.
    size_t index = 0;
    // Every sibling after the first image or cubemap is walked, whatever its tag; an element of
    // any other kind leaves texture null and ends the read.
    for (TiXmlElement* element = firstTextureElement(textures); element != nullptr;
         element = element->NextSiblingElement(), ++index)
    {
        const char* name = element->Attribute("name");
        const char* file = element->Attribute("file");
        if (name == nullptr || file == nullptr)
        {
            log("malformed image/cubemap element");
            return false;
        }
        const char* kind = element->Value();
        bool image = startsWith(kind, "image");
        Reference<Texture> texture;
        if (image || startsWith(kind, "cubemap"))
        {
            PreparedImage wanted = describeImage(element, file, !image);
            // Decoded ahead of time when a prefetch has it, else here and now.
            PreparedImage prepared;
            // take waits until the prefetch has decoded this image. It returns false when the
            // prefetch has no image at this index or its kind, path or premultiply differ, and the
            // image is then decoded on this thread with this call's loaders.
            if (m_prefetch == nullptr || !m_prefetch->take(index, wanted, prepared))
            {
                prepared = std::move(wanted);
                prepareImage(prepared, pngLoader, jpegLoader);
            }
            texture = image ? createImage(prepared) : createCubeMap(prepared);
        }
        if (texture == nullptr)
        {
            logger->logf("Unable to load image/cubemap %s\n", name);
            return false;
        }
        // The texture is registered before its sampler state is set, under the name the element
        // gives.
        TextureRegistry::add(name, texture);

        // The defaults depend on the type: images repeat with trilinear minification, while cube
        // maps and 1D textures clamp with plain linear filtering.
        TextureState state = texture->getTextureState();
        TextureType type = texture->getType();
        if (type == TEXTURE_1D)
        {
            state.magFilter = LINEAR;
            state.minFilter = LINEAR;
            state.wrapS = CLAMP_TO_EDGE;
            state.wrapT = CLAMP_TO_EDGE;
        }
        else if (type == TEXTURE_2D)
        {
            state.magFilter = LINEAR;
            state.minFilter = LINEAR_MIPMAP_LINEAR;
            state.wrapS = REPEAT;
            state.wrapT = REPEAT;
        }
        else if (type == TEXTURE_CUBE)
        {
            state.magFilter = LINEAR;
            state.minFilter = LINEAR;
            state.wrapS = CLAMP_TO_EDGE;
            state.wrapT = CLAMP_TO_EDGE;
            state.wrapR = CLAMP_TO_EDGE;
        }
        // The sampler child overrides these defaults; a null name makes its messages leave out the
        // texture's name.
        if (!readSampler(element, nullptr, state))
            return false;

        texture->bind();
        texture->setTextureState(state);
        // Anisotropy is applied to 2D images only, and only above 1, since 1 means plain
        // filtering.
        if (type == TEXTURE_2D && m_anisotropy > 1.0f)
        {
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, m_anisotropy);
            CheckGLError(__FILE__, "DemoApplication::loadContentFromXML", __LINE__, nullptr);
        }
        texture->unbind();
        // Images come with their mipmap levels from the loaders.
    }
    return true;
}

bool ContentReader::readModels(TiXmlElement* demo)
{
    RAWMeshLoader loader;
    TiXmlElement* models = demo->FirstChildElement("models");
    if (models == nullptr)
    {
        log("Unable to find models element");
        return false;
    }
    for (TiXmlElement* e = models->FirstChildElement("mesh"); e; e = e->NextSiblingElement("mesh"))
    {
        const char* name = e->Attribute("name");
        const char* file = e->Attribute("file");
        if (name == nullptr || file == nullptr)
        {
            log("Unable to find mesh attributes");
            return false;
        }
        // Mesh files are looked up under data/models/, and the first one that fails to load ends
        // the read.
        Reference<Mesh> mesh = loader.load(std::string("data/models/") + file);
        if (mesh == nullptr)
        {
            Logger::getInstance()->logf("Unable to load mesh %s", file);
            return false;
        }
        MeshRegistry::add(name, mesh);
    }
    return true;
}
