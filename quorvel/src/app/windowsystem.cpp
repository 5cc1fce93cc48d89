/*
 * Fetches the GLX extension string for an SDL window's X11 display and default screen.
 */
#include "app/windowsystem.h"

#include <GL/glx.h>
#include <SDL2/SDL_syswm.h>

const char* queryWindowSystemExtensions(SDL_Window* window)
{
    if (!window)
        return nullptr;
    SDL_SysWMinfo info;
    // SDL needs the version filled before the query.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return nullptr;
    Display* display = info.info.x11.display;
    return glXQueryExtensionsString(display, DefaultScreen(display));
}
