/*
 * Tests expandShaderIncludes and readShaderFile on files in a temporary directory. Only the exact
 * spelling "#include <name>" is replaced, recursively, by the named file's text read relative to
 * the base path, and the rest of that line is kept. A failure returns false, leaves the output
 * string as it was, and logs the offending path. It also logs an "Included from" line for each
 * including file. Further tests check the limits on include depth, expanded size and single-file
 * size, and the refusal of non-regular files and of names that leave the base folder.
 */
#include "io/shadersource.h"

#include "logcapture.h"
#include "testsupport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace
{
class ShaderSourceTest : public ::testing::Test
{
protected:
    void SetUp() override { m_dir = testsupport::makeTempDir("shadersource") + "/"; }

    void write(const std::string& name, const std::string& text)
    {
        std::ofstream file(m_dir + name, std::ios::binary);
        file << text;
    }

    // Every expansion names the top shader main.vert and uses the temp directory as base. Log
    // lines therefore carry either main.vert or a full include path.
    bool expand(const std::string& text, std::string& out) { return expandShaderIncludes("main.vert", text, m_dir, out); }

    testsupport::LogCapture m_log{"shadersource_log"};
    std::string m_dir;
};
}

TEST_F(ShaderSourceTest, TextWithoutDirectiveIsUnchanged)
{
    // A successful expansion replaces whatever out held before.
    std::string out = "old";
    ASSERT_TRUE(expand("void main() {}\n", out));
    EXPECT_EQ("void main() {}\n", out);
}

TEST_F(ShaderSourceTest, DirectiveIsReplacedAndRestOfLineKept)
{
    write("common.glsl", "float f;");
    std::string out;
    ASSERT_TRUE(expand("a\n#include <common.glsl> // tail\nb", out));
    EXPECT_EQ("a\nfloat f; // tail\nb", out);
}

TEST_F(ShaderSourceTest, NestedAndRepeatedIncludesAreExpandedEachTime)
{
    write("inner.glsl", "I");
    // The brackets show where the inner text lands. outer is expanded anew at each of its two
    // uses.
    write("outer.glsl", "<#include <inner.glsl>>");
    std::string out;
    ASSERT_TRUE(expand("#include <outer.glsl>|#include <inner.glsl>|#include <outer.glsl>", out));
    EXPECT_EQ("<I>|I|<I>", out);
}

TEST_F(ShaderSourceTest, IncludeNamesAreTakenRelativeToTheBasePathNotTheIncluder)
{
    std::filesystem::create_directories(m_dir + "sub");
    // b.glsl lives in the base folder, not in sub, and is still found from sub/a.glsl.
    write("sub/a.glsl", "#include <b.glsl>");
    write("b.glsl", "B");
    std::string out;
    ASSERT_TRUE(expand("#include <sub/a.glsl>", out));
    EXPECT_EQ("B", out);
}

TEST_F(ShaderSourceTest, OtherSpellingsReachTheCompilerUnchanged)
{
    // No space, two spaces, and quotes instead of angle brackets are all passed through untouched.
    const std::string text = "#include<x.glsl>\n#include  <x.glsl>\n#include \"x.glsl\"\n";
    std::string out;
    ASSERT_TRUE(expand(text, out));
    EXPECT_EQ(text, out);
}

TEST_F(ShaderSourceTest, MissingIncludeFailsWithItsPath)
{
    std::string out = "untouched";
    EXPECT_FALSE(expand("#include <nothere.glsl>", out));
    EXPECT_EQ("untouched", out);
    EXPECT_TRUE(m_log.hasLine("Unable to open shader include: " + m_dir + "nothere.glsl"));
}

TEST_F(ShaderSourceTest, EmptyIncludeCountsAsMissing)
{
    write("empty.glsl", "");
    std::string out;
    EXPECT_FALSE(expand("#include <empty.glsl>", out));
    EXPECT_TRUE(m_log.hasLine("Unable to open shader include: " + m_dir + "empty.glsl"));
}

TEST_F(ShaderSourceTest, DirectiveWithoutClosingBracketFailsInsteadOfLooping)
{
    // Each text has an opening bracket with no closing one. The message names the file where this
    // happens: main.vert for the top text, the full path for an include.
    write("open.glsl", "x #include <never closed");
    std::string out;
    EXPECT_FALSE(expand("#include <never closed", out));
    EXPECT_TRUE(m_log.hasLine("Shader include without '>' in: main.vert"));
    EXPECT_FALSE(expand("#include <open.glsl>", out));
    EXPECT_TRUE(m_log.hasLine("Shader include without '>' in: " + m_dir + "open.glsl"));
}

TEST_F(ShaderSourceTest, IncludeCyclesFail)
{
    write("self.glsl", "#include <self.glsl>");
    write("a.glsl", "#include <b.glsl>");
    write("b.glsl", "#include <a.glsl>");
    std::string out;
    EXPECT_FALSE(expand("#include <self.glsl>", out));
    // For self-inclusion the includer and the included file are the same path. In the two-file
    // loop the repeat is caught when b.glsl includes a.glsl again.
    EXPECT_TRUE(m_log.hasLine("Shader include cycle: " + m_dir + "self.glsl included from " + m_dir + "self.glsl"));
    EXPECT_FALSE(expand("#include <a.glsl>", out));
    EXPECT_TRUE(m_log.hasLine("Shader include cycle: " + m_dir + "a.glsl included from " + m_dir + "b.glsl"));
}

TEST_F(ShaderSourceTest, DeepChainIsBoundedByDepth)
{
    // Distinct names all the way down: only the depth bound stops it.
    const int length = MAX_SHADER_INCLUDE_DEPTH + 2;
    // Files d0 to d(MAX+2) form MAX+3 nested includes, more than the bound allows, and going past
    // the bound is reported with the cycle message.
    for (int i = 0; i < length; ++i)
        write("d" + std::to_string(i) + ".glsl", "#include <d" + std::to_string(i + 1) + ".glsl>");
    write("d" + std::to_string(length) + ".glsl", "end");
    std::string out;
    EXPECT_FALSE(expand("#include <d0.glsl>", out));
    EXPECT_TRUE(m_log.contains("Shader include cycle: "));

    // A chain as deep as the bound still expands fully.
    const int allowed = MAX_SHADER_INCLUDE_DEPTH - 1;
    // Files e0 to e(MAX-1) are exactly MAX nested includes, counting e0 included from the top
    // text.
    for (int i = 0; i < allowed; ++i)
        write("e" + std::to_string(i) + ".glsl", "#include <e" + std::to_string(i + 1) + ".glsl>");
    write("e" + std::to_string(allowed) + ".glsl", "end");
    ASSERT_TRUE(expand("#include <e0.glsl>", out));
    EXPECT_EQ("end", out);
}

TEST_F(ShaderSourceTest, ExponentialGrowthIsStopped)
{
    // Each level includes the next twice: 2^20 copies of a 64 KiB leaf.
    for (int i = 0; i < 20; ++i)
        write("g" + std::to_string(i) + ".glsl",
              "#include <g" + std::to_string(i + 1) + ".glsl>#include <g" + std::to_string(i + 1) + ".glsl>");
    // 2^20 copies of 65536 bytes would come to 64 GiB. The size limit on expanded text stops this,
    // and the message names the top shader.
    write("g20.glsl", std::string(64 * 1024, 'x'));
    std::string out;
    EXPECT_FALSE(expand("#include <g0.glsl>", out));
    EXPECT_TRUE(m_log.hasLine("Shader source too large after includes: main.vert"));
}

TEST_F(ShaderSourceTest, ReadingStopsAtTheFirstNul)
{
    write("nul.glsl", std::string("abc\0def", 7));
    // A missing file reads as an empty string, which expansion treats like an empty file.
    EXPECT_EQ("abc", readShaderFile(m_dir + "nul.glsl"));
    EXPECT_EQ("", readShaderFile(m_dir + "missing.glsl"));
}

TEST_F(ShaderSourceTest, IncludeNamingADirectoryFailsLikeAMissingInclude)
{
    std::filesystem::create_directories(m_dir + "include");
    // Directories, the base folder itself and the empty name all fail with the ordinary open
    // message.
    for (const std::string name : {"", ".", "include/", "include"})
    {
        std::string out = "untouched";
        EXPECT_FALSE(expand("void f();\n#include <" + name + ">\n", out)) << name;
        EXPECT_EQ("untouched", out) << name;
        EXPECT_TRUE(m_log.hasLine("Unable to open shader include: " + m_dir + name)) << name;
    }
    EXPECT_TRUE(m_log.hasLine("Included from main.vert line 2"));
    EXPECT_EQ("", readShaderFile(m_dir));
    EXPECT_EQ("", readShaderFile(m_dir + "include"));
}

TEST_F(ShaderSourceTest, FailingIncludeNamesEveryIncludingFileAndLineDownFromTheShader)
{
    write("mid.glsl", "a\nb\n\n#include <nothere.glsl>");
    std::string out;
    EXPECT_FALSE(expand("x\n#include <mid.glsl>", out));
    EXPECT_TRUE(m_log.hasLine("Unable to open shader include: " + m_dir + "nothere.glsl"));
    EXPECT_TRUE(m_log.hasLine("Included from " + m_dir + "mid.glsl line 4"));
    EXPECT_TRUE(m_log.hasLine("Included from main.vert line 2"));
}

TEST_F(ShaderSourceTest, IncludeNamesStayInsideTheBaseFolder)
{
    std::string climbToDevZero;
    // Forty "../" segments reach the filesystem root from any directory less than forty levels
    // deep.
    for (int i = 0; i < 40; ++i)
        climbToDevZero += "../";
    climbToDevZero += "dev/zero";
    for (const std::string& name : {std::string("/dev/zero"), std::string("/etc/hostname"), std::string("../x.glsl"),
                                   std::string("sub/../../x.glsl"), std::string("./../x.glsl"), climbToDevZero})
    {
        std::string out = "untouched";
        EXPECT_FALSE(expand("#include <" + name + ">", out)) << name;
        EXPECT_EQ("untouched", out) << name;
        // The message carries the name as written, not joined to the base path.
        EXPECT_TRUE(m_log.hasLine("Shader include outside the shader folder: " + name)) << name;
        EXPECT_FALSE(isIncludeNameInsideBase(name)) << name;
    }
    EXPECT_TRUE(m_log.hasLine("Included from main.vert line 1"));

    // Names that wander about but end inside still work.
    std::filesystem::create_directories(m_dir + "sub");
    write("b.glsl", "B");
    // Each name resolves to b.glsl in the base once sub cancels against .. and the empty and .
    // segments are dropped, so it is accepted.
    for (const std::string name : {"./b.glsl", "sub/../b.glsl", "sub//..//b.glsl", "sub/./../sub/../b.glsl"})
    {
        std::string out;
        ASSERT_TRUE(expand("#include <" + name + ">", out)) << name;
        EXPECT_EQ("B", out) << name;
        EXPECT_TRUE(isIncludeNameInsideBase(name)) << name;
    }
}

TEST_F(ShaderSourceTest, EndlessAndOversizedFilesAreNotReadWhole)
{
    // Devices are not regular files: refused before anything is read.
    EXPECT_EQ("", readShaderFile("/dev/zero"));
    EXPECT_EQ("", readShaderFile("/dev/urandom"));

    // A regular file one character over the cap is refused, one at the cap is read.
    std::string big(MAX_SHADER_SOURCE_LENGTH, 'x');
    // The cap is inclusive: a file of exactly MAX_SHADER_SOURCE_LENGTH characters is read in full.
    write("atcap.glsl", big);
    EXPECT_EQ(MAX_SHADER_SOURCE_LENGTH, readShaderFile(m_dir + "atcap.glsl").size());
    // Each file is removed once checked, since it is as large as the cap.
    std::filesystem::remove(m_dir + "atcap.glsl");
    big += 'x';
    write("overcap.glsl", big);
    big.clear();
    // clear keeps the capacity; shrink_to_fit asks for the buffer to be released before the next
    // read.
    big.shrink_to_fit();
    EXPECT_EQ("", readShaderFile(m_dir + "overcap.glsl"));
    EXPECT_TRUE(m_log.hasLine("Shader file too large: " + m_dir + "overcap.glsl"));
    std::string out;
    // A file refused for its size fails an include with the ordinary open message.
    EXPECT_FALSE(expand("#include <overcap.glsl>", out));
    EXPECT_TRUE(m_log.hasLine("Unable to open shader include: " + m_dir + "overcap.glsl"));
    std::filesystem::remove(m_dir + "overcap.glsl");
}
