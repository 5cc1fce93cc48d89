#include "rend/deviceerror.h"

#include "core/logger.h"
#include "glcontext.h"
#include "testsupport.h"

#include <gtest/gtest.h>

namespace
{
class DeviceErrorTest : public testsupport::GLTest
{
};

// Expected prefix for each CheckGLError call below that passes "src/f.cpp", "Device::clear" and
// 10; the file argument appears exactly as passed, path included.
const std::string LOCATION = "src/f.cpp Device::clear  +10";
}

TEST(DeviceErrorLocation, TwoBlanksBeforeThePlusSign)
{
    // Exactly two spaces separate the function from "+10"; every expected string in both files
    // depends on that spacing.
    EXPECT_EQ("F Device::clear  +10", FormatErrorLocation("F", "Device::clear", 10));
}

TEST_F(DeviceErrorTest, NothingPendingLogsNothingEvenWithExtraText)
{
    // With no error pending, the extra text "program" is not logged either, so it only ever
    // follows an error line.
    CheckGLError("src/f.cpp", "Device::clear", 10, "program");
    EXPECT_EQ("", logText());
}

TEST_F(DeviceErrorTest, ProvokedErrorsAreLoggedByName)
{
    struct Case
    {
        const char* name;
        void (*provoke)();
    };
    // Each case pairs a suffix with a call that raises that code: an enum no capability uses, a
    // negative count, binding a vertex array name never generated, and clearing a framebuffer with
    // no attachments, which is incomplete.
    const Case cases[] = {
        {" : GL_INVALID_ENUM", [] { glEnable(0x7fff); }},
        {" : GL_INVALID_VALUE", [] { glGenBuffers(-1, nullptr); }},
        {" : GL_INVALID_OPERATION", [] { glBindVertexArray(0xfffff); }},
        {" : GL_INVALID_FRAMEBUFFER_OPERATION",
         [] {
             // The framebuffer is unbound and deleted inside the lambda so that later cases run
             // against the default framebuffer again.
             GLuint fbo = 0;
             glGenFramebuffers(1, &fbo);
             glBindFramebuffer(GL_FRAMEBUFFER, fbo);
             glClear(GL_COLOR_BUFFER_BIT);
             glBindFramebuffer(GL_FRAMEBUFFER, 0);
             glDeleteFramebuffers(1, &fbo);
         }},
    };
    for (const Case& c : cases)
    {
        // The log and any GL errors left from the previous case are both cleared, so each
        // iteration expects exactly one line.
        clearLog();
        testsupport::drainGLErrors();
        c.provoke();
        CheckGLError("src/f.cpp", "Device::clear", 10, nullptr);
        EXPECT_EQ(std::vector<std::string>{LOCATION + c.name}, logLines()) << c.name;
    }
}

TEST_F(DeviceErrorTest, StackErrorsOfDebugGroupsAreLoggedByName)
{
    // The entry points are tested as pointers; a context without them skips the test instead of
    // failing it.
    if (!glPushDebugGroup || !glPopDebugGroup)
        GTEST_SKIP() << "no debug groups on this context";
    // Popping with only the default group on the stack raises GL_STACK_UNDERFLOW, which this first
    // check reports.
    glPopDebugGroup();
    CheckGLError("src/f.cpp", "Device::clear", 10, nullptr);
    GLint depth = 0;
    glGetIntegerv(GL_MAX_DEBUG_GROUP_STACK_DEPTH, &depth);
    for (GLint i = 0; i < depth; ++i)
        glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 1, -1, "g");
    // The loop fills the stack, and its last push may already overflow; draining here discards
    // that error so only the deliberate push below is reported.
    testsupport::drainGLErrors();
    glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 1, -1, "g");
    CheckGLError("src/f.cpp", "Device::clear", 10, nullptr);
    std::vector<std::string> expected = {LOCATION + " : GL_STACK_UNDERFLOW", LOCATION + " : GL_STACK_OVERFLOW"};
    EXPECT_EQ(expected, logLines());
    // Pops one group fewer than were pushed, which leaves the stack back at the default group for
    // later tests.
    for (GLint i = 0; i < depth - 1; ++i)
        glPopDebugGroup();
}

TEST_F(DeviceErrorTest, ExtraTextFollowsOnItsOwnLine)
{
    glEnable(0x7fff);
    CheckGLError("src/f.cpp", "Device::clear", 10, "skybox");
    // The extra text is logged as a separate line directly after the error line.
    std::vector<std::string> expected = {LOCATION + " : GL_INVALID_ENUM", "skybox"};
    EXPECT_EQ(expected, logLines());
}

TEST_F(DeviceErrorTest, OneCheckReadsOnlyOnePendingError)
{
    glEnable(0x7fff);
    glGenBuffers(-1, nullptr);
    // Two errors are raised but a single check reports only the first one.
    CheckGLError("src/f.cpp", "Device::clear", 10, nullptr);
    std::vector<std::string> first = {LOCATION + " : GL_INVALID_ENUM"};
    EXPECT_EQ(first, logLines());
    // Mesa keeps only the first error until it is read; a second check then
    // sees either the next code or nothing, never the first one again.
    CheckGLError("src/f.cpp", "Device::clear", 11, nullptr);
    std::vector<std::string> lines = logLines();
    // lines[0] is still the first report because the log was not cleared; any further line must be
    // the +11 GL_INVALID_VALUE report.
    ASSERT_GE(lines.size(), 1u);
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ("src/f.cpp Device::clear  +11 : GL_INVALID_VALUE", lines[i]);
}

TEST(DeviceErrorFramebuffer, StatusNames)
{
    struct Case
    {
        GLenum status;
        const char* text;
    };
    // A complete framebuffer logs nothing. The multisample and undefined statuses have no name of
    // their own and fall back to the generic text.
    const Case cases[] = {
        {GL_FRAMEBUFFER_COMPLETE, nullptr},
        {GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT, " : GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT"},
        {GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT, " : GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT"},
        {GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER, " : GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER"},
        {GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER, " : GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER"},
        {GL_FRAMEBUFFER_UNSUPPORTED, " : GL_FRAMEBUFFER_UNSUPPORTED"},
        {GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE, " : UNKNOWN FRAMEBUFFER ERROR"},
        {GL_FRAMEBUFFER_UNDEFINED, " : UNKNOWN FRAMEBUFFER ERROR"},
    };
    // A fresh Logger writing to a new temp file means the file holds only this test's lines when
    // it is read back.
    std::string path = testsupport::makeTempDir("fbstatus") + "/log.txt";
    Logger::destroyInstance();
    Logger::getInstance()->open(path);
    std::vector<std::string> expected;
    for (const Case& c : cases)
    {
        CheckFramebufferError("fb.cpp", "Framebuffer::create", 7, c.status);
        if (c.text)
            expected.push_back(std::string("fb.cpp Framebuffer::create  +7") + c.text);
    }
    EXPECT_EQ(expected, testsupport::splitLines(testsupport::readFile(path)));
    // Destroys the instance so that later tests do not keep logging into this file.
    Logger::destroyInstance();
}

TEST_F(DeviceErrorTest, ShaderInfoLogIsLoggedWithTheShaderName)
{
    GLuint shader = glCreateShader(GL_FRAGMENT_SHADER);
    // The body is not valid GLSL, so compilation fails and the info log is non-empty.
    const char* source = "#version 330 core\nvoid main() { this is not glsl; }\n";
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    CheckShaderError("s.cpp", "Shader::compile", 3, shader, "broken.frag");
    glDeleteShader(shader);
    std::string text = logText();
    // Only the prefix is checked, since the message after the shader name comes from the driver;
    // the size check confirms that something follows it.
    EXPECT_EQ(0u, text.find("s.cpp Shader::compile  +3 : broken.frag ")) << text;
    EXPECT_GT(text.size(), std::string("s.cpp Shader::compile  +3 : broken.frag \n").size());
}

TEST_F(DeviceErrorTest, EmptyInfoLogsWriteNothing)
{
    GLuint shader = glCreateShader(GL_VERTEX_SHADER);
    const char* source = "#version 330 core\nvoid main() { gl_Position = vec4(0.0); }\n";
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    // The info log length counts the terminating NUL, so a value below 2 means the log is empty; a
    // successful compile may still carry warnings.
    GLint length = -1;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    CheckShaderError("s.cpp", "Shader::compile", 3, shader, "fine.vert");
    GLuint program = glCreateProgram();
    // The program was never linked, so its info log is empty.
    CheckObjectError("p.cpp", "Program::compile", 4, program, "empty");
    glDeleteProgram(program);
    glDeleteShader(shader);
    // Empty output is required only when the compiler produced no log at all.
    if (length < 2)
    {
        EXPECT_EQ("", logText());
    }
}

TEST_F(DeviceErrorTest, ProgramInfoLogIsLoggedWithTheProgramName)
{
    // A function declared but defined in no stage fails to link.
    GLuint program = glCreateProgram();
    GLuint vs = glCreateShader(GL_VERTEX_SHADER);
    GLuint fs = glCreateShader(GL_FRAGMENT_SHADER);
    const char* vsSource = "#version 330 core\nvoid main() { gl_Position = vec4(0.0); }\n";
    // missing() is declared but has no body in any stage, so linking fails while each stage still
    // compiles.
    const char* fsSource = "#version 330 core\nvec4 missing();\nout vec4 c;\nvoid main() { c = missing(); }\n";
    glShaderSource(vs, 1, &vsSource, nullptr);
    glShaderSource(fs, 1, &fsSource, nullptr);
    glCompileShader(vs);
    glCompileShader(fs);
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    GLint linked = GL_TRUE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    // Confirms the link really failed, so the check below has a non-empty log to report.
    EXPECT_EQ(GL_FALSE, linked);
    CheckObjectError("p.cpp", "Program::compile", 4, program, "mismatch");
    glDeleteProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    EXPECT_EQ(0u, logText().find("p.cpp Program::compile  +4 : mismatch ")) << logText();
}
