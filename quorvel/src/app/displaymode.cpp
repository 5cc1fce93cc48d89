/*
 * Looks through SDL's mode list for a mode with exactly the given size and depth.
 */
#include "app/displaymode.h"

namespace DisplayMode
{
int getBitsPerPixel(const SDL_DisplayMode& mode)
{
    int bits = SDL_BITSPERPIXEL(mode.format);
    // This lets a request for 32 bits match formats that store 24 colour bits in four bytes; the
    // first match in list order wins.
    if (bits == 24 && SDL_BYTESPERPIXEL(mode.format) == 4)
        return 32;
    return bits;
}

bool findExact(int displayIndex, int width, int height, int bitsPerPixel, SDL_DisplayMode& found)
{
    int count = SDL_GetNumDisplayModes(displayIndex);
    for (int i = 0; i < count; ++i)
    {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(displayIndex, i, &mode) != 0)
            continue;
        if (mode.w == width && mode.h == height && getBitsPerPixel(mode) == bitsPerPixel)
        {
            found = mode;
            return true;
        }
    }
    return false;
}
}
