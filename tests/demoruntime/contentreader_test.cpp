// The content list reader on a real OpenGL context, with a small data set
// written into a private directory.
#include "audiowriter.h"
#include "contentreader.h"
#include "core/logger.h"
#include "glcontext.h"
#include "contentprefetch.h"
#include "io/jpegloader.h"
#include "io/pngloader.h"
#include "rend/mipmaplevels.h"
#include "jpegwriter.h"
#include "pngwriter.h"
#include "rend/framebuffer.h"
#include "rend/framebufferregistry.h"
#include "rend/mesh.h"
#include "rend/primitivetype.h"
#include "rend/meshregistry.h"
#include "rend/program.h"
#include "rend/programregistry.h"
#include "rend/renderbuffer.h"
#include "rend/texture2d.h"
#include "rend/texturecube.h"
#include "rend/textureregistry.h"
#include "rmshwriter.h"
#include "sound/song.h"
#include "sound/sounddevice.h"
#include "testsupport.h"

#include <GL/glew.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <tinyxml.h>

namespace
{
// These are minimal GLSL 330 stages: a pass-through vertex stage and a fragment stage that writes
// white. The "lit" program reuses them and adds LIT_GEOM, which passes each point through.
const char* const FLAT_VERT = "#version 330 core\n"
                              "in vec3 POSITION;\n"
                              "void main() { gl_Position = vec4(POSITION, 1.0); }\n";
const char* const FLAT_FRAG = "#version 330 core\n"
                              "out vec4 color;\n"
                              "void main() { color = vec4(1.0); }\n";
const char* const LIT_GEOM = "#version 330 core\n"
                             "layout(points) in;\n"
                             "layout(points, max_vertices = 1) out;\n"
                             "void main() { gl_Position = gl_in[0].gl_Position; EmitVertex(); EndPrimitive(); }\n";
// CAPTURE_VERT and CAPTURE_GEOM form the transform-feedback program. The geometry stage writes
// "moved", the varying the tests capture, and there is no fragment stage for this pair.
const char* const CAPTURE_VERT = "#version 330 core\n"
                                 "in vec3 POSITION;\n"
                                 "out vec3 position;\n"
                                 "void main() { position = POSITION; }\n";
const char* const CAPTURE_GEOM = "#version 330 core\n"
                                 "layout(points) in;\n"
                                 "layout(points, max_vertices = 1) out;\n"
                                 "in vec3 position[];\n"
                                 "out vec3 moved;\n"
                                 "void main() { moved = position[0] + vec3(1.0); EmitVertex(); EndPrimitive(); }\n";

void writeText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Every byte gets the same value, so a picture or cube face can be recognised from any one of its
// texels.
ColorImage picture(int width, int height, int channels, unsigned char value)
{
    ColorImage image;
    image.width = width;
    image.height = height;
    image.channels = channels;
    image.pixels.assign(static_cast<size_t>(width) * height * channels, value);
    return image;
}

// A content list from its sections; each argument is the whole element text.
std::string demo(const std::string& song = "<song file=\"song.ogg\" bpm=\"140\"/>",
                 const std::string& framebuffers = "<framebuffers/>", const std::string& shaders = "<shaders/>",
                 const std::string& textures = "<textures/>", const std::string& models = "<models/>")
{
    // Sections are joined in the fixed order song, framebuffers, shaders, textures, models, one
    // per line. An empty song argument therefore leaves "<demo>\n\n" in the text.
    return "<?xml version=\"1.0\"?>\n<demo>\n" + song + "\n" + framebuffers + "\n" + shaders + "\n" + textures +
           "\n" + models + "\n</demo>\n";
}

// Each helper wraps element text in its section's tag, for use as the matching argument of demo.
std::string framebuffers(const std::string& inside)
{
    return "<framebuffers>" + inside + "</framebuffers>";
}
std::string shaders(const std::string& inside)
{
    return "<shaders>" + inside + "</shaders>";
}
std::string textures(const std::string& inside)
{
    return "<textures>" + inside + "</textures>";
}
std::string models(const std::string& inside)
{
    return "<models>" + inside + "</models>";
}

class ContentReaderTest : public testsupport::GLTest
{
protected:
    // The window is small so that sizes relative to the screen are easy to check: "screen" gives
    // 160x90, and screen/2 by screen/3 gives 80x30.
    static const int WINDOW_WIDTH = 160;
    static const int WINDOW_HEIGHT = 90;

    void SetUp() override
    {
        // The GL context from GLTest must exist before anything that creates textures. Then the
        // working directory moves to the test's temporary directory, so data/ paths resolve there.
        GLTest::SetUp();
        m_previousDirectory = std::filesystem::current_path().string();
        std::filesystem::current_path(tempDir());
        makeDataSet();
        // SDL's dummy audio driver is used when no driver is set, so the sound device can open
        // where there is no audio hardware. A driver set from outside is left alone.
        if (getenv("SDL_AUDIODRIVER") == nullptr)
            setenv("SDL_AUDIODRIVER", "dummy", 1);
        m_soundDevice = new SoundDevice();
        ASSERT_TRUE(m_soundDevice->initiate(nullptr));
        // The registries start after the data set is written, so each test begins with empty
        // registries.
        initiateRegistries();
    }

    void TearDown() override
    {
        terminateRegistries();
        // The song is dropped before the device it was loaded through, and the GL context goes
        // last, after every registry is terminated.
        m_song = nullptr;
        m_soundDevice = nullptr;
        std::filesystem::current_path(m_previousDirectory);
        GLTest::TearDown();
    }

    void initiateRegistries()
    {
        // Calling terminate and then initiate empties every registry. The case loops do this
        // between cases, so names registered in one case do not affect the next.
        TextureRegistry::initiate();
        FramebufferRegistry::initiate();
        ProgramRegistry::initiate();
        MeshRegistry::initiate();
    }
    void terminateRegistries()
    {
        TextureRegistry::terminate();
        FramebufferRegistry::terminate();
        ProgramRegistry::terminate();
        MeshRegistry::terminate();
    }

    void makeDataSet()
    {
        for (const char* dir : {"data", "data/shaders", "data/textures/cube", "data/models", "dump"})
            std::filesystem::create_directories(dir);
        // A quiet sine wave of 4410 two-channel frames at 44100 Hz, written as the Ogg file every
        // valid list names.
        std::vector<float> silence(2 * 4410, 0.0f);
        for (size_t i = 0; i < silence.size(); ++i)
            silence[i] = 0.1f * std::sin(0.05f * static_cast<float>(i));
        ASSERT_TRUE(writeOggVorbis("data/song.ogg", silence.data(), 4410, 2, 44100, 0.3));

        writeText("data/shaders/flat.vert", FLAT_VERT);
        writeText("data/shaders/flat.frag", FLAT_FRAG);
        // "lit" reuses the flat stages and adds a geometry stage. "broken" has a vertex stage that
        // does not compile and a valid fragment stage.
        writeText("data/shaders/lit.vert", FLAT_VERT);
        writeText("data/shaders/lit.frag", FLAT_FRAG);
        writeText("data/shaders/lit.geom", LIT_GEOM);
        writeText("data/shaders/capture.vert", CAPTURE_VERT);
        writeText("data/shaders/capture.geom", CAPTURE_GEOM);
        writeText("data/shaders/broken.vert", "#version 330 core\nthis is not glsl\n");
        writeText("data/shaders/broken.frag", FLAT_FRAG);

        // wall is 8x8 RGBA at value 200. row is a single 4x1 RGB row, which becomes a 1D texture.
        // photo is an 8x8 JPEG. picture.bmp has no loader.
        ASSERT_TRUE(writeColorPng("data/textures/wall.png", picture(8, 8, 4, 200)));
        ASSERT_TRUE(writeColorPng("data/textures/row.png", picture(4, 1, 3, 90)));
        ColorImage photo = picture(8, 8, 3, 120);
        ASSERT_TRUE(writeJPEG("data/textures/photo.jpg", photo.pixels.data(), 8, 8, 90));
        writeText("data/textures/picture.bmp", "BM");
        // sky faces are 4x4 RGB filled with 40 times the face index. In "size", face 3 is 8x8. In
        // "format", face 5 has four channels. "short" stops after faces 0 to 3.
        for (int face = 0; face < 6; ++face)
        {
            std::string suffix = "_c0" + std::to_string(face) + ".png";
            ASSERT_TRUE(writeColorPng("data/textures/cube/sky" + suffix, picture(4, 4, 3, 40 * face)));
            // A face of another size, and a face of another format.
            ASSERT_TRUE(writeColorPng("data/textures/cube/size" + suffix, picture(face == 3 ? 8 : 4, face == 3 ? 8 : 4, 3, 1)));
            ASSERT_TRUE(writeColorPng("data/textures/cube/format" + suffix, picture(4, 4, face == 5 ? 4 : 3, 1)));
            if (face < 4)
            {
                ASSERT_TRUE(writeColorPng("data/textures/cube/short" + suffix, picture(4, 4, 3, 1)));
            }
        }

        // One triangle with three indices in a single triangle bin, written as the .rmsh file that
        // the models section loads.
        rmshwriter::MeshSource source;
        source.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        source.indices = {0, 1, 2};
        source.bins = {rmshwriter::makeIndexBin(source.indices, 0, 3, PT_TRIANGLES)};
        rmsh::MeshData mesh;
        ASSERT_TRUE(rmshwriter::buildMeshData(source, mesh));
        ASSERT_TRUE(rmshwriter::writeFile("data/models/triangle.rmsh", mesh));
    }

    // Each call rewrites data/demo.xml, clears the log and reads with a fresh reader. The song and
    // its start, stop and looping are copied into the fixture before the reader is destroyed at
    // the end of the call.
    bool read(const std::string& xml, float anisotropy = 0.0f, bool prefetch = false)
    {
        writeText("data/demo.xml", xml);
        clearLog();
        ContentReader reader(WINDOW_WIDTH, WINDOW_HEIGHT, anisotropy, m_soundDevice);
        // With prefetch off the pointer is null, so setContentPrefetch gets null. With it on, the
        // prefetch reads the same list and outlives the read.
        std::unique_ptr<ContentPrefetch> images(prefetch ? new ContentPrefetch("data/demo.xml") : nullptr);
        reader.setContentPrefetch(images.get());
        bool ok = reader.read("data/demo.xml");
        m_song = reader.getSong();
        m_songStart = reader.getSongStart();
        m_songStop = reader.getSongStop();
        m_looping = reader.getLooping();
        return ok;
    }

    // The reader's own lines inside its log section (one tab deep).
    std::vector<std::string> readerLines()
    {
        std::vector<std::string> lines;
        // Only lines starting with exactly one tab are kept, with that tab removed. Lines of
        // nested entries (two or more tabs) and lines at the top level are dropped.
        for (const std::string& line : logLines())
            if (line.size() > 1 && line[0] == '\t' && line[1] != '\t')
                lines.push_back(line.substr(1));
        return lines;
    }

    std::string m_previousDirectory;
    Reference<SoundDevice> m_soundDevice;
    Reference<Song> m_song;
    float m_songStart = 0.0f;
    float m_songStop = 0.0f;
    bool m_looping = false;
};

struct BrokenCase
{
    const char* what;
    std::string xml;
    // The reader's last message (loaders may log before it); empty lines in the
    // message, written with a trailing line end, are ignored.
    const char* message;
};

// Every level of a texture (each face of a cube map) as RGBA bytes, in order.
std::vector<std::vector<unsigned char>> textureLevels(const Reference<Texture>& texture)
{
    // A null texture gives an empty list, so a texture missing in one run compares unequal to one
    // present in the other.
    std::vector<std::vector<unsigned char>> levels;
    if (texture == nullptr)
        return levels;
    texture->bind();
    // Pack alignment 1 makes the read-back rows tightly packed, matching the width x height x 4
    // buffer for any width.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<GLenum> targets;
    // A cube map is read face by face in GL face-enum order, each face with all its levels. 1D and
    // 2D textures have a single target.
    if (texture->getType() == TEXTURE_CUBE)
        for (int face = 0; face < 6; ++face)
            targets.push_back(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face);
    else
        targets.push_back(texture->getType() == TEXTURE_1D ? GL_TEXTURE_1D : GL_TEXTURE_2D);
    for (GLenum target : targets)
        for (int level = 0;; ++level)
        {
            // Levels are read until GL reports a zero size, so the count follows what was actually
            // allocated. Every level is fetched as RGBA bytes, whatever its stored format.
            GLint width = 0, height = 0;
            glGetTexLevelParameteriv(target, level, GL_TEXTURE_WIDTH, &width);
            glGetTexLevelParameteriv(target, level, GL_TEXTURE_HEIGHT, &height);
            if (width <= 0 || height <= 0)
                break;
            std::vector<unsigned char> texels(static_cast<size_t>(width) * height * 4);
            glGetTexImage(target, level, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
            levels.push_back(std::move(texels));
        }
    texture->unbind();
    return levels;
}

// Checks that a registered 2D texture holds the file's picture and, level by
// level, what halving it one level after the other gives.
void expectPictureAndLevels(const std::string& name, ImageLoader& loader, const std::string& file)
{
    // The file is decoded again with the given loader, so that loader's premultiply setting
    // decides the expected base level.
    unsigned char* decoded = nullptr;
    int width = 0, height = 0, channels = 0;
    PixelFormat format = PF_UNKNOWN;
    ASSERT_TRUE(loader.loadImage(file, decoded, width, height, channels, format)) << file;
    std::vector<unsigned char> level(decoded, decoded + static_cast<size_t>(width) * height * channels);
    delete[] decoded;
    Reference<Texture> texture = TextureRegistry::get(name);
    ASSERT_TRUE(texture != nullptr) << name;
    ASSERT_EQ(TEXTURE_2D, texture->getType()) << name;
    // The GL layouts are indexed by channel count minus one, so the read-back bytes have the same
    // layout as the decoded picture.
    const GLenum layouts[] = {GL_RED, GL_RG, GL_RGB, GL_RGBA};
    texture->bind();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (int index = 0;; ++index)
    {
        std::vector<unsigned char> held(level.size());
        // Level index of the texture is read into a buffer of the expected level's size and must
        // match it byte for byte.
        glGetTexImage(GL_TEXTURE_2D, index, layouts[channels - 1], GL_UNSIGNED_BYTE, held.data());
        EXPECT_TRUE(held == level) << name << " level " << index;
        // The loop ends once the 1x1 level has been compared, so the texture must hold every level
        // down to 1x1.
        if (width == 1 && height == 1)
            break;
        std::vector<unsigned char> below;
        // width and height are passed both as the input size and as the outputs, so after the call
        // they hold the size of the level just made.
        MipmapLevels::downsample(level.data(), width, height, channels, below, width, height);
        level.swap(below);
    }
    texture->unbind();
}

// The log without the line of the reading's times, which differ from run to run.
std::vector<std::string> withoutTimes(const std::vector<std::string>& lines)
{
    std::vector<std::string> kept;
    for (const std::string& line : lines)
        if (line.find("Read in ") == std::string::npos)
            kept.push_back(line);
    return kept;
}

std::string lastMessage(const std::vector<std::string>& lines)
{
    // Walks backward to the last line that is neither empty nor "[content]", and returns an empty
    // string when there is none.
    for (size_t i = lines.size(); i-- > 0;)
        if (!lines[i].empty() && lines[i] != "[content]")
            return lines[i];
    return "";
}
}

TEST_F(ContentReaderTest, EveryBrokenContentListFailsWithItsMessageInsideTheContentSection)
{
    // A valid render target to attach, so each fbo case fails because of its fbo element alone.
    const std::string fbTexture = "<texture name=\"t\" width=\"16\" height=\"16\" format=\"rgba_8888\"/>";
    // The song cases pass their own song element, and every other case passes an empty string,
    // which the loop replaces with the valid song. Some faults share a message: a bpm that is not
    // a positive number reads as missing, and sizes are checked against the 160x90 window, so
    // "screen/200" of 90 gives 0 and is refused like width 0.
    const BrokenCase cases[] = {
        {"not xml", "<demo><song", "XML: "},
        {"no demo", "<show/>", "Unable to find demo element"},
        {"no song", "<demo><framebuffers/></demo>", "Unable to find song element"},
        {"song without file", demo("<song bpm=\"140\"/>"), "Song without file attribute"},
        {"song without bpm", demo("<song file=\"song.ogg\"/>"), "Song without bpm attribute"},
        {"song bpm not a number", demo("<song file=\"song.ogg\" bpm=\"fast\"/>"), "Song without bpm attribute"},
        {"song bpm 0", demo("<song file=\"song.ogg\" bpm=\"0\"/>"), "Song without bpm attribute"},
        {"song bpm negative", demo("<song file=\"song.ogg\" bpm=\"-140\"/>"), "Song without bpm attribute"},
        {"song missing", demo("<song file=\"nothing.ogg\" bpm=\"140\"/>"), "Unable to load song data/nothing.ogg"},
        {"no framebuffers", demo("<song file=\"song.ogg\" bpm=\"140\"/>", "<fb/>"),
         "Unable to find framebuffers element"},
        {"texture without format", demo(std::string(), framebuffers("<texture name=\"t\" width=\"4\" height=\"4\"/>")),
         "Missing attributes in texture t"},
        {"texture without name", demo(std::string(), framebuffers("<texture width=\"4\" height=\"4\" format=\"red_8\"/>")),
         "Missing attributes in texture "},
        {"texture rgb_fp32", demo(std::string(), framebuffers("<texture name=\"t\" width=\"4\" height=\"4\" format=\"rgb_fp32\"/>")),
         "Invalid attributes in texture t"},
        {"texture format in capitals",
         demo(std::string(), framebuffers("<texture name=\"t\" width=\"4\" height=\"4\" format=\"RGBA_8888\"/>")),
         "Invalid attributes in texture t"},
        {"texture width 0", demo(std::string(), framebuffers("<texture name=\"t\" width=\"0\" height=\"4\" format=\"red_8\"/>")),
         "Invalid attributes in texture t"},
        {"texture screen/0",
         demo(std::string(), framebuffers("<texture name=\"t\" width=\"screen/0\" height=\"screen\" format=\"red_8\"/>")),
         "Invalid attributes in texture t"},
        {"texture screen/2 of a 1-pixel axis",
         demo(std::string(), framebuffers("<texture name=\"t\" width=\"screen\" height=\"screen/200\" format=\"red_8\"/>")),
         "Invalid attributes in texture t"},
        {"cube map with a bad format",
         demo(std::string(), framebuffers("<cubemap name=\"c\" width=\"8\" height=\"8\" format=\"depth_stencil\"/>")),
         "Invalid attributes in texture c"},
        {"texture filtering without attributes",
         demo(std::string(), framebuffers("<texture name=\"t\" width=\"4\" height=\"4\" format=\"red_8\">"
                                          "<sampler><filtering/></sampler></texture>")),
         "Unable to find filtering attributes for texture t"},
        {"texture wrap without attributes",
         demo(std::string(), framebuffers("<texture name=\"t\" width=\"4\" height=\"4\" format=\"red_8\">"
                                          "<sampler><wrap/></sampler></texture>")),
         "Unable to find wrap attributes for texture t"},
        {"renderbuffer without height",
         demo(std::string(), framebuffers("<renderbuffer name=\"r\" width=\"4\" format=\"depth_24\"/>")),
         "Missing attributes in renderbuffer r"},
        {"renderbuffer bad format",
         demo(std::string(), framebuffers("<renderbuffer name=\"r\" width=\"4\" height=\"4\" format=\"depth24\"/>")),
         "Invalid attributes in renderbuffer r"},
        {"renderbuffer screen/0",
         demo(std::string(), framebuffers("<renderbuffer name=\"r\" width=\"screen\" height=\"screen/0\" format=\"depth_24\"/>")),
         "Invalid attributes in renderbuffer r"},
        {"fbo without name", demo(std::string(), framebuffers(fbTexture + "<fbo><attachment buffer=\"t\" type=\"color0\"/></fbo>")),
         "FBO without name"},
        {"attachment type color8",
         demo(std::string(), framebuffers(fbTexture + "<fbo name=\"f\"><attachment buffer=\"t\" type=\"color8\"/></fbo>")),
         "FBO f unknown attachment type color8"},
        {"attachment of an unknown buffer",
         demo(std::string(), framebuffers(fbTexture + "<fbo name=\"f\"><attachment buffer=\"u\" type=\"color0\"/></fbo>")),
         "Unable to find attachment u FBO f"},
        {"attachment of an image of the textures section",
         demo(std::string(), framebuffers("<fbo name=\"f\"><attachment buffer=\"wall\" type=\"color0\"/></fbo>"), "<shaders/>",
              textures("<image name=\"wall\" file=\"wall.png\"/>")),
         "Unable to find attachment wall FBO f"},
        {"attachment without buffer",
         demo(std::string(), framebuffers(fbTexture + "<fbo name=\"f\"><attachment type=\"color0\"/></fbo>")),
         "FBO f attachment without buffer or type"},
        {"attachment without type",
         demo(std::string(), framebuffers(fbTexture + "<fbo name=\"f\"><attachment buffer=\"t\"/></fbo>")),
         "FBO f attachment without buffer or type"},
        {"incomplete fbo",
         demo(std::string(), framebuffers("<texture name=\"d\" width=\"4\" height=\"4\" format=\"depth_24\"/>"
                                          "<fbo name=\"f\"><attachment buffer=\"d\" type=\"color0\"/></fbo>")),
         "Unable to create FBO f"},
        {"no shaders", demo(std::string(), "<framebuffers/>", "<programs/>"), "Unable to find shaders element"},
        {"program without name", demo(std::string(), "<framebuffers/>", shaders("<program vert=\"yes\" frag=\"yes\"/>")),
         "Program without name"},
        {"program with only a geometry stage",
         demo(std::string(), "<framebuffers/>", shaders("<program name=\"lit\" geom=\"yes\"/>")), "Program without shaders lit"},
        {"program with vert yes and frag no",
         demo(std::string(), "<framebuffers/>", shaders("<program name=\"flat\" vert=\"yes\" frag=\"no\"/>")),
         "Program without shaders flat"},
        {"program with stage flags in capitals",
         demo(std::string(), "<framebuffers/>", shaders("<program name=\"flat\" vert=\"YES\" frag=\"yes\"/>")),
         "Program without shaders flat"},
        {"feedback varying without name",
         demo(std::string(), "<framebuffers/>",
              shaders("<program name=\"capture\"><feedback><varying name=\"moved\"/><varying/></feedback></program>")),
         "Feedback varying without name capture"},
        {"program that does not compile", demo(std::string(), "<framebuffers/>", shaders("<program name=\"broken\"/>")),
         "Unable to load program broken"},
        {"program without files", demo(std::string(), "<framebuffers/>", shaders("<program name=\"nothing\"/>")),
         "Unable to load program nothing"},
        {"no textures", demo(std::string(), "<framebuffers/>", "<shaders/>", "<images/>"), "Unable to find textures element"},
        {"image without file", demo(std::string(), "<framebuffers/>", "<shaders/>", textures("<image name=\"wall\"/>")),
         "malformed image/cubemap element"},
        {"image of an unknown kind",
         demo(std::string(), "<framebuffers/>", "<shaders/>", textures("<image name=\"p\" file=\"picture.bmp\"/>")),
         "Unable to load image/cubemap p"},
        {"image file missing", demo(std::string(), "<framebuffers/>", "<shaders/>", textures("<image name=\"m\" file=\"missing.png\"/>")),
         "Unable to load image/cubemap m"},
        {"mesh inside textures",
         demo(std::string(), "<framebuffers/>", "<shaders/>",
              textures("<image name=\"wall\" file=\"wall.png\"/><mesh name=\"tri\" file=\"triangle.rmsh\"/>")),
         "Unable to load image/cubemap tri"},
        {"cube map with a face missing",
         demo(std::string(), "<framebuffers/>", "<shaders/>", textures("<cubemap name=\"c\" file=\"cube/short\"/>")),
         "Unable to load image/cubemap c"},
        {"cube map with a face of another size",
         demo(std::string(), "<framebuffers/>", "<shaders/>", textures("<cubemap name=\"c\" file=\"cube/size\"/>")),
         "Unable to load image/cubemap c"},
        {"cube map with a face of another format",
         demo(std::string(), "<framebuffers/>", "<shaders/>", textures("<cubemap name=\"c\" file=\"cube/format\"/>")),
         "Unable to load image/cubemap c"},
        {"image filtering without attributes",
         demo(std::string(), "<framebuffers/>", "<shaders/>",
              textures("<image name=\"wall\" file=\"wall.png\"><sampler><filtering/></sampler></image>")),
         "Unable to find filtering attributes"},
        {"image wrap without attributes",
         demo(std::string(), "<framebuffers/>", "<shaders/>",
              textures("<image name=\"wall\" file=\"wall.png\"><sampler><wrap/></sampler></image>")),
         "Unable to find wrap attributes"},
        {"no models", demo(std::string(), "<framebuffers/>", "<shaders/>", "<textures/>", "<meshes/>"),
         "Unable to find models element"},
        {"mesh without file", demo(std::string(), "<framebuffers/>", "<shaders/>", "<textures/>", models("<mesh name=\"tri\"/>")),
         "Unable to find mesh attributes"},
        {"mesh file missing",
         demo(std::string(), "<framebuffers/>", "<shaders/>", "<textures/>", models("<mesh name=\"m\" file=\"missing.rmsh\"/>")),
         "Unable to load mesh missing.rmsh"},
    };
    for (const BrokenCase& c : cases)
    {
        // The "<demo>\n\n" left by an empty song argument is 8 characters long, and it is replaced
        // by the same opening plus the valid song line.
        std::string xml = c.xml;
        // An empty song argument stands for the valid song.
        size_t empty = xml.find("<demo>\n\n");
        if (empty != std::string::npos)
            xml.replace(empty, 8, "<demo>\n<song file=\"song.ogg\" bpm=\"140\"/>\n");
        // Resetting the registries per case means a name registered by an earlier case cannot make
        // this one fail or pass.
        terminateRegistries();
        initiateRegistries();
        EXPECT_FALSE(read(xml)) << c.what;
        std::vector<std::string> lines = logLines();
        ASSERT_FALSE(lines.empty()) << c.what;
        // Even on failure, the reader's output is enclosed in its section, so "[content]" is both
        // the first and the last log line.
        EXPECT_EQ("[content]", lines.front()) << c.what;
        EXPECT_EQ("[content]", lines.back()) << c.what;
        // The parser's own description follows "XML: ".
        std::string expected = c.message;
        std::string got = lastMessage(readerLines());
        // For the XML case only the "XML: " prefix is compared, because the rest is the parser's
        // own text.
        if (expected == "XML: ")
            got = got.substr(0, expected.size());
        EXPECT_EQ(expected, got) << c.what << "\n" << logText();
    }
}

TEST_F(ContentReaderTest, AMissingFileIsNamed)
{
    clearLog();
    // The reader is used directly, without the read helper, so no data/demo.xml is written and the
    // path does not exist.
    ContentReader reader(WINDOW_WIDTH, WINDOW_HEIGHT, 0.0f, m_soundDevice);
    EXPECT_FALSE(reader.read("data/none.xml"));
    std::vector<std::string> lines = readerLines();
    // Exactly two reader lines are expected: the reader's message naming the path, then the
    // parser's description after "XML: ".
    ASSERT_EQ(2u, lines.size()) << logText();
    EXPECT_EQ("Unable to load data/none.xml", lines[0]);
    EXPECT_EQ(0u, lines[1].find("XML: ")) << lines[1];
}

TEST_F(ContentReaderTest, SongSettingsFollowStartStopAndLooping)
{
    struct Case
    {
        const char* attributes;
        float start, stop;
        bool looping;
    };
    // Without a valid start, stop is -1 and looping is false. A start that is not a number counts
    // as no start, so "stop=32" is ignored there. looping is read like parseBoolean, so "on" gives
    // false.
    const Case cases[] = {
        {"", 0.0f, -1.0f, false},
        {"start=\"16\" stop=\"32\" looping=\"yes\"", 16.0f, 32.0f, true},
        {"start=\"16\" stop=\"32\" looping=\"Yes\"", 16.0f, 32.0f, true},
        {"start=\"16\" stop=\"32\" looping=\"1\"", 16.0f, 32.0f, true},
        {"start=\"16\" stop=\"32\" looping=\"TRUE\"", 16.0f, 32.0f, true},
        {"start=\"16\" stop=\"32\" looping=\"on\"", 16.0f, 32.0f, false},
        {"start=\"16\" stop=\"32\"", 16.0f, 32.0f, false},
        // A start without a stop: stop 0 and no loop, whatever looping says.
        {"start=\"16\" looping=\"yes\"", 16.0f, 0.0f, false},
        {"start=\"x\" stop=\"32\" looping=\"yes\"", 0.0f, -1.0f, false},
        {"stop=\"32\" looping=\"yes\"", 0.0f, -1.0f, false},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(read(demo(std::string("<song file=\"song.ogg\" bpm=\"140\" ") + c.attributes + "/>"))) << logText();
        ASSERT_TRUE(m_song != nullptr);
        EXPECT_EQ(140, m_song->getBPM());
        EXPECT_EQ(c.start, m_songStart) << c.attributes;
        EXPECT_EQ(c.stop, m_songStop) << c.attributes;
        EXPECT_EQ(c.looping, m_looping) << c.attributes;
    }
}

TEST_F(ContentReaderTest, RenderTargetsAreSizedMadeAndAttached)
{
    // The fbo elements come before the buffers they attach, and "replaced" attaches two textures
    // to color0, one after the other.
    std::string list = framebuffers(
        "<fbo name=\"gbuffer\">"
        "  <attachment buffer=\"colour\" type=\"color0\"/>"
        "  <attachment buffer=\"normals\" type=\"color1\"/>"
        "  <attachment buffer=\"depth\" type=\"depth\"/>"
        "</fbo>"
        "<fbo name=\"replaced\">"
        "  <attachment buffer=\"normals\" type=\"color0\"/>"
        "  <attachment buffer=\"colour\" type=\"color0\"/>"
        "  <attachment buffer=\"stencil\" type=\"depth_stencil\"/>"
        "</fbo>"
        "<renderbuffer name=\"stencil\" width=\"screen\" height=\"screen\" format=\"depth_stencil_24_8\"/>"
        "<texture name=\"colour\" width=\"screen\" height=\"screen\" format=\"rgba_8888\"/>"
        "<texture name=\"normals\" width=\"screen\" height=\"screen\" format=\"rgba_fp16\">"
        "  <sampler><filtering mag=\"linear\" min=\"trilinear\"/><wrap s=\"repeat\" t=\"mirrored repeat\"/></sampler>"
        "</texture>"
        "<texture name=\"depth\" width=\"screen\" height=\"screen\" format=\"depth_24\"/>"
        "<texture name=\"half\" width=\"screen/2\" height=\"screen/3\" format=\"red_8\"/>"
        "<texture name=\"fixed\" width=\"64\" height=\"fullscreen\" format=\"red_fp16\"/>"
        "<cubemap name=\"probe\" width=\"16\" height=\"16\" format=\"rgba_8888\"/>");
    ASSERT_TRUE(read(demo(std::string("<song file=\"song.ogg\" bpm=\"140\"/>"), list))) << logText();

    struct Size
    {
        const char* name;
        int width, height;
    };
    // On the 160x90 window, "screen" gives 160x90 and screen/2 by screen/3 gives 80x30.
    // "fullscreen" reads as the window height of 90, next to a fixed width of 64.
    for (const Size& s : {Size{"colour", 160, 90}, Size{"half", 80, 30}, Size{"fixed", 64, 90}, Size{"depth", 160, 90}})
    {
        Reference<Texture> texture = TextureRegistry::get(s.name);
        ASSERT_TRUE(texture != nullptr) << s.name;
        ASSERT_EQ(TEXTURE_2D, texture->getType()) << s.name;
        Texture2D* plain = static_cast<Texture2D*>(texture.get());
        EXPECT_EQ(s.width, plain->getWidth()) << s.name;
        EXPECT_EQ(s.height, plain->getHeight()) << s.name;
        // Render targets sample nearest, clamped, and depth without comparison.
        const TextureState& state = texture->getTextureState();
        EXPECT_EQ(NEAREST, state.minFilter) << s.name;
        EXPECT_EQ(NEAREST, state.magFilter) << s.name;
        EXPECT_EQ(CLAMP_TO_EDGE, state.wrapS) << s.name;
        EXPECT_EQ(CLAMP_TO_EDGE, state.wrapT) << s.name;
        EXPECT_FALSE(state.compare) << s.name;
    }
    const TextureState& normals = TextureRegistry::get("normals")->getTextureState();
    EXPECT_EQ(LINEAR, normals.magFilter);
    // "trilinear" is not a min-filter name, so min stays at the render target's NEAREST while mag
    // takes LINEAR. wrapR is not named and stays clamped to the edge.
    EXPECT_EQ(NEAREST, normals.minFilter);
    EXPECT_EQ(REPEAT, normals.wrapS);
    EXPECT_EQ(MIRRORED_REPEAT, normals.wrapT);
    EXPECT_EQ(CLAMP_TO_EDGE, normals.wrapR);

    ASSERT_TRUE(TextureRegistry::get("probe") != nullptr);
    EXPECT_EQ(TEXTURE_CUBE, TextureRegistry::get("probe")->getType());
    ASSERT_TRUE(TextureRegistry::get("stencil") != nullptr);
    EXPECT_EQ(TEXTURE_RENDER_BUFFER, TextureRegistry::get("stencil")->getType());

    Reference<Framebuffer> gbuffer = FramebufferRegistry::get("gbuffer");
    ASSERT_TRUE(gbuffer != nullptr);
    EXPECT_NE(0u, gbuffer->getID());
    // The two colour attachments give two draw buffers; the depth attachment adds none.
    EXPECT_EQ(2, gbuffer->getNumDrawBuffers());
    EXPECT_TRUE(gbuffer->getAttachment(AT_COLOR1).texture == TextureRegistry::get("normals"));
    EXPECT_TRUE(gbuffer->getAttachment(AT_DEPTH).texture == TextureRegistry::get("depth"));
    // A later attachment of the same slot replaces the earlier one.
    Reference<Framebuffer> replaced = FramebufferRegistry::get("replaced");
    ASSERT_TRUE(replaced != nullptr);
    // normals was attached to color0 first and colour after it, so colour is the one kept.
    EXPECT_TRUE(replaced->getAttachment(AT_COLOR0).texture == TextureRegistry::get("colour"));
}

TEST_F(ContentReaderTest, ProgramsAreBuiltByTheirStageFlags)
{
    // flat has no stage flags and still gets vertex and fragment stages. lit names all three
    // stages. capture says vert="no" but has a feedback element.
    std::string list = shaders("<program name=\"flat\"/>"
                               "<program name=\"lit\" vert=\"yes\" frag=\"yes\" geom=\"yes\"/>"
                               "<program name=\"capture\" vert=\"no\"><feedback type=\"separate\">"
                               "<varying name=\"moved\"/></feedback></program>");
    ASSERT_TRUE(read(demo(std::string("<song file=\"song.ogg\" bpm=\"140\"/>"), "<framebuffers/>", list)))
        << logText();
    Reference<Program> flat = ProgramRegistry::get("flat");
    ASSERT_TRUE(flat != nullptr);
    EXPECT_EQ("flat", flat->getName());
    EXPECT_TRUE(flat->getVertexShader() != nullptr);
    EXPECT_TRUE(flat->getFragmentShader() != nullptr);
    EXPECT_TRUE(flat->getGeometryShader() == nullptr);
    Reference<Program> lit = ProgramRegistry::get("lit");
    ASSERT_TRUE(lit != nullptr);
    EXPECT_TRUE(lit->getGeometryShader() != nullptr);
    // A feedback program takes the vertex and geometry stages whatever the flags say.
    Reference<Program> capture = ProgramRegistry::get("capture");
    ASSERT_TRUE(capture != nullptr);
    EXPECT_TRUE(capture->getVertexShader() != nullptr);
    EXPECT_TRUE(capture->getGeometryShader() != nullptr);
    EXPECT_TRUE(capture->getFragmentShader() == nullptr);
    // The mode and varying count are read back from the linked GL program, which shows that the
    // feedback element reached the link.
    GLint mode = 0, count = 0;
    glGetProgramiv(capture->getID(), GL_TRANSFORM_FEEDBACK_BUFFER_MODE, &mode);
    glGetProgramiv(capture->getID(), GL_TRANSFORM_FEEDBACK_VARYINGS, &count);
    EXPECT_EQ(GL_SEPARATE_ATTRIBS, mode);
    EXPECT_EQ(1, count);
}

TEST_F(ContentReaderTest, AProgramThatCannotBeBuiltFailsTheListAndTheLogNamesItsFiles)
{
    // Before, a stage that could not be read was left out and the program
    // linked without it: a missing fragment stage drew white.
    const std::string flatFrag = FLAT_FRAG;
    const std::string afterVersion = flatFrag.substr(flatFrag.find('\n') + 1);
    auto fragWith = [&](const std::string& name, const std::string& directive) {
        writeText("data/shaders/" + name + ".vert", FLAT_VERT);
        writeText("data/shaders/" + name + ".frag", "#version 330 core\n" + directive + "\n" + afterVersion);
    };
    // These programs cover an include of itself, a pair that includes each other, an include that
    // does not exist, an include naming a directory, and an empty include.
    fragWith("self", "#include <include/self.glsl>");
    fragWith("mutual", "#include <include/a.glsl>");
    fragWith("noinclude", "#include <include/nothere.glsl>");
    fragWith("folder", "#include <include>");
    fragWith("empty", "#include <include/empty.glsl>");
    std::filesystem::create_directories("data/shaders/include");
    writeText("data/shaders/include/self.glsl", "// itself\n#include <include/self.glsl>\n");
    writeText("data/shaders/include/a.glsl", "#include <include/b.glsl>\n");
    writeText("data/shaders/include/b.glsl", "#include <include/a.glsl>\n");
    writeText("data/shaders/include/empty.glsl", "");
    writeText("data/shaders/nofrag.vert", FLAT_VERT);
    writeText("data/shaders/emptyfrag.vert", FLAT_VERT);
    writeText("data/shaders/emptyfrag.frag", "");
    writeText("data/shaders/nogeom.vert", FLAT_VERT);
    writeText("data/shaders/nogeom.frag", FLAT_FRAG);
    writeText("data/shaders/unlinked.vert", FLAT_VERT);
    // Compiles, but the function it calls is defined nowhere.
    writeText("data/shaders/unlinked.frag", "#version 330 core\nout vec4 color;\nvec4 shade();\n"
                                            "void main() { color = shade(); }\n");

    struct Case
    {
        const char* program;
        const char* element;
        // Texts the log's lines must hold, besides the reader's own message.
        std::vector<std::string> lines;
    };
    // A cycle report lists the chain from the innermost include out to the stage file's line. The
    // second nofrag case uses feedback, which asks for a geometry stage that nofrag lacks.
    const Case cases[] = {
        {"self", "<program name=\"self\"/>",
         {"Shader include cycle: data/shaders/include/self.glsl included from data/shaders/include/self.glsl",
          "Included from data/shaders/include/self.glsl line 2", "Included from data/shaders/self.frag line 2"}},
        {"mutual", "<program name=\"mutual\"/>",
         {"Shader include cycle: data/shaders/include/a.glsl included from data/shaders/include/b.glsl",
          "Included from data/shaders/include/b.glsl line 1", "Included from data/shaders/include/a.glsl line 1",
          "Included from data/shaders/mutual.frag line 2"}},
        {"noinclude", "<program name=\"noinclude\"/>",
         {"Unable to open shader include: data/shaders/include/nothere.glsl",
          "Included from data/shaders/noinclude.frag line 2"}},
        {"folder", "<program name=\"folder\"/>",
         {"Unable to open shader include: data/shaders/include", "Included from data/shaders/folder.frag line 2"}},
        {"empty", "<program name=\"empty\"/>",
         {"Unable to open shader include: data/shaders/include/empty.glsl",
          "Included from data/shaders/empty.frag line 2"}},
        {"nofrag", "<program name=\"nofrag\"/>", {"Unable to open shader: data/shaders/nofrag.frag"}},
        {"emptyfrag", "<program name=\"emptyfrag\"/>", {"Unable to open shader: data/shaders/emptyfrag.frag"}},
        {"nogeom", "<program name=\"nogeom\" vert=\"yes\" frag=\"yes\" geom=\"yes\"/>",
         {"Unable to open shader: data/shaders/nogeom.geom"}},
        {"nofrag", "<program name=\"nofrag\"><feedback><varying name=\"moved\"/></feedback></program>",
         {"Unable to open shader: data/shaders/nofrag.geom"}},
        // The compiler's report names the file, the linker's the program.
        {"broken", "<program name=\"broken\"/>", {" : data/shaders/broken.vert "}},
        {"unlinked", "<program name=\"unlinked\"/>", {" : unlinked "}},
        {"capture", "<program name=\"capture\"><feedback><varying name=\"unwritten\"/></feedback></program>",
         {" : capture "}},
    };
    for (const Case& c : cases)
    {
        terminateRegistries();
        initiateRegistries();
        // A program that builds comes first and stays registered.
        EXPECT_FALSE(read(demo(std::string("<song file=\"song.ogg\" bpm=\"140\"/>"), "<framebuffers/>",
                               shaders(std::string("<program name=\"flat\"/>") + c.element))))
            << c.element;
        EXPECT_TRUE(ProgramRegistry::get("flat") != nullptr) << c.element;
        // The failing program itself is never registered, not even under its name.
        EXPECT_TRUE(ProgramRegistry::get(c.program) == nullptr) << c.element;
        EXPECT_EQ(std::string("Unable to load program ") + c.program, lastMessage(readerLines()))
            << c.element << "\n" << logText();
        std::vector<std::string> lines = readerLines();
        // An expected text may match any part of any reader line, so the compiler's and linker's
        // own wording around the file or program name does not matter.
        for (const std::string& expected : c.lines)
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                    [&](const std::string& line) { return line.find(expected) != std::string::npos; }))
                << c.element << ": " << expected << "\n" << logText();
    }
}

TEST_F(ContentReaderTest, ImagesCubeMapsAndMeshesGetTheirDefaults)
{
    std::string list = textures("<cubemap name=\"never\" file=\"cube/short\"/>"
                                "<image name=\"wall\" file=\"wall.png\"/>"
                                "<image name=\"photo\" file=\"photo.jpg\">"
                                "  <sampler><filtering min=\"nearest\"/><wrap s=\"edge\" t=\"border\"/></sampler>"
                                "</image>"
                                "<imagestrip name=\"row\" file=\"row.png\"/>"
                                "<cubemap name=\"sky\" file=\"cube/sky\"/>"
                                "<image name=\"wall\" file=\"photo.jpg\"/>");
    // 4.0f is the requested anisotropy. The texture receives the smaller of it and the driver's
    // maximum, as checked below.
    ASSERT_TRUE(read(demo(std::string("<song file=\"song.ogg\" bpm=\"140\"/>"), "<framebuffers/>", "<shaders/>", list,
                          models("<mesh name=\"tri\" file=\"triangle.rmsh\"/>")),
                     4.0f))
        << logText();

    // A cube map before the first image is never read.
    EXPECT_TRUE(TextureRegistry::get("never") == nullptr);

    Reference<Texture> wall = TextureRegistry::get("wall");
    ASSERT_TRUE(wall != nullptr);
    ASSERT_EQ(TEXTURE_2D, wall->getType());
    EXPECT_EQ(PF_RGBA_8888, wall->getPixelFormat());
    const TextureState& wallState = wall->getTextureState();
    EXPECT_EQ(LINEAR, wallState.magFilter);
    EXPECT_EQ(LINEAR_MIPMAP_LINEAR, wallState.minFilter);
    EXPECT_EQ(REPEAT, wallState.wrapS);
    EXPECT_EQ(REPEAT, wallState.wrapT);
    // Mipmaps and anisotropy.
    wall->bind();
    GLint levelWidth = 0;
    // wall is 8x8, so level 3 is 1x1 (8, 4, 2, 1). A width of 1 there shows the levels were made.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 3, GL_TEXTURE_WIDTH, &levelWidth);
    GLfloat anisotropy = 0.0f;
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
    wall->unbind();
    EXPECT_EQ(1, levelWidth);
    GLfloat maxAnisotropy = 0.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAnisotropy);
    EXPECT_EQ(std::min(4.0f, maxAnisotropy), anisotropy);

    // The second "wall" was made and dropped: the first registration stays.
    EXPECT_EQ(PF_RGBA_8888, TextureRegistry::get("wall")->getPixelFormat());

    Reference<Texture> photo = TextureRegistry::get("photo");
    ASSERT_TRUE(photo != nullptr);
    // photo's sampler sets only min and the S and T wraps, so mag keeps its default LINEAR.
    EXPECT_EQ(PF_RGB_888, photo->getPixelFormat());
    EXPECT_EQ(LINEAR, photo->getTextureState().magFilter);
    EXPECT_EQ(NEAREST, photo->getTextureState().minFilter);
    EXPECT_EQ(CLAMP_TO_EDGE, photo->getTextureState().wrapS);
    EXPECT_EQ(CLAMP_TO_BORDER, photo->getTextureState().wrapT);

    // An element whose name begins with "image" is an image; one row makes a 1D texture.
    Reference<Texture> row = TextureRegistry::get("row");
    ASSERT_TRUE(row != nullptr);
    EXPECT_EQ(TEXTURE_1D, row->getType());
    // A 1D texture defaults to LINEAR minification without mipmap filtering and is clamped to the
    // edge.
    EXPECT_EQ(LINEAR, row->getTextureState().minFilter);
    EXPECT_EQ(CLAMP_TO_EDGE, row->getTextureState().wrapS);

    Reference<Texture> sky = TextureRegistry::get("sky");
    ASSERT_TRUE(sky != nullptr);
    ASSERT_EQ(TEXTURE_CUBE, sky->getType());
    EXPECT_EQ(4, static_cast<TextureCube*>(sky.get())->getWidth());
    EXPECT_EQ(LINEAR, sky->getTextureState().minFilter);
    // The cube map defaults to LINEAR minification and clamps R to the edge.
    EXPECT_EQ(CLAMP_TO_EDGE, sky->getTextureState().wrapR);
    // Each face holds its own picture: face k was filled with 40 k.
    sky->bind();
    const GLenum faces[6] = {GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
                             GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
                             GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z};
    for (int face = 0; face < 6; ++face)
    {
        unsigned char pixels[4 * 4 * 3];
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(faces[face], 0, GL_RGB, GL_UNSIGNED_BYTE, pixels);
        // Each face is filled with a single value, so checking its first byte is enough to tell
        // the faces apart.
        EXPECT_EQ(40 * face, pixels[0]) << "face " << face;
    }
    sky->unbind();

    Reference<Mesh> tri = MeshRegistry::get("tri");
    EXPECT_TRUE(tri != nullptr);
    // No GL error may be left over from the whole read.
    EXPECT_EQ(0, testsupport::drainGLErrors());
}

TEST_F(ContentReaderTest, ALaterResourceOfTheSameNameIsDroppedAndTheFirstKept)
{
    // target is declared twice in framebuffers with different sizes and once more as an image. The
    // program and the mesh are also declared twice.
    std::string list = demo(std::string("<song file=\"song.ogg\" bpm=\"140\"/>"),
                            framebuffers("<texture name=\"target\" width=\"32\" height=\"16\" format=\"rgba_8888\"/>"
                                         "<texture name=\"target\" width=\"8\" height=\"8\" format=\"red_8\"/>"),
                            shaders("<program name=\"flat\" vert=\"yes\" frag=\"yes\"/>"
                                    "<program name=\"flat\" vert=\"yes\" frag=\"yes\"/>"),
                            textures("<image name=\"target\" file=\"wall.png\"/>"),
                            models("<mesh name=\"triangle\" file=\"triangle.rmsh\"/>"
                                   "<mesh name=\"triangle\" file=\"triangle.rmsh\"/>"));
    ASSERT_TRUE(read(list)) << logText();

    Reference<Texture> target = TextureRegistry::get("target");
    ASSERT_TRUE(target != nullptr);
    ASSERT_EQ(TEXTURE_2D, target->getType());
    // The first definition, a 32x16 render target, wins over both later ones.
    EXPECT_EQ(32, static_cast<Texture2D*>(target.get())->getWidth());
    EXPECT_EQ(16, static_cast<Texture2D*>(target.get())->getHeight());
    EXPECT_TRUE(ProgramRegistry::get("flat") != nullptr);
    EXPECT_TRUE(MeshRegistry::get("triangle") != nullptr);
}

TEST_F(ContentReaderTest, SectionsAreReadInTheirOwnOrderWhereverTheyStand)
{
    // Models first and framebuffers last in the file; the framebuffer's texture
    // comes after its fbo.
    std::string xml = "<demo>" + models("<mesh name=\"tri\" file=\"triangle.rmsh\"/>") + "<textures/><shaders/>" +
                      framebuffers("<fbo name=\"f\"><attachment buffer=\"t\" type=\"color0\"/></fbo>"
                                   "<texture name=\"t\" width=\"8\" height=\"8\" format=\"rgba_8888\"/>") +
                      "<song file=\"song.ogg\" bpm=\"120\"/></demo>";
    // Loading succeeds even though the song comes last and the fbo names a texture declared after
    // it.
    ASSERT_TRUE(read(xml)) << logText();
    EXPECT_TRUE(FramebufferRegistry::get("f") != nullptr);
    EXPECT_TRUE(MeshRegistry::get("tri") != nullptr);
    EXPECT_EQ(120, m_song->getBPM());
    std::vector<std::string> lines = logLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ("[content]", lines.front());
    EXPECT_EQ("[content]", lines.back());
}

TEST_F(ContentReaderTest, TheDataSetLoads)
{
    // The build lays data/ out next to the executables.
    std::filesystem::current_path(std::filesystem::path(QV_BUILD_DATA_DIR).parent_path());
    clearLog();
    // The shipped list is read at a 1280x720 window size.
    ContentReader reader(1280, 720, 4.0f, m_soundDevice);
    ASSERT_TRUE(reader.read("data/demo.xml")) << logText();
    ASSERT_TRUE(reader.getSong() != nullptr);
    EXPECT_EQ(140, reader.getSong()->getBPM());
    EXPECT_EQ(0.0f, reader.getSongStart());
    EXPECT_TRUE(FramebufferRegistry::get("gbuffer") != nullptr);
    EXPECT_TRUE(FramebufferRegistry::get("light_accumulation") != nullptr);
    EXPECT_EQ(0, testsupport::drainGLErrors());
}

TEST_F(ContentReaderTest, ABrokenSongFailsTheListAfterTheRestHasLoadedAndAloneWithAnotherFault)
{
    // The file starts with "OggS" but holds no sound data, so loading it fails after the file has
    // been opened.
    writeText("data/broken.ogg", "OggS but not really a sound file, only some text that goes on for a while");
    // restValid false puts a missing mesh in the list. When both fail, the mesh message comes
    // first, because the song's failure is reported only after the rest of the list has been read.
    struct Case
    {
        const char* what;
        const char* song;
        bool restValid;
        // The reader's messages in order, without the sound layer's entry.
        std::vector<std::string> messages;
    } cases[] = {
        {"missing song", "gone.ogg", true, {"Unable to load song data/gone.ogg"}},
        {"broken song", "broken.ogg", true, {"Unable to load song data/broken.ogg"}},
        {"broken song and a missing mesh",
         "broken.ogg",
         false,
         {"Unable to load mesh missing.rmsh", "Unable to load song data/broken.ogg"}},
        {"good song and a missing mesh", "song.ogg", false, {"Unable to load mesh missing.rmsh"}},
    };
    // The same with the song begun ahead of time.
    for (bool prefetch : {false, true})
    {
        for (const Case& c : cases)
        {
            terminateRegistries();
            initiateRegistries();
            // Every case is run twice, without and then with a ContentPrefetch, and the outcomes
            // must agree.
            std::string mesh = c.restValid ? "triangle.rmsh" : "missing.rmsh";
            std::string list = demo(std::string("<song file=\"") + c.song + "\" bpm=\"140\"/>",
                                    framebuffers("<texture name=\"t\" width=\"8\" height=\"8\" format=\"rgba_8888\"/>"),
                                    shaders("<program name=\"flat\" vert=\"yes\" frag=\"yes\"/>"),
                                    textures("<image name=\"wall\" file=\"wall.png\"/>"),
                                    models("<mesh name=\"m\" file=\"" + mesh + "\"/>"));
            // The render target, program and image come before the mesh and all load, whatever the
            // song does.
            EXPECT_FALSE(read(list, 0.0f, prefetch)) << c.what;
            // What comes before the song's failure in the list was read while it decoded.
            EXPECT_TRUE(TextureRegistry::get("t") != nullptr) << c.what;
            EXPECT_TRUE(ProgramRegistry::get("flat") != nullptr) << c.what;
            EXPECT_TRUE(TextureRegistry::get("wall") != nullptr) << c.what;
            EXPECT_EQ(c.restValid, MeshRegistry::get("m") != nullptr) << c.what;
            std::vector<std::string> messages;
            for (const std::string& line : readerLines())
                if (line.find("Unable to") == 0)
                    messages.push_back(line);
            EXPECT_EQ(c.messages, messages) << c.what << "\n" << logText();
            // The sound layer's own entry names what went wrong, inside the section.
            bool songFails = std::string(c.song) != "song.ogg";
            // The sound layer's entry appears exactly when the song fails, and in that case the
            // reader hands out no song.
            EXPECT_EQ(songFails, logText().find("SoundDevice::loadSong") != std::string::npos) << c.what;
            EXPECT_EQ(songFails, m_song == nullptr) << c.what;
            EXPECT_EQ(0, testsupport::drainGLErrors());
        }
    }
}

TEST_F(ContentReaderTest, ImagesDecodedAheadGiveTheTexturesAndLogOfImagesDecodedInPlace)
{
    // Pictures with structure, so that every level tells apart.
    ColorImage stripes = picture(37, 20, 4, 0);
    // A 37x20 RGBA picture with varying bytes. Its odd width also exercises rows that are not
    // multiples of four bytes.
    for (size_t i = 0; i < stripes.pixels.size(); ++i)
        stripes.pixels[i] = static_cast<unsigned char>((i * 29 + (i / 5) * 13) & 0xff);
    ASSERT_TRUE(writeColorPng("data/textures/stripes.png", stripes));
    ColorImage grey = picture(9, 16, 1, 0);
    // A 9x16 single-channel picture whose bytes step by 17 and wrap past 255.
    for (size_t i = 0; i < grey.pixels.size(); ++i)
        grey.pixels[i] = static_cast<unsigned char>(i * 17);
    ASSERT_TRUE(writeColorPng("data/textures/grey.png", grey));
    writeText("data/textures/broken.png", "\x89PNG\r\n\x1a\n not really");
    const std::string good = "<image name=\"stripes\" file=\"stripes.png\"/>"
                             "<image name=\"dark\" file=\"stripes.png\" premult=\"yes\"/>"
                             "<image name=\"grey\" file=\"grey.png\"/>"
                             "<image name=\"photo\" file=\"photo.jpg\"/>"
                             "<imagestrip name=\"row\" file=\"row.png\"/>"
                             "<cubemap name=\"sky\" file=\"cube/sky\"/>";
    // The six textures read back after each run, in the same order as in the good list.
    const char* const names[] = {"stripes", "dark", "grey", "photo", "row", "sky"};
    struct Case
    {
        const char* what;
        std::string textures;
        bool ok;
    };
    // Each failing case adds its broken entry after the good ones, so all six good textures must
    // still load, and be identical with and without prefetch.
    const Case cases[] = {
        {"all good", good, true},
        {"a broken file", good + "<image name=\"b\" file=\"broken.png\"/><image name=\"w\" file=\"wall.png\"/>", false},
        {"a missing file", good + "<image name=\"m\" file=\"missing.png\"/>", false},
        {"no loader", good + "<image name=\"p\" file=\"picture.bmp\"/>", false},
        {"a face missing", good + "<cubemap name=\"c\" file=\"cube/short\"/>", false},
        {"a face of another size", good + "<cubemap name=\"c\" file=\"cube/size\"/>", false},
        {"another kind", good + "<mesh name=\"tri\" file=\"triangle.rmsh\"/>", false},
    };
    for (const Case& c : cases)
    {
        std::string xml = demo(std::string("<song file=\"song.ogg\" bpm=\"140\"/>"), "<framebuffers/>", "<shaders/>",
                               textures(c.textures), models("<mesh name=\"tri\" file=\"triangle.rmsh\"/>"));
        std::vector<std::string> logs[2];
        std::vector<std::vector<std::vector<unsigned char>>> levels[2];
        // Pass 0 decodes in place and pass 1 uses a ContentPrefetch. Both keep the log without
        // timing lines and every level of each texture.
        for (int prefetch = 0; prefetch < 2; ++prefetch)
        {
            terminateRegistries();
            initiateRegistries();
            EXPECT_EQ(c.ok, read(xml, 4.0f, prefetch == 1)) << c.what << "\n" << logText();
            logs[prefetch] = withoutTimes(logLines());
            for (const char* name : names)
                levels[prefetch].push_back(textureLevels(TextureRegistry::get(name)));
        }
        // Prefetching must change neither a log line nor a texel.
        EXPECT_EQ(logs[0], logs[1]) << c.what;
        EXPECT_TRUE(levels[0] == levels[1]) << c.what;
        PNGLoader png;
        JPEGLoader jpeg;
        expectPictureAndLevels("stripes", png, "data/textures/stripes.png");
        expectPictureAndLevels("grey", png, "data/textures/grey.png");
        expectPictureAndLevels("photo", jpeg, "data/textures/photo.jpg");
        // dark is marked premult, so its expected base comes from a loader set to premultiply.
        png.setPremultiply(true);
        expectPictureAndLevels("dark", png, "data/textures/stripes.png");
        // Every image was there, with all its levels.
        EXPECT_EQ(6u, levels[1][0].size()) << c.what;
        EXPECT_EQ(6u, levels[1][5].size()) << c.what;
        EXPECT_EQ(0, testsupport::drainGLErrors()) << c.what;
    }
}

TEST_F(ContentReaderTest, TheDataSetsImagesDecodedAheadAreTheImagesDecodedInPlace)
{
    std::filesystem::current_path(std::filesystem::path(QV_BUILD_DATA_DIR).parent_path());
    std::vector<std::string> names;
    {
        // The names come from firstTextureElement and the elements that follow it, which are the
        // entries the test then reads back.
        TiXmlDocument document;
        ASSERT_TRUE(document.LoadFile("data/demo.xml"));
        TiXmlElement* list = document.FirstChildElement("demo")->FirstChildElement("textures");
        ASSERT_TRUE(list != nullptr);
        for (TiXmlElement* e = firstTextureElement(list); e != nullptr; e = e->NextSiblingElement())
            names.push_back(e->Attribute("name"));
    }
    // Requiring more than ten names keeps the comparison from passing on a nearly empty list.
    ASSERT_GT(names.size(), 10u);
    std::vector<std::string> logs[2];
    std::vector<size_t> digests[2];
    for (int prefetch = 0; prefetch < 2; ++prefetch)
    {
        terminateRegistries();
        initiateRegistries();
        clearLog();
        ContentReader reader(320, 200, 4.0f, m_soundDevice);
        std::unique_ptr<ContentPrefetch> images(prefetch == 1 ? new ContentPrefetch("data/demo.xml") : nullptr);
        reader.setContentPrefetch(images.get());
        ASSERT_TRUE(reader.read("data/demo.xml")) << logText();
        logs[prefetch] = withoutTimes(logLines());
        // Each level is reduced to a hash of its bytes, so the two runs can be compared without
        // keeping every texel.
        for (const std::string& name : names)
            for (const std::vector<unsigned char>& level : textureLevels(TextureRegistry::get(name)))
                digests[prefetch].push_back(std::hash<std::string>()(std::string(level.begin(), level.end())));
    }
    EXPECT_EQ(logs[0], logs[1]);
    // More digests than names shows that levels beyond one per texture were read back.
    EXPECT_GT(digests[0].size(), names.size());
    EXPECT_TRUE(digests[0] == digests[1]);
    EXPECT_EQ(0, testsupport::drainGLErrors());
}
