#pragma once

#include "rend/program.h"

#include <string>

class ShaderLoader;

// Builders of the content list's programs. Each reads its stages from the
// loader's base path + name + ".vert" / ".frag" / ".geom", links the program
// and registers it under the name. False, with nothing registered, when a
// stage cannot be read (its file or one of its includes is missing, empty,
// not a regular file, or the includes form a cycle; the loader has logged
// which), does not compile or the program does not link.

// Vertex and fragment stage.
bool buildProgram(const std::string& name, ShaderLoader& loader);
// Vertex, fragment and geometry stage.
bool buildGeometryProgram(const std::string& name, ShaderLoader& loader);
// Vertex and geometry stage, capturing the named varyings.
bool buildFeedbackProgram(const std::string& name, const char** varyings, int varyingCount, VaryingBufferMode mode,
                          ShaderLoader& loader);
