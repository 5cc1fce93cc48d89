#pragma once

#include <SDL2/SDL_video.h>

// Display modes by exact size and depth. SDL itself substitutes the closest
// mode when the asked one does not exist; these helpers never do.
namespace DisplayMode
{
// Bits per pixel of a mode; 24 bits stored in 4 bytes count as 32.
int getBitsPerPixel(const SDL_DisplayMode& mode);

// Finds a mode of the display with exactly this size and depth.
bool findExact(int displayIndex, int width, int height, int bitsPerPixel, SDL_DisplayMode& found);
}
