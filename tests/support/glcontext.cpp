/*
 * Makes a hidden SDL window with a current OpenGL 3.3 core context loaded through GLEW, plus an
 * offscreen framebuffer with pixel read-back, raw shader programs and a gtest fixture.
 * GLTest::SetUp opens a per-test log, creates the context (retrying), then creates and binds the
 * default target; TearDown releases them in reverse order while the context still exists.
 * OffscreenTarget::clear, pixel and readPixels save the bindings and state they change and restore
 * them afterwards, so a test can call them between steps of the code under test without altering
 * its GL state.
 */
#include "glcontext.h"

#include "core/logger.h"
#include "gldriverpin.h"
#include "testsupport.h"

#include <SDL.h>

#include <cstdlib>
#include <ostream>

namespace testsupport
{
GLContext::GLContext() : m_window(nullptr), m_context(nullptr), m_sdlStarted(false) {}

GLContext::~GLContext()
{
    destroy();
}

bool GLContext::create(int width, int height)
{
    // Destroying first lets create be called again on the same object, releasing the earlier
    // window and context.
    destroy();
    // GLEW is built for GLX: keep SDL's X11 driver on GLX rather than EGL.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "0");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    // m_sdlStarted pairs this init with the single SDL_QuitSubSystem call in destroy.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        m_error = std::string("SDL_InitSubSystem: ") + SDL_GetError();
        return false;
    }
    m_sdlStarted = true;

    // Resetting clears attributes a previous context may have set, so every context is made with
    // exactly the settings below.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

    m_window = SDL_CreateWindow("test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!m_window)
    {
        m_error = std::string("SDL_CreateWindow: ") + SDL_GetError();
        // Each failure path calls destroy to undo whatever was made, leaving isValid false and the
        // reason in m_error.
        destroy();
        return false;
    }
    m_context = SDL_GL_CreateContext(m_window);
    if (!m_context)
    {
        m_error = std::string("SDL_GL_CreateContext: ") + SDL_GetError();
        destroy();
        return false;
    }
    SDL_GL_MakeCurrent(m_window, m_context);
    // Pinning comes after the context is made and current, which maps the driver libraries
    // pinGLDriverLibraries looks for.
    pinGLDriverLibraries();

    // With glewExperimental set, GLEW loads every entry point it finds instead of only those of
    // extensions it could list, which it cannot do on a core context.
    glewExperimental = GL_TRUE;
    GLenum glewStatus = glewInit();
    if (glewStatus != GLEW_OK)
    {
        m_error = std::string("glewInit: ") + reinterpret_cast<const char*>(glewGetErrorString(glewStatus));
        destroy();
        return false;
    }
    // glewInit asks for the extension string the old way, which a core context refuses.
    drainGLErrors();
    return true;
}

void GLContext::destroy()
{
    if (m_context)
    {
        // The context is released from the current thread before it is deleted.
        SDL_GL_MakeCurrent(m_window, nullptr);
        SDL_GL_DeleteContext(m_context);
        m_context = nullptr;
    }
    if (m_window)
    {
        SDL_DestroyWindow(m_window);
        m_window = nullptr;
    }
    if (m_sdlStarted)
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        m_sdlStarted = false;
    }
}

void GLContext::swapBuffers()
{
    if (m_window)
        SDL_GL_SwapWindow(m_window);
}

int drainGLErrors()
{
    int count = 0;
    // A lost context keeps reporting errors; the bound stops that loop.
    while (glGetError() != GL_NO_ERROR && count < 64)
        ++count;
    return count;
}

std::ostream& operator<<(std::ostream& os, const RGBA& c)
{
    // The int casts make the uint8_t channels print as numbers rather than as characters.
    return os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}

bool nearColor(const RGBA& a, const RGBA& b, int tolerance)
{
    // For example, (10, 20, 30, 255) against (12, 18, 30, 255) with tolerance 2 is near, but a
    // difference of 3 in any one channel is not.
    return std::abs(int(a.r) - int(b.r)) <= tolerance && std::abs(int(a.g) - int(b.g)) <= tolerance &&
           std::abs(int(a.b) - int(b.b)) <= tolerance && std::abs(int(a.a) - int(b.a)) <= tolerance;
}

OffscreenTarget::OffscreenTarget() : m_framebuffer(0), m_color(0), m_depthStencil(0), m_width(0), m_height(0) {}

OffscreenTarget::~OffscreenTarget()
{
    destroy();
}

bool OffscreenTarget::create(int width, int height)
{
    destroy();
    m_width = width;
    m_height = height;
    glGenRenderbuffers(1, &m_color);
    glBindRenderbuffer(GL_RENDERBUFFER, m_color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glGenRenderbuffers(1, &m_depthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, m_depthStencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);

    glGenFramebuffers(1, &m_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depthStencil);
    // An incomplete framebuffer is destroyed at once, so a failed create leaves all handles zero.
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete)
        destroy();
    return complete;
}

void OffscreenTarget::destroy()
{
    if (m_framebuffer)
        glDeleteFramebuffers(1, &m_framebuffer);
    if (m_color)
        glDeleteRenderbuffers(1, &m_color);
    if (m_depthStencil)
        glDeleteRenderbuffers(1, &m_depthStencil);
    // Zeroing the handles makes destroy a no-op when it runs again, as in the destructor after an
    // explicit destroy.
    m_framebuffer = m_color = m_depthStencil = 0;
}

void OffscreenTarget::bind()
{
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glViewport(0, 0, m_width, m_height);
}

void OffscreenTarget::unbind()
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void OffscreenTarget::clear(float r, float g, float b, float a)
{
    GLint previous = 0;
    // glClearBuffer honours the colour, depth and stencil write masks and the scissor test. The
    // current binding and those states are saved, all writes are forced on for the clear, and
    // everything is put back in reverse order.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    GLboolean depthMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    GLint stencilMask = 0;
    glGetIntegerv(GL_STENCIL_WRITEMASK, &stencilMask);
    glStencilMask(0xffffffffu);
    const float color[4] = {r, g, b, a};
    glClearBufferfv(GL_COLOR, 0, color);
    // Depth is cleared to 1.0 and stencil to 0.
    glClearBufferfi(GL_DEPTH_STENCIL, 0, 1.0f, 0);
    glStencilMask(GLuint(stencilMask));
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
    glDepthMask(depthMask);
    glColorMask(mask[0], mask[1], mask[2], mask[3]);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
}

RGBA OffscreenTarget::pixel(int x, int y)
{
    RGBA c = {0, 0, 0, 0};
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    // Only the read binding is changed and restored, so the draw framebuffer of the code under
    // test stays bound.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The four bytes land in c because RGBA is exactly four consecutive uint8_t channels.
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &c);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previous));
    return c;
}

std::vector<RGBA> OffscreenTarget::readPixels()
{
    // The width times height count is multiplied in size_t. The rows come back bottom row first,
    // as glReadPixels returns them.
    std::vector<RGBA> pixels(size_t(m_width) * size_t(m_height));
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previous));
    return pixels;
}

namespace
{
GLuint compileRawShader(GLenum type, const char* source, std::string* log)
{
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        // The info log is cut to 4095 characters plus the terminating nul.
        char buffer[4096] = {0};
        glGetShaderInfoLog(shader, sizeof(buffer), nullptr, buffer);
        if (log)
            *log += buffer;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}
}

GLuint buildRawProgram(const char* vertexSource, const char* fragmentSource, std::string* log)
{
    GLuint vs = compileRawShader(GL_VERTEX_SHADER, vertexSource, log);
    GLuint fs = compileRawShader(GL_FRAGMENT_SHADER, fragmentSource, log);
    // Both shaders are compiled before the check, so *log collects the errors of both.
    if (!vs || !fs)
    {
        if (vs)
            glDeleteShader(vs);
        if (fs)
            glDeleteShader(fs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Shaders deleted after linking only stay alive while attached, so they are freed together
    // with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok)
    {
        char buffer[4096] = {0};
        glGetProgramInfoLog(program, sizeof(buffer), nullptr, buffer);
        if (log)
            *log += buffer;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

void GLTest::SetUp()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The temporary directory is named "Suite.Test" when gtest reports the running test, otherwise
    // "gltest".
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "gltest";
    m_dir = makeTempDir(name);
    m_logPath = m_dir + "/log.txt";
    // The logger singleton is destroyed before it is reopened, so the new instance writes to this
    // test's file.
    Logger::destroyInstance();
    Logger::getInstance()->open(m_logPath);

    // A loaded machine now and then refuses a context; a second try settles it.
    bool created = false;
    std::string errors;
    // Up to three attempts are made, 200 ms apart, and each failure reason is appended to errors,
    // separated by "; ".
    for (int attempt = 0; attempt < 3 && !created; ++attempt)
    {
        created = m_context.create();
        if (!created)
        {
            errors += m_context.getError() + "; ";
            SDL_Delay(200);
        }
    }
    // A failed ASSERT returns from SetUp, so no target is made without a context.
    ASSERT_TRUE(created) << errors;
    ASSERT_TRUE(m_target.create(TARGET_SIZE, TARGET_SIZE));
    m_target.bind();
    // Clearing errors left by the setup means a test's first glGetError sees only errors from its
    // own calls.
    drainGLErrors();
}

void GLTest::TearDown()
{
    // GL cleanup runs only when a context exists, because the target's destroy issues GL calls.
    if (m_context.isValid())
    {
        drainGLErrors();
        m_target.destroy();
    }
    m_context.destroy();
    Logger::destroyInstance();
}

std::string GLTest::logText() const
{
    // The whole log file is read again on every call, so the result includes everything written up
    // to this moment.
    return readFile(m_logPath);
}

std::vector<std::string> GLTest::logLines() const
{
    return splitLines(logText());
}

bool GLTest::logContains(const std::string& text) const
{
    return logText().find(text) != std::string::npos;
}

void GLTest::clearLog()
{
    // The logger is recreated on the same path, as in SetUp.
    Logger::destroyInstance();
    Logger::getInstance()->open(m_logPath);
}
}
