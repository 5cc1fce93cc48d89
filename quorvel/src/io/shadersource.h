#pragma once

#include <string>

// Reading GLSL sources and expanding their "#include <name>" directives.

// The whole file as text, ending at its first NUL character; empty when the
// file cannot be opened (or is empty).
std::string readShaderFile(const std::string& path);

// Deepest include nesting accepted; a chain deeper than this is taken for a cycle.
const int MAX_SHADER_INCLUDE_DEPTH = 32;

// Replaces every directive "#include <name>" (exactly that spelling, one blank)
// by the expanded text of basePath + name; whatever follows the '>' stays.
// Includes inside included files are expanded too, and a file included twice
// is inserted twice. fileName names the text being expanded (for messages and
// cycle detection). On failure the reason is logged and false returned:
// a missing or empty include, a directive without '>', or a file that
// includes itself (directly or through others), or an expansion that grows
// beyond any sensible shader size.
bool expandShaderIncludes(const std::string& fileName, const std::string& text, const std::string& basePath,
                          std::string& expanded);
