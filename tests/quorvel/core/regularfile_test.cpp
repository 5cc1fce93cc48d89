// Data files are read only from regular files: anything else in place of one
// is refused with its name in the log, and each reader then fails as for a
// missing file.
#include "core/regularfile.h"
#include "io/jpegloader.h"
#include "io/pngloader.h"
#include "io/rawmeshloader.h"
#include "io/shaderloader.h"
#include "math/envelope.h"
#include "rend/mesh.h"
#include "rend/softwaremesh.h"
#include "sound/pcmdata.h"
#include "sound/songdecode.h"
#include "sound/sounderror.h"

#include "logcapture.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>

namespace
{
// Whether the loader reads the file as an image.
bool loadImage(ImageLoader&& loader, const std::string& path)
{
    // The buffer starts null and is freed with delete[] whether or not the read succeeded, so the
    // delete is harmless when the loader sets nothing.
    unsigned char* pixels = nullptr;
    int width = 0, height = 0, channels = 0;
    PixelFormat format = PF_UNKNOWN;
    bool read = loader.loadImage(path, pixels, width, height, channels, format);
    delete[] pixels;
    return read;
}

class RegularFileTest : public ::testing::Test
{
protected:
    // Each test gets its own temporary directory, and the trailing slash lets names be appended
    // directly.
    void SetUp() override { m_dir = testsupport::makeTempDir("regularfile") + "/"; }

    // A directory under the given name.
    std::string directory(const std::string& name)
    {
        // create_directories also makes missing parents, as for "shaders/plain.vert", whose
        // "shaders" parent may already exist.
        std::filesystem::create_directories(m_dir + name);
        return m_dir + name;
    }

    // The log is captured for the whole test so the refusal lines can be checked afterwards.
    testsupport::LogCapture m_log{"regularfile_log"};
    std::string m_dir;
};
}

TEST_F(RegularFileTest, OnlyWhatIsThereAndNotARegularFileIsRefused)
{
    std::string file = m_dir + "file.txt";
    std::ofstream(file) << "text";
    std::string link = m_dir + "link.txt";
    std::filesystem::create_symlink(file, link);
    std::string fifo = m_dir + "pipe.png";
    // The pipe is given a .png name, so the extension plays no part in whether a path is accepted.
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));

    // isRegularFile follows the symbolic link, so a link to a regular file counts as one.
    EXPECT_TRUE(isRegularFile(file));
    EXPECT_TRUE(isRegularFile(link));
    EXPECT_FALSE(isRegularFile(m_dir + "missing.txt"));
    EXPECT_FALSE(isRegularFile(m_dir));
    EXPECT_FALSE(isRegularFile(fifo));
    // isRegularFile only answers the question and writes nothing to the log in any of these cases.
    EXPECT_TRUE(m_log.lines().empty()); // the quiet question

    // A regular file (through a link too) and a missing one pass, quietly:
    // the reader's open reports a missing file itself.
    EXPECT_FALSE(refuseNonRegularFile(file));
    EXPECT_FALSE(refuseNonRegularFile(link));
    EXPECT_FALSE(refuseNonRegularFile(m_dir + "missing.txt"));
    // A path below a regular file cannot exist, so it counts as missing and passes without a log
    // line.
    EXPECT_FALSE(refuseNonRegularFile(file + "/below.txt"));
    EXPECT_TRUE(m_log.lines().empty());

    struct Case
    {
        std::string path;
        const char* kind;
    };
    // Each kind of non-regular file has its own word in the log line, and the line is matched
    // exactly, path included.
    const Case cases[] = {{directory("models.rmsh"), "a directory"}, {fifo, "a pipe"}, {"/dev/null", "a device"}};
    for (const Case& c : cases)
    {
        EXPECT_TRUE(refuseNonRegularFile(c.path)) << c.path;
        EXPECT_TRUE(m_log.hasLine(c.path + ": not a regular file (" + c.kind + ")")) << c.path;
    }
}

TEST_F(RegularFileTest, EveryReaderRefusesADirectoryAndNamesIt)
{
    // A shader whose include is a directory.
    std::filesystem::create_directories(m_dir + "shaders/common.glsl");
    // The fragment shader itself is a regular file; only its include, resolved against the base
    // path set below, is a directory, so the refusal comes from the include step.
    std::ofstream(m_dir + "shaders/light.frag") << "#version 330 core\n#include <common.glsl>\nvoid main() {}\n";

    struct Case
    {
        std::string path;
        std::function<bool(const std::string&)> read;
        const char* alsoLogged; // the reader's own line after the refusal, or nullptr
    };
    // Readers that report a failed open themselves add their own line after the refusal; the
    // others log only the refusal.
    const Case cases[] = {
        {directory("picture.png"), [](const std::string& path) { return loadImage(PNGLoader(), path); },
         "PNG: unable to open "},
        {directory("picture.jpg"), [](const std::string& path) { return loadImage(JPEGLoader(), path); }, nullptr},
        {directory("plain.rmsh"), [](const std::string& path) { return RAWMeshLoader().load(path) != nullptr; },
         nullptr},
        {directory("packed.rmzh"), [](const std::string& path) { return RAWMeshLoader().load(path) != nullptr; },
         nullptr},
        {directory("soft.rmzh"),
         [](const std::string& path) { return RAWMeshLoader().loadSoftwareMesh(path) != nullptr; }, nullptr},
        {directory("shaders/plain.vert"),
         [](const std::string& path) { return ShaderLoader().load(path, SHADER_VERTEX) != nullptr; },
         "Unable to open shader: "},
        {m_dir + "shaders/common.glsl",
         [this](const std::string&) {
             ShaderLoader loader;
             loader.setBasePath(m_dir + "shaders/");
             // The path passed in is ignored, because the directory reached is the include and the
             // whole shader load fails.
             return loader.load(m_dir + "shaders/light.frag", SHADER_FRAGMENT) != nullptr;
         },
         "Unable to open shader include: "},
        {directory("camera.mot"),
         [](const std::string& path) {
             std::vector<Reference<Envelope>> envelopes;
             return loadMotion(path, envelopes);
         },
         nullptr},
        {directory("sound.wav"),
         [](const std::string& path) {
             bool read = decodeSoundFile(path) != nullptr;
             // Sound decoding reports a refused path through the same error code as a file that
             // cannot be opened.
             EXPECT_EQ(SE_FILEOPEN, getSoundErrorCode());
             return read;
         },
         nullptr},
        {directory("song.ogg"),
         [](const std::string& path) {
             // begin starts the decode and wait yields its result, which is expected to be null
             // when the file is refused.
             Reference<SongDecode> decode(new SongDecode(path, 2));
             decode->begin();
             return decode->wait() != nullptr;
         },
         nullptr},
    };
    for (const Case& c : cases)
    {
        EXPECT_FALSE(c.read(c.path)) << c.path;
        EXPECT_TRUE(m_log.hasLine(c.path + ": not a regular file (a directory)")) << c.path;
        if (c.alsoLogged != nullptr)
        {
            // contains rather than hasLine: the reader's own message only has to include its
            // prefix followed by the path.
            EXPECT_TRUE(m_log.contains(c.alsoLogged + c.path)) << c.path;
        }
    }
}

TEST_F(RegularFileTest, APipeInPlaceOfAFileIsRefusedWithoutWaitingForAWriter)
{
    // Opening a pipe for reading would wait for a writer for ever.
    std::string fifo = m_dir + "pipe.vert";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    // Each reader must refuse before it opens the file; if any reader opened the pipe, the test
    // would hang instead of failing.
    EXPECT_EQ(nullptr, ShaderLoader().load(fifo, SHADER_VERTEX).get());
    std::vector<Reference<Envelope>> envelopes;
    EXPECT_FALSE(loadMotion(fifo, envelopes));
    EXPECT_EQ(nullptr, decodeSoundFile(fifo).get());
    EXPECT_TRUE(m_log.hasLine(fifo + ": not a regular file (a pipe)"));
}
