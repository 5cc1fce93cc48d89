/*
 * Builds shaders and programs from source strings for tests: makeShader names a shader after its
 * stage, makeProgram compiles a vertex stage with optional fragment and geometry stages, and
 * makeColorProgram is a fixed pass-through built on it.
 */
#include "programsource.h"

namespace testsupport
{
Reference<Shader> makeShader(ShaderType type, const std::string& source, const std::string& name)
{
    // Indexed by the ShaderType value, so this order has to follow that enum's.
    static const char* const suffixes[] = {"test.vert", "test.frag", "test.geom", "test.tesc", "test.tese"};
    Reference<Shader> shader = new Shader(type);
    shader->setName(name.empty() ? suffixes[type] : name);
    shader->setSource(source);
    return shader;
}

Reference<Program> makeProgram(const std::string& vertexSource, const std::string& fragmentSource,
                               const std::string& geometrySource, const std::string& name)
{
    Reference<Program> program = new Program();
    program->setName(name);
    program->setVertexShader(makeShader(SHADER_VERTEX, vertexSource));
    // An empty source leaves that stage out.
    if (!fragmentSource.empty())
        program->setFragmentShader(makeShader(SHADER_FRAGMENT, fragmentSource));
    if (!geometrySource.empty())
        program->setGeometryShader(makeShader(SHADER_GEOMETRY, geometrySource));
    // A failed compile gives a null reference rather than a half-built program.
    if (!program->compile(0, nullptr, VBM_INTERLEAVED_ATTRIBS))
        return Reference<Program>();
    return program;
}

Reference<Program> makeColorProgram()
{
    return makeProgram("#version 330 core\n"
                       "in vec3 POSITION;\n"
                       "in vec4 COLOR;\n"
                       "out vec4 color;\n"
                       "void main() { color = COLOR; gl_Position = vec4(POSITION, 1.0); }\n",
                       "#version 330 core\n"
                       "in vec4 color;\n"
                       "out vec4 fragColor;\n"
                       "void main() { fragColor = color; }\n",
                       "", "color");
}
}
