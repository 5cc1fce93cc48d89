#pragma once

// A real OpenGL 3.3 core context for tests (Mesa's software renderer under
// Xvfb), an offscreen render target with pixel read-back, and a gtest fixture
// so that a GL test needs only `class MyTest : public testsupport::GLTest {};`.

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;

namespace testsupport
{
// A hidden SDL window with a current 3.3 core context and GLEW loaded.
class GLContext
{
public:
    GLContext();
    ~GLContext();
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    // False with a reason in getError() when no context could be made.
    bool create(int width = 64, int height = 64);
    void destroy();
    bool isValid() const { return m_context != nullptr; }
    const std::string& getError() const { return m_error; }
    SDL_Window* getWindow() const { return m_window; }
    void swapBuffers();

private:
    SDL_Window* m_window;
    void* m_context;
    bool m_sdlStarted;
    std::string m_error;
};

// Drops every pending OpenGL error code; returns how many there were.
int drainGLErrors();

struct RGBA
{
    uint8_t r, g, b, a;
    bool operator==(const RGBA& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const RGBA& o) const { return !(*this == o); }
};
std::ostream& operator<<(std::ostream& os, const RGBA& c);

// True when every channel of a lies within tolerance of b.
bool nearColor(const RGBA& a, const RGBA& b, int tolerance = 2);

// An offscreen framebuffer: RGBA8 colour plus 24/8 depth-stencil render buffers.
class OffscreenTarget
{
public:
    OffscreenTarget();
    ~OffscreenTarget();
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    bool create(int width, int height);
    void destroy();
    // Binds it for drawing and reading and sets the viewport to its size.
    void bind();
    static void unbind();
    // Clears colour, depth (1) and stencil (0).
    void clear(float r, float g, float b, float a);

    // Pixel (x, y) with y = 0 the bottom row, as OpenGL counts.
    RGBA pixel(int x, int y);
    // All pixels, bottom row first.
    std::vector<RGBA> readPixels();

    GLuint getFramebuffer() const { return m_framebuffer; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }

private:
    GLuint m_framebuffer;
    GLuint m_color;
    GLuint m_depthStencil;
    int m_width;
    int m_height;
};

// Compiles and links a vertex + fragment program straight through OpenGL
// (for tests that need a program without the engine's own classes). 0 on failure,
// with the info log in *log when given.
GLuint buildRawProgram(const char* vertexSource, const char* fragmentSource, std::string* log = nullptr);

// Fixture: a fresh context and a private log file per test.
// The log is opened on <tmp>/log.txt so tests can read back what was written.
class GLTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Text written to the log so far, and the same split into lines.
    std::string logText() const;
    std::vector<std::string> logLines() const;
    // True when some log line contains text.
    bool logContains(const std::string& text) const;
    // Forgets what was logged so far (truncates the file).
    void clearLog();

    const std::string& tempDir() const { return m_dir; }
    GLContext& context() { return m_context; }

    // Size of the default offscreen target made for every test.
    static const int TARGET_SIZE = 32;
    OffscreenTarget m_target;

private:
    GLContext m_context;
    std::string m_dir;
    std::string m_logPath;
};
}
