#pragma once

#include <string>

// The process's connection to the X display, as the user hears of it.

// Which display the process asks for: "DISPLAY=:1", or "DISPLAY is not set".
std::string describeDisplayVariable();

// Reports a display that could not be opened: one line in the log and the
// same line on standard error, naming the display and `reason`.
void reportNoDisplay(const std::string& reason);

// From here on a lost connection to the display (the window killed by another
// client, the server ending) ends the process at once with
// DISPLAY_LOST_EXIT_STATUS, after a line in the log and on standard error.
// Call it before the first connection is opened: Xlib puts its own handler,
// which calls exit, in place at an open only when none is set. A library that
// sets a handler of its own replaces it for every connection, so call it again
// after such a library has started.
void watchDisplayConnection();

// The status of a process whose display went away.
const int DISPLAY_LOST_EXIT_STATUS = 1;
