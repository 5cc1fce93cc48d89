#include "programbuilders.h"

#include "io/shaderloader.h"
#include "rend/programregistry.h"

namespace
{
Reference<Program> createProgram(const std::string& name)
{
    Reference<Program> program(new Program());
    program->setName(name);
    return program;
}

Reference<Shader> loadStage(ShaderLoader& loader, const std::string& name, const char* extension, ShaderType type)
{
    return loader.load(loader.getBasePath() + name + extension, type);
}

bool linkAndRegister(const std::string& name, Reference<Program>& program, int varyingCount = 0,
                     const char** varyings = nullptr, VaryingBufferMode mode = VBM_INTERLEAVED_ATTRIBS)
{
    if (!program->compile(varyingCount, varyings, mode))
        return false;
    ProgramRegistry::add(name, program);
    return true;
}
}

// Every stage a builder asks for is required: a program linked without a stage
// that could not be read (its file or one of its includes) would draw with
// whatever the driver makes of the missing stage, a white screen for a missing
// fragment stage. Each stage is loaded, so the log names every unreadable one.

bool buildProgram(const std::string& name, ShaderLoader& loader)
{
    Reference<Shader> vertex = loadStage(loader, name, ".vert", SHADER_VERTEX);
    Reference<Shader> fragment = loadStage(loader, name, ".frag", SHADER_FRAGMENT);
    if (vertex == nullptr || fragment == nullptr)
        return false;
    Reference<Program> program = createProgram(name);
    program->setVertexShader(vertex);
    program->setFragmentShader(fragment);
    return linkAndRegister(name, program);
}

bool buildGeometryProgram(const std::string& name, ShaderLoader& loader)
{
    Reference<Shader> vertex = loadStage(loader, name, ".vert", SHADER_VERTEX);
    Reference<Shader> fragment = loadStage(loader, name, ".frag", SHADER_FRAGMENT);
    Reference<Shader> geometry = loadStage(loader, name, ".geom", SHADER_GEOMETRY);
    if (vertex == nullptr || fragment == nullptr || geometry == nullptr)
        return false;
    Reference<Program> program = createProgram(name);
    program->setVertexShader(vertex);
    program->setFragmentShader(fragment);
    program->setGeometryShader(geometry);
    return linkAndRegister(name, program);
}

bool buildFeedbackProgram(const std::string& name, const char** varyings, int varyingCount, VaryingBufferMode mode,
                          ShaderLoader& loader)
{
    Reference<Shader> vertex = loadStage(loader, name, ".vert", SHADER_VERTEX);
    Reference<Shader> geometry = loadStage(loader, name, ".geom", SHADER_GEOMETRY);
    if (vertex == nullptr || geometry == nullptr)
        return false;
    Reference<Program> program = createProgram(name);
    program->setVertexShader(vertex);
    program->setGeometryShader(geometry);
    return linkAndRegister(name, program, varyingCount, varyings, mode);
}
