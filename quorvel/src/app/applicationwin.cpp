#include "app/applicationwin.h"

#include "app/displayconnection.h"
#include "app/driverreport.h"

#include "core/logger.h"
#include "core/threadpinning.h"

#include <GL/glew.h>
#include <SDL2/SDL.h>

ApplicationWIN* ApplicationWIN::s_application = nullptr;

namespace
{
// The extension loader only works over GLX, so the X11 driver with GLX is
// the only choice; without a display the shell fails instead of picking
// another driver.
void chooseVideoDriver()
{
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_X11_FORCE_EGL, "0", SDL_HINT_OVERRIDE);
    // A close request is one event, not a close and then a quit.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A fullscreen window stays up when another window takes the focus.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
}
}

ApplicationWIN::ApplicationWIN()
    : m_window(nullptr), m_deviceContext(nullptr), m_renderContext(nullptr), m_codePage(0), m_keyState(nullptr),
      m_windowClassRegistered(false), m_screenQueried(false), m_fullscreenMode()
{
    chooseVideoDriver();
    ThreadPinning::pinToFirstProcessor();
    ThreadPinning::raisePriority();
}

ApplicationWIN::~ApplicationWIN()
{
    if (s_application == this)
        s_application = nullptr;
    // Only a failed start-up leaves anything behind; take it down quietly.
    if (m_renderContext)
    {
        SDL_GL_MakeCurrent(m_window, nullptr);
        SDL_GL_DeleteContext(m_renderContext);
    }
    if (m_window)
        SDL_DestroyWindow(m_window);
    if (m_windowClassRegistered)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (m_screenQueried)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
        SDL_Quit();
    delete[] m_keyState;
}

bool ApplicationWIN::run()
{
    if (!onPreInitiate())
        return false;
    if (!initiate())
        return false;
    while (processMessages())
        onUpdate();
    terminate();
    destroyGLContext();
    destroyWindow();
    Logger::getInstance()->log("Application has quit");
    return true;
}

bool ApplicationWIN::initiate()
{
    Logger* logger = Logger::getInstance();
    {
        // Threads that the window system and the GL driver start now must not
        // inherit the main thread's pin.
        ScopedProcessAffinity unpinned;

        // The window library connects to the display now: a connection lost
        // from its first request on ends the process in order.
        watchDisplayConnection();
        if (!m_screenQueried)
            m_screenQueried = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        SDL_DisplayMode desktop;
        if (m_screenQueried && SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.h > 0)
            m_props.screenAspect = static_cast<float>(desktop.w) / static_cast<float>(desktop.h);

        if (!createWindow())
        {
            logger->log("createWindow failed");
            return false;
        }
    }

    // Load every entry point the driver has, advertised or not.
    glewExperimental = GL_TRUE;
    GLenum error = glewInit();
    if (error != GLEW_OK)
    {
        logger->log("Unable to initiate GLEW");
        const GLubyte* text = glewGetErrorString(error);
        if (text)
            logger->log(reinterpret_cast<const char*>(text));
        return false;
    }

    if (checkExtensions(m_props.OpenGLVersion, m_deviceContext) != 0)
    {
        logger->log("checkExtensions failed");
        return false;
    }

    if (m_props.samples > 1)
        glEnable(GL_MULTISAMPLE);
    if (m_props.sRGB)
        glEnable(GL_FRAMEBUFFER_SRGB);
    // Without a swap-control extension the call fails and changes nothing.
    SDL_GL_SetSwapInterval(m_props.vsync ? 1 : 0);

    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
    glHint(GL_TEXTURE_COMPRESSION_HINT, GL_NICEST);
    glHint(GL_FRAGMENT_SHADER_DERIVATIVE_HINT, GL_NICEST);

    delete[] m_keyState;
    m_keyState = new unsigned char[KEY_STATE_SIZE]();
    m_codePage = getKeyboardCodePage();

    // The program's first error check starts clean.
    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i)
    {
    }

    if (onInitiate())
        return true;
    logger->log("onInitiate failed");
    onTerminate();
    destroyGLContext();
    destroyWindow();
    return false;
}

void ApplicationWIN::terminate()
{
    onTerminate();
    delete[] m_keyState;
    m_keyState = nullptr;
}

void ApplicationWIN::swapBuffers()
{
    if (m_deviceContext && m_renderContext)
        SDL_GL_SwapWindow(m_deviceContext);
}

void ApplicationWIN::quit()
{
    if (!m_window)
        return;
    Logger::getInstance()->log("Post QUIT message");
    SDL_Event message;
    SDL_zero(message);
    message.type = getCloseEventType();
    message.user.windowID = SDL_GetWindowID(m_window);
    SDL_PushEvent(&message);
}

Uint32 ApplicationWIN::getCloseEventType()
{
    static const Uint32 type = SDL_RegisterEvents(1);
    return type;
}
