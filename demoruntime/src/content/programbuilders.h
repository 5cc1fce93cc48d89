#pragma once

#include "rend/program.h"

#include <string>

class ShaderLoader;

// Builders of the content list's programs. Each reads its stages from the
// loader's base path + name + ".vert" / ".frag" / ".geom", links the program
// and registers it under the name; false when it does not link (a stage whose
// file cannot be read is left out, and the loader has reported it).

// Vertex and fragment stage.
bool buildProgram(const std::string& name, ShaderLoader& loader);
// Vertex, fragment and geometry stage.
bool buildGeometryProgram(const std::string& name, ShaderLoader& loader);
// Vertex and geometry stage, capturing the named varyings.
bool buildFeedbackProgram(const std::string& name, const char** varyings, int varyingCount, VaryingBufferMode mode,
                          ShaderLoader& loader);
