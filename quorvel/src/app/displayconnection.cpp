#include "app/displayconnection.h"

#include "core/logger.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace
{
// Xlib's own handler would call exit: the destructors of static objects would
// then run while worker threads still wait on them, and the process would
// hang. Nothing more can be drawn or heard, so the process ends here.
int onDisplayLost(Display* display)
{
    const char* name = display != nullptr ? DisplayString(display) : nullptr;
    std::string line = std::string("Lost the connection to the display ") + (name != nullptr ? name : "");
    Logger::getInstance()->log(line);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    _exit(DISPLAY_LOST_EXIT_STATUS);
}
}

std::string describeDisplayVariable()
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == '\0')
        return "DISPLAY is not set";
    return std::string("DISPLAY=") + display;
}

void reportNoDisplay(const std::string& reason)
{
    std::string line = "No display could be opened (" + describeDisplayVariable() + "): " + reason;
    Logger::getInstance()->log(line);
    std::fprintf(stderr, "%s\n", line.c_str());
}

void watchDisplayConnection()
{
    XSetIOErrorHandler(&onDisplayLost);
}
