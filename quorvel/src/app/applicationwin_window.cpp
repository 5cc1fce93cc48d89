/*
 * Builds the shell's one window and its OpenGL context and takes them down again. createWindow
 * starts the video subsystem once and resolves a fullscreen mode through changeDisplayMode. It
 * then sets the pixel format, creates the hidden window (retrying with a plain format) and makes
 * the core-profile context in createGLContext before showing the window. destroyGLContext and
 * destroyWindow undo these steps in that order.
 */
#include "app/applicationwin.h"

#include "app/displayconnection.h"
#include "app/displaymode.h"
#include "app/windowsystem.h"
#include "core/assert.h"
#include "core/logger.h"

#include <SDL2/SDL.h>

#include <cstring>

namespace
{
bool hasExtension(const char* list, const char* name)
{
    if (!list)
        return false;
    size_t length = std::strlen(name);
    // Matches whole space-separated names only. Example: in "GLX_ARB_create_context_profile
    // GLX_ARB_create_context", the first hit for "GLX_ARB_create_context" is followed by '_', so
    // the search resumes past it and accepts the second, which has a space before it and the
    // terminator after it.
    for (const char* p = std::strstr(list, name); p; p = std::strstr(p + length, name))
    {
        bool starts = p == list || p[-1] == ' ';
        bool ends = p[length] == ' ' || p[length] == '\0';
        if (starts && ends)
            return true;
    }
    return false;
}

// True when the window system can create versioned core-profile contexts.
bool canCreateVersionedContext(SDL_Window* window)
{
    const char* extensions = queryWindowSystemExtensions(window);
    return hasExtension(extensions, "GLX_ARB_create_context") &&
           hasExtension(extensions, "GLX_ARB_create_context_profile");
}

// The window system reports a failed context creation only as the text of
// its X error: an unsupported version gives BadMatch or GLXBadFBConfig, an
// unsupported profile GLXBadProfileARB.
void logContextError(int major, int minor)
{
    Logger* logger = Logger::getInstance();
    const char* error = SDL_GetError();
    // Only substrings of SDL's last error text are tested, so it must be read before another SDL
    // call replaces it.
    if (std::strstr(error, "BadMatch") || std::strstr(error, "BadFBConfig"))
        logger->logf("ERROR_INVALID_VERSION_ARB for %d.%d", major, minor);
    else if (std::strstr(error, "BadProfile"))
        logger->logf("ERROR_INVALID_PROFILE_ARB for %d.%d", major, minor);
    else
        logger->logf("UNKNOWN ERROR 0x%x for %d.%d", 0u, major, minor);
}
}

void ApplicationWIN::choosePixelFormat(bool extended)
{
    // Worked values: colorBits of 32 or 24 gives 8 bits per channel, 16 or 15 gives 5, and
    // anything lower gives 1.
    int channelBits = m_props.colorBits >= 24 ? 8 : (m_props.colorBits >= 15 ? 5 : 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, channelBits);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, channelBits);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, channelBits);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, m_props.depthBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_GREEN_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_BLUE_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_ALPHA_SIZE, 0);
    // The plain branch writes every attribute that the extended branch sets, so the retry in
    // createWindow clears what a failed extended attempt left in SDL's global attributes.
    if (!extended)
    {
        // The plain format has no stencil, multisample or sRGB buffers.
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
        SDL_GL_SetAttribute(SDL_GL_FRAMEBUFFER_SRGB_CAPABLE, 0);
        SDL_GL_SetAttribute(SDL_GL_ACCELERATED_VISUAL, -1);
        return;
    }
    Logger::getInstance()->logf("Trying to find a %s pixelformat with %d x MSAA", m_props.sRGB ? "sRGB" : "",
                                m_props.samples);
    bool multisampled = m_props.samples > 1;
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, m_props.stencilBits);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, multisampled ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, multisampled ? m_props.samples : 0);
    SDL_GL_SetAttribute(SDL_GL_FRAMEBUFFER_SRGB_CAPABLE, m_props.sRGB ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_ACCELERATED_VISUAL, 1);
}

bool ApplicationWIN::createWindow()
{
    Logger* logger = Logger::getInstance();

    if (!m_windowClassRegistered)
    {
        watchDisplayConnection();
        // Done once until destroyWindow; watchDisplayConnection comes first because Xlib installs
        // its own exiting handler at the first open only when none is set.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        {
            logger->log("RegisterClassEx failed");
            reportNoDisplay(SDL_GetError());
            return false;
        }
        m_windowClassRegistered = true;
    }

    if (m_props.fullscreen)
        m_props.fullscreen = changeDisplayMode(m_props.width, m_props.height, m_props.colorBits);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN;
    if (m_props.fullscreen)
    {
        if (!m_props.showCursor)
            SDL_ShowCursor(SDL_DISABLE);
        flags |= SDL_WINDOW_FULLSCREEN | SDL_WINDOW_ALWAYS_ON_TOP;
    }
    else if (m_props.alwaysOnTop)
    {
        flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    }

    // On X11 the pixel format is fixed when the window is made. A format with
    // multisampling or sRGB that the driver does not have falls back to the
    // plain one.
    bool extended = m_props.sRGB || m_props.samples > 1;
    choosePixelFormat(extended);
    // windowProc routes every hook through this pointer from here on; it is not cleared if
    // creation fails below.
    s_application = this;
    m_window = SDL_CreateWindow(m_props.title.c_str(), 0, 0, m_props.width, m_props.height, flags);
    if (!m_window && extended)
    {
        choosePixelFormat(false);
        m_window = SDL_CreateWindow(m_props.title.c_str(), 0, 0, m_props.width, m_props.height, flags);
    }
    if (!m_window)
    {
        logger->log("CreateWindowEx failed");
        return false;
    }
    // Applies the exact mode that changeDisplayMode stored, so SDL does not pick a nearby mode of
    // its own.
    if (m_props.fullscreen)
        SDL_SetWindowDisplayMode(m_window, &m_fullscreenMode);

    if (!createGLContext())
    {
        logger->log("createGLContext failed");
        // m_windowClassRegistered stays set, so destroyWindow or the destructor ends the video
        // subsystem later.
        destroyNativeWindow();
        return false;
    }

    // The window library and the GL driver may have set handlers of their own
    // on the connection meanwhile.
    watchDisplayConnection();

    SDL_ShowWindow(m_window);
    if (!m_props.showCursor)
        SDL_ShowCursor(SDL_DISABLE);
    // Characters come from the key events; text events would only use up turns.
    SDL_StopTextInput();
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(m_window, &width, &height);
    // The hook gets the size SDL actually gave the window, which can differ from the one
    // requested.
    onResize(width, height);

    if (m_props.fullscreen)
        SDL_Delay(2000);
    return true;
}

bool ApplicationWIN::changeDisplayMode(int width, int height, int bitsPerPixel)
{
    // Only searches display 0's mode list and stores the match in m_fullscreenMode; the screen
    // changes when createWindow applies that mode to the window.
    if (DisplayMode::findExact(0, width, height, bitsPerPixel, m_fullscreenMode))
        return true;
    Logger::getInstance()->log("ChangeDisplaySettings failed");
    return false;
}

bool ApplicationWIN::createGLContext()
{
    Logger* logger = Logger::getInstance();
    // Set first and reset to null on every failure path below, so destroyGLContext sees both
    // handles only after a context was made current.
    m_deviceContext = m_window;

    QV_ASSERT(m_props.OpenGLVersion >= OPENGL_VERSION_3_3 && m_props.OpenGLVersion <= OPENGL_VERSION_4_2);
    int major = 3;
    int minor = 3;
    // OPENGL_VERSION_3_3 falls to the default 3.3, and so does any out-of-range value when the
    // assertion is compiled out.
    switch (m_props.OpenGLVersion)
    {
    case OPENGL_VERSION_4_0: major = 4; minor = 0; break;
    case OPENGL_VERSION_4_1: major = 4; minor = 1; break;
    case OPENGL_VERSION_4_2: major = 4; minor = 2; break;
    default: break;
    }

    if (!canCreateVersionedContext(m_window))
    {
        logger->log("Could not find wglCreateContextAttribsARB");
        m_deviceContext = nullptr;
        return false;
    }

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, minor);
    // SDL_GL_CreateContext reads these attributes, so they must be set before it runs; the context
    // is forward-compatible core and shares no objects.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    m_renderContext = SDL_GL_CreateContext(m_window);
    if (!m_renderContext)
    {
        logger->log("wglCreateContextAttribsARB failed");
        logContextError(major, minor);
        m_deviceContext = nullptr;
        return false;
    }
    if (SDL_GL_MakeCurrent(m_window, m_renderContext) != 0)
    {
        logger->log("wglMakeCurrent failed");
        // A context that cannot be made current is deleted at once, leaving destroyGLContext
        // nothing to undo.
        SDL_GL_DeleteContext(m_renderContext);
        m_renderContext = nullptr;
        m_deviceContext = nullptr;
        return false;
    }
    logger->logf("Create OpenGL context for version %d.%d", major, minor);
    return true;
}

void ApplicationWIN::destroyGLContext()
{
    if (!m_renderContext || !m_deviceContext)
        return;
    SDL_GL_MakeCurrent(m_deviceContext, nullptr);
    SDL_GL_DeleteContext(m_renderContext);
    m_renderContext = nullptr;
    m_deviceContext = nullptr;
}

void ApplicationWIN::destroyWindow()
{
    if (m_window)
    {
        if (!m_props.showCursor)
            SDL_ShowCursor(SDL_ENABLE);
        destroyNativeWindow();
    }
    if (m_windowClassRegistered)
    {
        // Balances the SDL_InitSubSystem in createWindow; the screen query in initiate holds a
        // separate reference, which the destructor ends.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        m_windowClassRegistered = false;
    }
}

void ApplicationWIN::destroyNativeWindow()
{
    Logger::getInstance()->log("Got DESTROY message");
    SDL_DestroyWindow(m_window);
    m_window = nullptr;
}
