/*
 * Lists display 0's modes for the settings. SDL's video subsystem is started only for the query
 * and stopped again afterwards.
 */
#include "displaymodes.h"

#include "app/displaymode.h"

#include <SDL.h>

bool enumerateDisplayModes(std::vector<DisplayModeInfo>& modes)
{
    modes.clear();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    // SDL sorts modes largest first; the list reads better growing.
    int count = SDL_GetNumDisplayModes(0);
    for (int i = count - 1; i >= 0; --i)
    {
        SDL_DisplayMode mode;
        // The list stops at the first mode that cannot be read, keeping the modes gathered so far.
        if (SDL_GetDisplayMode(0, i, &mode) != 0)
            break;
        modes.push_back({mode.w, mode.h, DisplayMode::getBitsPerPixel(mode)});
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return true;
}
