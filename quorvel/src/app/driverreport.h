#pragma once

#include <string>

struct SDL_Window;

// Writes the driver report (sections "driver", "limits", "extensions" and the
// window-system extensions) into the log and returns how many of the required
// OpenGL versions the driver lacks (0 or 1). Needs a current context and an
// initialised extension loader; deviceContext is the window the context draws to.
int checkExtensions(int OpenGLVersion, SDL_Window* deviceContext);

// Logs the names of a space-separated extension string one per entry: two
// spaces in a row give an empty entry, and the piece after the last space is
// logged only when it is at least two characters long.
void logExtensionString(const std::string& extensions);
