#pragma once

#include <cstddef>
#include <string>

// Reading GLSL sources and expanding their "#include <name>" directives.

// Longest text read from one shader file, and longest text an expansion may
// produce; anything longer is refused.
const size_t MAX_SHADER_SOURCE_LENGTH = 64u << 20;

// The whole file as text, ending at its first NUL character; empty when the
// path is not a regular file (a directory, a device, a pipe), cannot be read,
// is empty, or holds more than MAX_SHADER_SOURCE_LENGTH characters. Reading
// stops at that cap, so an endless file cannot exhaust memory.
std::string readShaderFile(const std::string& path);

// Deepest include nesting accepted; a chain deeper than this is taken for a cycle.
const int MAX_SHADER_INCLUDE_DEPTH = 32;

// True for an include name that stays inside the folder it is looked up in:
// not absolute, and no ".." climbs above the folder itself.
bool isIncludeNameInsideBase(const std::string& name);

// Replaces every directive "#include <name>" (exactly that spelling, one blank)
// by the expanded text of basePath + name; whatever follows the '>' stays.
// Includes inside included files are expanded too, and a file included twice
// is inserted twice. fileName names the text being expanded (for messages and
// cycle detection). On failure the reason is logged, followed by the file and
// line of each directive that led to it, innermost first (so the log names the
// shader's own file too), and false returned: a missing, empty or unreadable
// include (a directory, a device), an absolute name or one that climbs above
// basePath, a directive without '>', a file that includes itself (directly or
// through others), or an expansion that grows beyond MAX_SHADER_SOURCE_LENGTH.
bool expandShaderIncludes(const std::string& fileName, const std::string& text, const std::string& basePath,
                          std::string& expanded);
