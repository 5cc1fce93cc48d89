#pragma once

struct SDL_Window;

// The window system's extension string for the window's screen, or null when
// there is no window or it is not on X11. Needs no extension loader.
const char* queryWindowSystemExtensions(SDL_Window* window);
