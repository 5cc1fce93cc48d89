/*
 * Wraps one GLSL stage as an OpenGL shader object: compile creates the object from the stored
 * source and logs its info log. A failed compile deletes the object again, so after compile a
 * nonzero ID means the stage compiled.
 */
#include "rend/shader.h"

#include "core/assert.h"
#include "rend/deviceerror.h"

namespace
{
// Indexed by ShaderType, so the entries must stay in the enum's order.
const GLenum shaderType[] = {
    GL_VERTEX_SHADER, GL_FRAGMENT_SHADER, GL_GEOMETRY_SHADER, GL_TESS_CONTROL_SHADER, GL_TESS_EVALUATION_SHADER,
};
QV_STATIC_ASSERT_TABLE_SIZE(MAX_SHADER_TYPES, shaderType);
}

GLenum Shader::getNativeShaderType(ShaderType type)
{
    // Stages outside the enum give 0 instead of reading past the table.
    return (int(type) >= 0 && type < MAX_SHADER_TYPES) ? shaderType[type] : 0;
}

Shader::Shader(ShaderType type) : m_type(type), m_ID(0) {}

Shader::~Shader()
{
    if (m_ID)
        destroy();
}

bool Shader::compile()
{
    m_ID = glCreateShader(getNativeShaderType(m_type));
    QV_CHECK_GL("Shader::compile");
    QV_ASSERT(0 != m_ID);
    if (!m_ID)
        return false;

    const char* source = m_source.c_str();
    glShaderSource(m_ID, 1, &source, nullptr);
    QV_CHECK_GL("Shader::compile");
    glCompileShader(m_ID);
    QV_CHECK_GL("Shader::compile");

    GLint status = GL_FALSE;
    glGetShaderiv(m_ID, GL_COMPILE_STATUS, &status);
    QV_CHECK_GL("Shader::compile");
    // The info log is written either way, so warnings reach the log too.
    CheckShaderError(__FILE__, "Shader::compile", __LINE__, m_ID, m_name);
    if (status != GL_TRUE)
    {
        // Resetting the ID to 0 here leaves the destructor nothing to delete.
        destroy();
        return false;
    }
    return true;
}

void Shader::destroy()
{
    if (m_ID)
    {
        glDeleteShader(m_ID);
        QV_CHECK_GL("Shader::destroy");
    }
    m_ID = 0;
}
