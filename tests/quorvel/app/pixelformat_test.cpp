/*
 * Drives RecordingApplication through the shell's start-up with various ApplicationProperties and
 * checks the outcome in two ways. The first is GL state or SDL window flags, captured by
 * initiateHook, which onInitiate calls. The second is the lines the shell wrote to log.txt, read
 * only after the application is destroyed. The parameterised test covers multisampled and sRGB
 * pixel formats and the silent fallback to the plain one. The others cover fullscreen with and
 * without a mode the display offers, and context versions the driver does and does not provide.
 * Those last two share the driverVersionLimited flag, because a driver loaded with a version limit
 * keeps it for the rest of the process.
 */
#include "recordingapplication.h"

#include "glcontext.h"
#include "gldriverpin.h"

#include <GL/glew.h>
#include <SDL2/SDL.h>

#include <cstdlib>

using namespace apptest;

namespace
{
struct FormatCase
{
    const char* name;
    int samples;
    bool sRGB;
    const char* request; // the logged request, or null when none is logged
    // The GL_SAMPLES value read back, which is 0 for a framebuffer without multisampling, so a
    // request of 1 sample expects 0.
    int expectedSamples;
};

// Lets gtest show a case by its name in failure messages.
void PrintTo(const FormatCase& c, std::ostream* out)
{
    *out << c.name;
}

class ShellPixelFormatTest : public ShellTest, public ::testing::WithParamInterface<FormatCase>
{
};
}

TEST_P(ShellPixelFormatTest, ChoosesTheFormatOrFallsBackToThePlainOne)
{
    const FormatCase& format = GetParam();
    auto app = std::make_unique<RecordingApplication>();
    app->props().samples = format.samples;
    app->props().sRGB = format.sRGB;
    // Starts at -1 so a hook that never ran fails the comparison, even against an expected 0.
    GLint samples = -1;
    GLboolean multisample = GL_FALSE, srgbWrites = GL_FALSE;
    app->initiateHook = [&] {
        glGetIntegerv(GL_SAMPLES, &samples);
        multisample = glIsEnabled(GL_MULTISAMPLE);
        srgbWrites = glIsEnabled(GL_FRAMEBUFFER_SRGB);
        return true;
    };
    // Quits at the first frame; the hook has captured everything by then.
    app->update = [&](int) { app->quit(); };
    // On failure the whole log is printed, showing where start-up stopped.
    ASSERT_TRUE(app->run()) << testsupport::readFile(m_dir + "/log.txt");
    EXPECT_EQ(format.expectedSamples, samples);
    // GL_MULTISAMPLE is checked only for cases that asked for more than one sample.
    if (format.samples > 1)
    {
        EXPECT_EQ(GL_TRUE, multisample);
    }
    EXPECT_EQ(format.sRGB, srgbWrites == GL_TRUE);
    // Destroying the application before reading log.txt lets its shutdown lines, such as
    // "Application has quit", be checked.
    app.reset();

    std::vector<std::string> lines = logLines();
    int requests = 0;
    for (const std::string& line : lines)
        requests += line.find("pixelformat") != std::string::npos ? 1 : 0;
    EXPECT_EQ(format.request ? 1 : 0, requests);
    if (format.request)
    {
        // The request must come before the line creating the context.
        EXPECT_TRUE(containsInOrder(lines, {format.request, "Create OpenGL context for version 3.3"}));
    }
    EXPECT_EQ(1, countLines(lines, "Application has quit"));
}

INSTANTIATE_TEST_SUITE_P(
    Shell, ShellPixelFormatTest,
    ::testing::Values(FormatCase{"Plain", 1, false, nullptr, 0},
                      FormatCase{"Multisampled", 4, false, "Trying to find a  pixelformat with 4 x MSAA", 4},
                      FormatCase{"SRGB", 1, true, "Trying to find a sRGB pixelformat with 1 x MSAA", 0},
                      // The driver has no 16-sample format: the plain one is used silently.
                      FormatCase{"UnavailableFallsBack", 16, false, "Trying to find a  pixelformat with 16 x MSAA", 0}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

TEST_F(ShellTest, FullscreenWithAModeTheDisplayLacksRunsInAWindow)
{
    auto app = std::make_unique<RecordingApplication>();
    app->props().fullscreen = true;
    // Relies on 1280 x 720 being a mode the display lacks, so the shell logs the failure and opens
    // a window instead.
    app->props().width = 1280;
    app->props().height = 720;
    Uint32 flags = 0;
    app->initiateHook = [&] {
        flags = SDL_GetWindowFlags(app->getWindowHandle());
        return true;
    };
    app->update = [&](int) { app->quit(); };
    ASSERT_TRUE(app->run()) << testsupport::readFile(m_dir + "/log.txt");
    // The shell writes the fallback back into the properties, so they report a window.
    EXPECT_FALSE(app->getProperties().fullscreen);
    EXPECT_EQ(0u, flags & SDL_WINDOW_FULLSCREEN);
    app.reset();
    std::vector<std::string> lines = logLines();
    EXPECT_TRUE(containsInOrder(lines, {"ChangeDisplaySettings failed", "Create OpenGL context for version 3.3",
                                        "Application has quit"}));
}

TEST_F(ShellTest, FullscreenWithTheDisplaysOwnModeCoversTheScreen)
{
    auto app = std::make_unique<RecordingApplication>();
    SDL_DisplayMode desktop;
    SDL_zero(desktop);
    // As the settings dialog does: look at the display before the window exists.
    app->preInitiate = [&] {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        {
            ADD_FAILURE() << "no video before the window: " << SDL_GetError();
            return false;
        }
        bool ok = SDL_GetDesktopDisplayMode(0, &desktop) == 0;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        app->props().fullscreen = true;
        app->props().width = desktop.w;
        app->props().height = desktop.h;
        // A failed query returns false, which ends start-up and fails the ASSERT on run().
        return ok;
    };
    Uint32 flags = 0;
    app->initiateHook = [&] {
        flags = SDL_GetWindowFlags(app->getWindowHandle());
        return true;
    };
    app->update = [&](int) { app->quit(); };
    ASSERT_TRUE(app->run()) << testsupport::readFile(m_dir + "/log.txt");
    EXPECT_TRUE(app->getProperties().fullscreen);
    EXPECT_NE(0u, flags & SDL_WINDOW_FULLSCREEN);
    ASSERT_GE(app->calls.size(), 2u);
    // calls[0] is onPreInitiate; the resize to the desktop size must be the very next hook.
    EXPECT_EQ(app->calls[1], (Call{"onResize", desktop.w, desktop.h}));
    app.reset();
    std::vector<std::string> lines = logLines();
    EXPECT_EQ(0, countLines(lines, "ChangeDisplaySettings failed"));
    EXPECT_EQ(1, countLines(lines, "Application has quit"));
}

TEST_F(ShellTest, AContextVersionTheDriverLacksEndsStartUp)
{
    // The driver reads its version limit once, when it is first loaded, and a
    // pinned driver is never loaded again.
    if (testsupport::isGLDriverLoaded())
        GTEST_SKIP() << "the GL driver was loaded earlier in this process; run this test in a process of its own";
    // The driver is told to offer no more than 3.3.
    testsupport::EnvironmentVariableGuard restoreOverride("MESA_GL_VERSION_OVERRIDE");
    setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 1);
    // Brought up and pinned before the failed start-up, which would otherwise
    // unload it with memory of its own still allocated.
    {
        testsupport::GLContext driver;
        ASSERT_TRUE(driver.create()) << driver.getError();
    }
    // Later tests in this process read this flag to skip what the limited driver cannot do.
    driverVersionLimited() = true;
    auto app = std::make_unique<RecordingApplication>();
    // 4.2 is above the 3.3 limit set above, so creating the context fails.
    app->props().OpenGLVersion = OPENGL_VERSION_4_2;
    EXPECT_FALSE(app->run());
    EXPECT_EQ(nullptr, app->getWindowHandle());
    // Start-up stops before onInitiate, so only onPreInitiate is recorded and no window is left.
    EXPECT_EQ((std::vector<Call>{{"onPreInitiate"}}), app->calls);
    app.reset();
    // What the driver still holds at exit is known by its library, which the
    // leak checker's suppressions name.
    EXPECT_TRUE(testsupport::isGLDriverLoaded());
    std::vector<std::string> lines = logLines();
    // The whole log, in order: the failed context with its version, then the window being
    // destroyed.
    EXPECT_EQ((std::vector<std::string>{"wglCreateContextAttribsARB failed", "ERROR_INVALID_VERSION_ARB for 4.2",
                                        "createGLContext failed", "Got DESTROY message", "createWindow failed"}),
              lines);
}

TEST_F(ShellTest, ALaterContextVersionIsCreatedAndReportedWithTheReportsAssertion)
{
    if (driverVersionLimited())
        GTEST_SKIP() << "the GL driver of this process was loaded offering no more than 3.3";
    auto app = std::make_unique<RecordingApplication>();
    app->props().OpenGLVersion = OPENGL_VERSION_4_1;
    int major = 0, minor = 0;
    app->initiateHook = [&] {
        glGetIntegerv(GL_MAJOR_VERSION, &major);
        glGetIntegerv(GL_MINOR_VERSION, &minor);
        return true;
    };
    app->update = [&](int) { app->quit(); };
    ASSERT_TRUE(app->run()) << testsupport::readFile(m_dir + "/log.txt");
    // Folds the version into one number; 4.5 gives 45, so any version from 4.1 up passes.
    EXPECT_GE(major * 10 + minor, 41);
    app.reset();
    std::vector<std::string> lines = logLines();
    // The report itself is written for 3.3 and says so, then goes on.
    int assertion = -1;
    // Keeps the last line carrying an assertion location in checkExtensions; the line after it
    // holds the failed condition.
    for (size_t i = 0; i < lines.size(); ++i)
    {
        if (lines[i].find(" : checkExtensions +") != std::string::npos)
            assertion = static_cast<int>(i);
    }
    ASSERT_GE(assertion, 0);
    EXPECT_EQ("\tOPENGL_VERSION_3_3 == OpenGLVersion", lines[assertion + 1]);
    // "[extensions]" appears twice because a section writes its name both where it opens and where
    // it closes.
    EXPECT_TRUE(containsInOrder(lines, {"Create OpenGL context for version 4.1", "[driver]", "[extensions]",
                                        "\tGLEW_VERSION_4_1", "[extensions]", "Application has quit"}));
    // The report lists the requested 4.1 and not 3.3.
    EXPECT_EQ(0, countLines(lines, "\tGLEW_VERSION_3_3"));
}
