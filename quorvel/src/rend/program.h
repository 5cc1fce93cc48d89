#pragma once

#include "core/object.h"
#include "core/reference.h"
#include "rend/matrixtype.h"
#include "rend/shader.h"
#include "rend/vertexsemantic.h"

#include <GL/glew.h>

#include <string>
#include <unordered_map>

enum VaryingBufferMode
{
    VBM_INTERLEAVED_ATTRIBS = 0,
    VBM_SEPARATE_ATTRIBS,
    VBM_MAX_VARYING_BUFFER_MODES
};

// A plain uniform; for a member of a uniform block, location is its byte
// offset inside the block and blockIndex the block's index (-1 outside blocks).
struct Uniform
{
    GLint location;
    GLenum type;
    GLint components;
    GLint blockIndex;
};

struct SamplerInfo
{
    // Texture unit, fixed at link time in the order of the active samplers.
    GLint unit;
    GLenum type;
};

struct Attribute
{
    GLint location;
    GLenum type;
    GLint components;
};

struct UniformBlock
{
    // Also the binding point the block is bound to.
    GLuint index;
    GLint size;
};

// A linked GLSL program with what it exposes: plain uniforms, samplers (with
// their texture units), vertex attributes, uniform blocks and the mask of the
// standard matrices it uses. Everything is reflected once, at link time.
//
// Vertex inputs named after a vertex semantic ("POSITION" ...) are given the
// location of the semantic's value (POSITION 0 ... BONE_WEIGHT 6) before linking
// unless the shader places them itself, so a vertex array object built for one
// program feeds any other program that uses the same names.
class Program : public Object
{
public:
    Program();
    ~Program() override;

    // Each stores the shader only when it is non-null and of that stage.
    void setVertexShader(const Reference<Shader>& shader);
    void setFragmentShader(const Reference<Shader>& shader);
    void setGeometryShader(const Reference<Shader>& shader);
    void setTessControlShader(const Reference<Shader>& shader);
    void setTessEvaluationShader(const Reference<Shader>& shader);
    const Reference<Shader>& getVertexShader() const { return m_shaders[SHADER_VERTEX]; }
    const Reference<Shader>& getFragmentShader() const { return m_shaders[SHADER_FRAGMENT]; }
    const Reference<Shader>& getGeometryShader() const { return m_shaders[SHADER_GEOMETRY]; }

    void setName(const std::string& name) { m_name = name; }
    const std::string& getName() const { return m_name; }
    GLuint getID() const { return m_ID; }

    // Compiles the stages not yet compiled, attaches, links, reflects and
    // validates. Programs without transform feedback pass 0, null, VBM_INTERLEAVED_ATTRIBS.
    bool compile(int count = 0, const char** varyings = nullptr,
                 VaryingBufferMode bufferMode = VBM_INTERLEAVED_ATTRIBS);
    void populateMaps();
    void destroy();

    void bind();
    void unbind();
    void transformFeedbackVaryings(int count, const char** varyings, VaryingBufferMode bufferMode);
    void bindFragDataLocation(int colorNumber, const std::string& name);
    void bindFragDataLocationIndexed(int colorNumber, int index, const std::string& name);

    bool haveUniform(const std::string& name) const;
    Uniform& getUniform(const std::string& name);
    bool findUniform(const std::string& name, Uniform*& out);
    int getUniformLocation(const std::string& name) const;

    bool haveSampler(const std::string& name) const;
    SamplerInfo& getSampler(const std::string& name);

    bool haveAttribute(const std::string& name) const;
    bool haveAttribute(VertexSemantic semantic) const;
    Attribute& getAttribute(const std::string& name);
    Attribute& getAttribute(VertexSemantic semantic);
    int getAttributeCount() const { return int(m_attributes.size()); }
    const std::unordered_map<std::string, Attribute>& getAttributes() const { return m_attributes; }

    bool haveUniformBlock(const std::string& name) const;
    UniformBlock& getUniformBlock(const std::string& name);

    const std::unordered_map<std::string, Uniform>& getUniforms() const { return m_uniforms; }
    const std::unordered_map<std::string, SamplerInfo>& getSamplers() const { return m_samplers; }
    const std::unordered_map<std::string, UniformBlock>& getUniformBlocks() const { return m_uniformBlocks; }

    unsigned getStandardUniformMask() const { return m_standardUniformMask; }
    bool hasStandardUniform(MatrixType type) const;
    // Where the named setter would write the standard matrix: its location when
    // the program declares it as a plain uniform, else -1. Found once at link
    // time, so per-object matrix uploads need no lookup by name.
    int getStandardUniformLocation(MatrixType type) const;

    // Insert a record unless the name is present (the first one stays).
    void addUniform(const std::string& name, GLint location, GLenum type, GLint components, GLint blockIndex);
    void addSampler(const std::string& name, GLint unit, GLenum type);
    void addAttribute(const std::string& name, GLint location, GLenum type, GLint components);
    void addUniformBlock(const std::string& name, GLuint index, GLint size);

    // Uniform setters. The named forms do nothing for a name the program does
    // not reflect (nor for members of uniform blocks, which live in buffers).
    // None binds the program: make it current first.
    void setUniform1f(const std::string& name, float x);
    void setUniform1f(int location, float x);
    void setUniform1fv(const std::string& name, int count, const float* values);
    void setUniform1fv(int location, int count, const float* values);
    void setUniform2f(const std::string& name, float x, float y);
    void setUniform2f(int location, float x, float y);
    void setUniform2fv(const std::string& name, int count, const float* values);
    void setUniform2fv(int location, int count, const float* values);
    void setUniform3f(const std::string& name, float x, float y, float z);
    void setUniform3f(int location, float x, float y, float z);
    void setUniform3fv(const std::string& name, int count, const float* values);
    void setUniform3fv(int location, int count, const float* values);
    void setUniform4f(const std::string& name, float x, float y, float z, float w);
    void setUniform4f(int location, float x, float y, float z, float w);
    void setUniform4fv(const std::string& name, int count, const float* values);
    void setUniform4fv(int location, int count, const float* values);
    void setUniformMatrix2fv(const std::string& name, int count, bool transpose, const float* values);
    void setUniformMatrix2fv(int location, int count, bool transpose, const float* values);
    void setUniformMatrix3fv(const std::string& name, int count, bool transpose, const float* values);
    void setUniformMatrix3fv(int location, int count, bool transpose, const float* values);
    void setUniformMatrix4fv(const std::string& name, int count, bool transpose, const float* values);
    void setUniformMatrix4fv(int location, int count, bool transpose, const float* values);

    // Base type and component count of a reported uniform or attribute type.
    static void getTypeComponents(GLenum reportedType, GLint size, GLenum& type, GLint& components);
    static bool isSamplerType(GLenum type);

private:
    bool compileAndAttach(const Reference<Shader>& shader);
    // The location a named setter writes to, or -1 when it must do nothing.
    int setterLocation(const std::string& name);

    Reference<Shader> m_shaders[MAX_SHADER_TYPES];
    std::unordered_map<std::string, SamplerInfo> m_samplers;
    std::unordered_map<std::string, Uniform> m_uniforms;
    std::unordered_map<std::string, Attribute> m_attributes;
    std::unordered_map<std::string, UniformBlock> m_uniformBlocks;
    std::string m_name;
    GLuint m_ID;
    unsigned m_standardUniformMask;
    int m_standardUniformLocations[MT_MATRIX_COUNT];
};
