#pragma once

#include "core/object.h"

#include <GL/glew.h>

#include <string>

enum ShaderType
{
    SHADER_VERTEX = 0,
    SHADER_FRAGMENT,
    SHADER_GEOMETRY,
    SHADER_TESS_CONTROL,
    SHADER_TESS_EVALUATION,
    MAX_SHADER_TYPES
};

// One GLSL stage: its source (includes expanded) and, once compiled, the
// OpenGL shader object. A shader may serve several programs; it is compiled
// once, by the first program that links it.
class Shader : public Object
{
public:
    explicit Shader(ShaderType type);
    ~Shader() override;

    void setName(const std::string& name) { m_name = name; }
    const std::string& getName() const { return m_name; }
    void setSource(const std::string& source) { m_source = source; }
    const std::string& getSource() const { return m_source; }
    ShaderType getType() const { return m_type; }
    GLuint getID() const { return m_ID; }

    // Creates and compiles the OpenGL shader; on failure the info log goes to
    // the log with the shader's name and the object is deleted.
    bool compile();
    void destroy();

    // The OpenGL shader type of a stage.
    static GLenum getNativeShaderType(ShaderType type);

private:
    std::string m_name;
    std::string m_source;
    ShaderType m_type;
    GLuint m_ID;
};
