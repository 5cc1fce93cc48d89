/*
 * Tests the application shell through RecordingApplication, which keeps every hook call as a Call
 * with its hook name and arguments and lets a test plug in its own initiate and update hooks. Most
 * tests call run() and then compare the order of the recorded hooks and the log lines written from
 * start-up to shut-down, reading the log only after the application is destroyed. Others call
 * initiate(), processMessages() and the teardown steps one by one to watch single message turns. A
 * parameterised suite closes the window from outside in five ways and expects the same shutdown
 * sequence from each.
 */
#include "recordingapplication.h"

#include <GL/glew.h>
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <X11/Xlib.h>

#include <csignal>
#include <cstdio>
#include <memory>

using namespace apptest;

namespace
{
// Counts the recorded calls with the given hook name, so a test can demand that a hook such as
// onTerminate ran exactly once.
int callCount(const std::vector<Call>& calls, const std::string& hook)
{
    int count = 0;
    for (const Call& call : calls)
        count += call.hook == hook ? 1 : 0;
    return count;
}

// Keeps only the hook names of the recorded calls, so the order of hooks can be compared without
// their arguments.
std::vector<std::string> hookNames(const std::vector<Call>& calls)
{
    std::vector<std::string> names;
    for (const Call& call : calls)
        names.push_back(call.hook);
    return names;
}
}

// Runs the whole loop once: the initiate hook probes the new context, the update hook presents
// frames and posts a quit on frame 3, and the log must show the driver report followed by the quit
// and the destroy messages.
TEST_F(ShellTest, RunOpensACoreContextReportsTheDriverAndEndsOnAPostedQuit)
{
    auto app = std::make_unique<RecordingApplication>();
    int major = 0, minor = 0, profile = 0;
    // Starts at GL_INVALID_VALUE rather than GL_NO_ERROR, so the later check for GL_NO_ERROR fails
    // if the hook never ran.
    GLenum firstError = GL_INVALID_VALUE;
    float desktopAspect = 0.0f;
    // Zeroed so that a red value of 255 can only come from the read-back below.
    unsigned char pixel[4] = {0, 0, 0, 0};
    app->initiateHook = [&] {
        firstError = glGetError();
        glGetIntegerv(GL_MAJOR_VERSION, &major);
        glGetIntegerv(GL_MINOR_VERSION, &minor);
        glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
        SDL_DisplayMode desktop;
        // If the desktop mode cannot be queried, desktopAspect stays 0 and the comparison with
        // screenAspect fails.
        if (SDL_GetDesktopDisplayMode(0, &desktop) == 0)
            desktopAspect = static_cast<float>(desktop.w) / static_cast<float>(desktop.h);
        // The context really renders: clear the back buffer and read it back.
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glReadBuffer(GL_BACK);
        // Reads one pixel of the back buffer just cleared to red; the test expects 255 for red and
        // 0 for green.
        glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        return true;
    };
    app->update = [&](int frame) {
        // Each frame presents and frame 3 posts the quit, so the loop must reach at least three
        // frames and log exactly one "Post QUIT message".
        app->swapBuffers();
        if (frame == 3)
            app->quit();
    };

    ASSERT_TRUE(app->run());
    // run() leaves no window behind once it returns.
    EXPECT_EQ(nullptr, app->getWindowHandle());
    // Packs the version into one number: 3.3 gives 33 and 4.1 gives 41, so this asks for at least
    // 3.3.
    EXPECT_GE(major * 10 + minor, 33);
    EXPECT_NE(0, profile & GL_CONTEXT_CORE_PROFILE_BIT);
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), firstError);
    EXPECT_EQ(255, pixel[0]);
    EXPECT_EQ(0, pixel[1]);
    EXPECT_NEAR(desktopAspect, app->getProperties().screenAspect, 1e-6f);
    EXPECT_GE(app->frames, 3);

    // Hooks: the window's size before onInitiate, then frames, then one terminate.
    std::vector<std::string> hooks = hookNames(app->calls);
    ASSERT_GE(hooks.size(), 5u);
    EXPECT_EQ("onPreInitiate", hooks[0]);
    // The second recorded call must be onResize with 1024 by 768, arriving between onPreInitiate
    // and onInitiate.
    EXPECT_EQ(app->calls[1], (Call{"onResize", 1024, 768}));
    EXPECT_EQ("onInitiate", hooks[2]);
    // terminate and onTerminate must be the last two hooks, in that order.
    EXPECT_EQ("terminate", hooks[hooks.size() - 2]);
    EXPECT_EQ("onTerminate", hooks.back());
    EXPECT_EQ(1, callCount(app->calls, "onTerminate"));
    app.reset();

    std::vector<std::string> lines = logLines();
    // Every section name appears twice because it opens and closes its block of entries.
    EXPECT_TRUE(containsInOrder(
        lines, {"Create OpenGL context for version 3.3", "[driver]", "[driver]", "[limits]", "\t[buffers]",
                "\t[buffers]", "\t[elements]", "\t[elements]", "\t[vertex]", "\t[vertex]", "\t[geometry]",
                "\t[geometry]", "\t[fragment]", "\t[fragment]", "\t[uniforms]", "\t[uniforms]",
                "\t[transform feedback]", "\t[transform feedback]", "\t[texture]", "\t[textures]", "\t[misc]",
                "\t[misc]", "[limits]", "[extensions]", "\tGLEW_VERSION_3_3", "[extensions]", "[wgl]",
                "\tGLX_ARB_create_context", "[wgl]", "Post QUIT message", "Got DESTROY message",
                "Application has quit"}));
    int driver = indexOf(lines, "[driver]");
    ASSERT_GE(driver, 1);
    // Makes sure the four entries after the first "[driver]" line exist before they are indexed.
    ASSERT_LT(static_cast<size_t>(driver + 5), lines.size());
    // rfind(prefix, 0) returns 0 only when the line starts with the prefix, so each check is a
    // starts-with test.
    EXPECT_EQ(0u, lines[driver + 1].rfind("\tGL_VENDOR: ", 0));
    EXPECT_EQ(0u, lines[driver + 2].rfind("\tGL_RENDERER: ", 0));
    EXPECT_EQ(0u, lines[driver + 3].rfind("\tGL_VERSION: ", 0));
    EXPECT_EQ(0u, lines[driver + 4].rfind("\tGL_SHADING_LANGUAGE_VERSION: ", 0));
    int texture = indexOf(lines, "\t[texture]");
    ASSERT_GE(texture, 0);
    EXPECT_EQ(0u, lines[texture + 1].rfind("\t\tGL_MAX_TEXTURE_COORDS: ", 0));
    // The eighth entry of the texture block must be negative and printed with a decimal point.
    EXPECT_EQ(0u, lines[texture + 8].rfind("\t\tGL_MIN_PROGRAM_TEXEL_OFFSET: -", 0));
    EXPECT_NE(std::string::npos, lines[texture + 8].find('.'));
    // The core profile has no single extension string: names come one by one.
    int extensions = indexOf(lines, "[extensions]");
    // The two "[extensions]" markers must lie more than ten lines apart, so more than a handful of
    // names were listed one per line.
    EXPECT_GT(indexOf(lines, "[extensions]", extensions + 1) - extensions, 10);
    EXPECT_EQ(1, countLines(lines, "Post QUIT message"));
    EXPECT_EQ(0, countLines(lines, "Got CLOSE message"));
    EXPECT_EQ(1, countLines(lines, "Application has quit"));
    EXPECT_EQ(0, countLines(lines, "Missing GLEW_VERSION_3_3"));
}

// A failing onPreInitiate ends run() before any window or video start-up, whether or not the
// application also reports a cancel.
TEST_F(ShellTest, PreInitiateFailureOrCancelOpensNoWindowAndLogsNothing)
{
    for (bool cancel : {false, true})
    {
        auto app = std::make_unique<RecordingApplication>();
        app->preInitiate = [] { return false; };
        app->cancels = cancel;
        // Without a window neither presenting nor quitting does anything.
        app->swapBuffers();
        app->quit();
        EXPECT_FALSE(app->run());
        // Only the user's choice is told apart from a failure.
        EXPECT_EQ(cancel, app->wasCancelled());
        EXPECT_EQ(nullptr, app->getWindowHandle());
        // A result of 0 means SDL's video subsystem is not running after run() returns.
        EXPECT_EQ(0u, SDL_WasInit(SDL_INIT_VIDEO));
        EXPECT_EQ(std::vector<std::string>{"onPreInitiate"}, hookNames(app->calls));
        app.reset();
        // Nothing at all reaches the log on this path.
        EXPECT_TRUE(logLines().empty());
    }
}

// Uses DISPLAY set to a display number expected to be absent and DISPLAY unset; the guard puts the
// variable back when the test ends.
TEST_F(ShellTest, WithoutADisplayTheStartUpFailsAndSaysWhichDisplayAndWhy)
{
    testsupport::EnvironmentVariableGuard restoreDisplay("DISPLAY");
    struct Case
    {
        const char* display;
        const char* which;
    };
    // which is the text the error message must name in parentheses.
    const Case cases[] = {{":4711", "DISPLAY=:4711"}, {nullptr, "DISPLAY is not set"}};
    for (const Case& c : cases)
    {
        if (c.display != nullptr)
            setenv("DISPLAY", c.display, 1);
        else
            unsetenv("DISPLAY");
        auto app = std::make_unique<RecordingApplication>();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(app->run()) << c.which;
        std::string error = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(app->wasCancelled());
        EXPECT_EQ(std::vector<std::string>{"onPreInitiate"}, hookNames(app->calls)) << c.which;
        app.reset();
        // The window library's reason follows the display's name.
        std::string reason = std::string("No display could be opened (") + c.which + "): ";
        // The message must be longer than its prefix plus the newline, so the window library's
        // reason is not empty.
        ASSERT_GT(error.size(), reason.size() + 1) << error;
        EXPECT_EQ(reason, error.substr(0, reason.size())) << error;
        // The only newline is the last character, so the message is a single line.
        EXPECT_EQ(error.size() - 1, error.find('\n')) << "one line: " << error;
        std::vector<std::string> lines = logLines();
        // The stderr message, without its newline, is logged between the two failure lines.
        EXPECT_TRUE(containsInOrder(lines, {"RegisterClassEx failed", error.substr(0, error.size() - 1),
                                            "createWindow failed"}))
            << error;
    }
    EXPECT_EQ(0u, SDL_WasInit(SDL_INIT_VIDEO));
}

// A failing onInitiate still runs onTerminate and destroys the window, but no frame is drawn.
TEST_F(ShellTest, FailingOnInitiateTerminatesAndDestroysTheWindow)
{
    auto app = std::make_unique<RecordingApplication>();
    bool hadWindow = false;
    app->initiateHook = [&] {
        // Taken inside the hook, this shows the window existed while onInitiate ran.
        hadWindow = app->getWindowHandle() != nullptr;
        return false;
    };
    EXPECT_FALSE(app->run());
    EXPECT_TRUE(hadWindow);
    EXPECT_EQ(nullptr, app->getWindowHandle());
    EXPECT_EQ((std::vector<std::string>{"onPreInitiate", "onResize", "onInitiate", "onTerminate"}),
              hookNames(app->calls));
    EXPECT_EQ(0, app->frames);
    app.reset();
    std::vector<std::string> lines = logLines();
    EXPECT_TRUE(containsInOrder(lines, {"[wgl]", "[wgl]", "onInitiate failed", "Got DESTROY message"}));
    // This failure path never logs the normal quit line.
    EXPECT_EQ(0, countLines(lines, "Application has quit"));
}

// Pushes three key presses at once; each processMessages() turn may add at most one recorded call,
// and all three presses must arrive in order.
TEST_F(ShellTest, EveryTurnHandlesAtMostOneMessage)
{
    RecordingApplication app;
    ASSERT_TRUE(app.initiate());
    SDL_Window* window = app.getWindowHandle();
    ASSERT_NE(nullptr, window);
    const SDL_Keycode keys[] = {SDLK_a, SDLK_b, SDLK_c};
    for (SDL_Keycode key : keys)
    {
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_KEYDOWN;
        event.key.windowID = SDL_GetWindowID(window);
        event.key.state = SDL_PRESSED;
        event.key.keysym.sym = key;
        ASSERT_EQ(1, SDL_PushEvent(&event));
    }
    std::vector<int> seen;
    // At most 500 turns, stopping as soon as all three keys are seen.
    for (int turn = 0; turn < 500 && seen.size() < 3; ++turn)
    {
        size_t before = app.calls.size();
        ASSERT_TRUE(app.processMessages());
        EXPECT_LE(app.calls.size(), before + 1);
        for (size_t i = before; i < app.calls.size(); ++i)
        {
            if (app.calls[i].hook == "onKeyDown")
                seen.push_back(app.calls[i].a);
        }
    }
    // The hook receives the characters 'a', 'b' and 'c' in the order they were pushed.
    EXPECT_EQ((std::vector<int>{'a', 'b', 'c'}), seen);
    // Without run(), the test tears down by hand: terminate, then the context, then the window.
    app.terminate();
    app.destroyGLContext();
    app.destroyWindow();
}

// Ways of closing the program from outside: each logs the close once, posts
// the quit, and shuts down in order.
struct CloseCase
{
    // Shown as the test's name.
    const char* name;
    // Called with the window on frame 2 to make the program close.
    std::function<void(SDL_Window*)> trigger;
};

// Lets googletest print a case by its name.
void PrintTo(const CloseCase& c, std::ostream* out)
{
    *out << c.name;
}

class ShellCloseTest : public ShellTest, public ::testing::WithParamInterface<CloseCase>
{
};

// The close must stop the loop before maxFrames and log one close and one quit, followed by the
// destroy and quit lines.
TEST_P(ShellCloseTest, ClosesInOrder)
{
    auto app = std::make_unique<RecordingApplication>();
    app->update = [&](int frame) {
        if (frame == 2)
            GetParam().trigger(app->getWindowHandle());
    };
    ASSERT_TRUE(app->run());
    EXPECT_LT(app->frames, app->maxFrames);
    EXPECT_EQ(1, callCount(app->calls, "onTerminate"));
    app.reset();
    std::vector<std::string> lines = logLines();
    EXPECT_TRUE(containsInOrder(lines, {"[wgl]", "Got CLOSE message", "Post QUIT message", "Got DESTROY message",
                                        "Application has quit"}));
    EXPECT_EQ(1, countLines(lines, "Got CLOSE message"));
    EXPECT_EQ(1, countLines(lines, "Post QUIT message"));
}

namespace
{
// What a window manager sends when the user closes the window.
void sendDeleteWindow(SDL_Window* window)
{
    // Builds the WM_PROTOCOLS client message carrying WM_DELETE_WINDOW and sends it straight to
    // the X window, so it reaches SDL the way a window manager's request does.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    // ASSERT_TRUE in a void helper returns only from the helper; the test then fails without
    // sending anything.
    ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info));
    Display* display = info.info.x11.display;
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = info.info.x11.window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, info.info.x11.window, False, NoEventMask, &event);
    XFlush(display);
}

// Puts an SDL window-close event straight into SDL's queue.
void pushWindowClose(SDL_Window* window)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    event.window.windowID = SDL_GetWindowID(window);
    SDL_PushEvent(&event);
}

// A key press of F4 with left Alt held.
void pushAltF4(SDL_Window* window)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_KEYDOWN;
    event.key.windowID = SDL_GetWindowID(window);
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = SDLK_F4;
    event.key.keysym.mod = KMOD_LALT;
    SDL_PushEvent(&event);
}
}

// Each case's name becomes the test's name; the two signal cases raise the signal in this process.
INSTANTIATE_TEST_SUITE_P(Shell, ShellCloseTest,
                         ::testing::Values(CloseCase{"WindowManagerDelete", sendDeleteWindow},
                                           CloseCase{"WindowCloseEvent", pushWindowClose},
                                           CloseCase{"AltF4", pushAltF4},
                                           CloseCase{"Sigterm", [](SDL_Window*) { raise(SIGTERM); }},
                                           CloseCase{"Sigint", [](SDL_Window*) { raise(SIGINT); }}),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return info.param.name; });
