#pragma once

#include <string>

// Data files are read only from regular files. A directory in place of one
// makes the readers ask for absurd sizes or throw from their stream buffers,
// and a pipe or a device may block the open or never end.

// True when path names a regular file (links followed); nothing is logged.
bool isRegularFile(const std::string& path);

// True, with "<path>: not a regular file (a directory)" (or a pipe, a device,
// a socket) in the log, when path names something other than a regular file.
// False for a regular file and for a path that names nothing: the reader's
// own open then reports a missing file as it always has.
bool refuseNonRegularFile(const std::string& path);
