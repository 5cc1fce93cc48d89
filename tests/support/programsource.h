#pragma once

#include "core/reference.h"
#include "rend/program.h"
#include "rend/shader.h"

#include <string>

namespace testsupport
{
// A shader of the given stage with the given source; the name is the stage's
// file suffix unless given.
Reference<Shader> makeShader(ShaderType type, const std::string& source, const std::string& name = "");

// Builds and compiles a program from sources (geometry optional, empty = none).
// Returns null when compiling fails (the log says why).
Reference<Program> makeProgram(const std::string& vertexSource, const std::string& fragmentSource,
                               const std::string& geometrySource = "", const std::string& name = "test");

// A pass-through program: POSITION (vec3) to clip space unchanged, COLOR (vec4) out.
Reference<Program> makeColorProgram();
}
