/*
 * Tests ShaderLoader on real files in a fresh temporary directory. Includes are expanded relative
 * to the base path, and the shader keeps its full file name. The expanded text is copied into an
 * optional dump directory. Every failure gives a null reference plus a log line. Each test makes
 * its own loader, while the fixture supplies only the directory and the log capture.
 */
#include "io/shaderloader.h"

#include "logcapture.h"
#include "testsupport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace
{
class ShaderLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = testsupport::makeTempDir("shaderloader") + "/";
        // Shaders sit one level below the base path, so it is visible that includes resolve
        // against the base and not against the shader's own directory.
        std::filesystem::create_directories(m_dir + "shaders/deferred");
    }

    void write(const std::string& name, const std::string& text)
    {
        std::ofstream file(m_dir + name, std::ios::binary);
        file << text;
    }

    // Built with the fixture, before SetUp runs, so the log is captured for the whole test.
    testsupport::LogCapture m_log{"shaderloader_log"};
    std::string m_dir;
};
}

TEST_F(ShaderLoaderTest, LoadsExpandedSourceNamedAfterTheFile)
{
    write("shaders/common.glsl", "uniform mat4 ModelViewProjectionMatrix;");
    // The include line is replaced by the file text, and its trailing newline stays, as the
    // expected source shows.
    write("shaders/deferred/light.vert", "#version 330 core\n#include <common.glsl>\nvoid main() {}\n");
    Reference<ShaderLoader> loader(new ShaderLoader());
    loader->setBasePath(m_dir + "shaders/");
    EXPECT_EQ(m_dir + "shaders/", loader->getBasePath());
    std::string fileName = m_dir + "shaders/deferred/light.vert";
    Reference<Shader> shader = loader->load(fileName, SHADER_VERTEX);
    ASSERT_NE(nullptr, shader.get());
    EXPECT_EQ(fileName, shader->getName());
    EXPECT_EQ(SHADER_VERTEX, shader->getType());
    EXPECT_EQ(0u, shader->getID());
    EXPECT_EQ("#version 330 core\nuniform mat4 ModelViewProjectionMatrix;\nvoid main() {}\n", shader->getSource());
}

TEST_F(ShaderLoaderTest, DumpsTheExpandedTextUnderTheFilesOwnName)
{
    std::filesystem::create_directories(m_dir + "dump");
    write("shaders/inc.glsl", "X");
    write("shaders/deferred/a.frag", "a #include <inc.glsl> b");
    write("shaders/plain.geom", "no includes\n");
    Reference<ShaderLoader> loader(new ShaderLoader());
    loader->setBasePath(m_dir + "shaders/");
    loader->setDumpPath(m_dir + "dump/");
    ASSERT_NE(nullptr, loader->load(m_dir + "shaders/deferred/a.frag", SHADER_FRAGMENT).get());
    ASSERT_NE(nullptr, loader->load(m_dir + "shaders/plain.geom", SHADER_GEOMETRY).get());
    // The dump file takes only the file name, so deferred/a.frag is written as dump/a.frag, and it
    // holds the expanded text rather than the raw file.
    EXPECT_EQ("a X b", testsupport::readFile(m_dir + "dump/a.frag"));
    EXPECT_EQ("no includes\n", testsupport::readFile(m_dir + "dump/plain.geom"));

    // A dump directory that does not exist is skipped silently.
    loader->setDumpPath(m_dir + "nodump/");
    EXPECT_NE(nullptr, loader->load(m_dir + "shaders/plain.geom", SHADER_GEOMETRY).get());
    EXPECT_TRUE(m_log.lines().empty());
}

TEST_F(ShaderLoaderTest, WithoutBasePathIncludesAreRelativeToTheWorkingDirectory)
{
    // Without a base path the include name is opened as given. The directive therefore carries the
    // temp directory relative to the process's working directory.
    std::string relative = std::filesystem::relative(m_dir).string() + "/";
    write("inc.glsl", "Y");
    write("main.vert", "#include <" + relative + "inc.glsl>");
    Reference<ShaderLoader> loader(new ShaderLoader());
    Reference<Shader> shader = loader->load(m_dir + "main.vert", SHADER_VERTEX);
    ASSERT_NE(nullptr, shader.get());
    EXPECT_EQ("Y", shader->getSource());
}

TEST_F(ShaderLoaderTest, FailuresGiveNullAndAMessage)
{
    // An empty file counts as unopenable and logs the same message as a missing one.
    write("empty.vert", "");
    write("broken.vert", "#include <missing.glsl>");
    std::filesystem::create_directories(m_dir + "dump");
    Reference<ShaderLoader> loader(new ShaderLoader());
    loader->setBasePath(m_dir);
    loader->setDumpPath(m_dir + "dump/");
    EXPECT_EQ(nullptr, loader->load(m_dir + "empty.vert", SHADER_VERTEX).get());
    EXPECT_TRUE(m_log.hasLine("Unable to open shader: " + m_dir + "empty.vert"));
    EXPECT_EQ(nullptr, loader->load(m_dir + "nothere.vert", SHADER_VERTEX).get());
    EXPECT_TRUE(m_log.hasLine("Unable to open shader: " + m_dir + "nothere.vert"));
    EXPECT_EQ(nullptr, loader->load(m_dir + "broken.vert", SHADER_VERTEX).get());
    EXPECT_TRUE(m_log.hasLine("Unable to open shader include: " + m_dir + "missing.glsl"));
    // Nothing is dumped for a failed load.
    EXPECT_FALSE(std::filesystem::exists(m_dir + "dump/broken.vert"));

    std::string stream;
    // The in-memory overload given a length of 0 also returns null.
    EXPECT_EQ(nullptr, loader->load(stream.data(), 0, SHADER_VERTEX).get());
    EXPECT_TRUE(m_log.hasLine("false"));
}

TEST_F(ShaderLoaderTest, AcceptsShaderExtensions)
{
    Reference<ShaderLoader> loader(new ShaderLoader());
    // Only the three stage extensions are accepted; .glsl include files cannot be loaded as
    // shaders on their own.
    EXPECT_TRUE(loader->canLoad("a.vert"));
    EXPECT_TRUE(loader->canLoad("a.frag"));
    EXPECT_TRUE(loader->canLoad("a.geom"));
    EXPECT_FALSE(loader->canLoad("a.glsl"));
}
