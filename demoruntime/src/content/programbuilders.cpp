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

bool buildProgram(const std::string& name, ShaderLoader& loader)
{
    Reference<Program> program = createProgram(name);
    program->setVertexShader(loadStage(loader, name, ".vert", SHADER_VERTEX));
    program->setFragmentShader(loadStage(loader, name, ".frag", SHADER_FRAGMENT));
    return linkAndRegister(name, program);
}

bool buildGeometryProgram(const std::string& name, ShaderLoader& loader)
{
    Reference<Program> program = createProgram(name);
    program->setVertexShader(loadStage(loader, name, ".vert", SHADER_VERTEX));
    program->setFragmentShader(loadStage(loader, name, ".frag", SHADER_FRAGMENT));
    program->setGeometryShader(loadStage(loader, name, ".geom", SHADER_GEOMETRY));
    return linkAndRegister(name, program);
}

bool buildFeedbackProgram(const std::string& name, const char** varyings, int varyingCount, VaryingBufferMode mode,
                          ShaderLoader& loader)
{
    Reference<Program> program = createProgram(name);
    program->setVertexShader(loadStage(loader, name, ".vert", SHADER_VERTEX));
    program->setGeometryShader(loadStage(loader, name, ".geom", SHADER_GEOMETRY));
    return linkAndRegister(name, program, varyingCount, varyings, mode);
}
