/*
 * Program gathers up to five shader stages and links them in compile, which also reads the linked
 * program's active uniforms, samplers, attributes and uniform blocks into maps keyed by name. The
 * same step fills a bit mask and a location table for the standard matrices named by MatrixType.
 * Callers set the shaders, call compile once, then bind; glUniform acts on the current program, so
 * the setters change only the program that is bound. A setter given a name looks it up in the
 * uniform map and does nothing when the name is missing or belongs to a uniform block. destroy
 * deletes the OpenGL object and empties every map.
 */
#include "rend/program.h"

#include "core/assert.h"
#include "core/logger.h"
#include "rend/deviceerror.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace
{
// Indexed by VaryingBufferMode.
const GLenum varyingBufferModes[] = {GL_INTERLEAVED_ATTRIBS, GL_SEPARATE_ATTRIBS};
QV_STATIC_ASSERT_TABLE_SIZE(VBM_MAX_VARYING_BUFFER_MODES, varyingBufferModes);

// Handed out for a name the program lacks; every caller asks first, and a
// caller that did not gets a location of -1, which OpenGL ignores.
template <class T>
T& missingRecord(const T& value)
{
    // There is one static record per T, overwritten on every miss. A reference handed out earlier
    // sees the next miss's values, and writing through it changes only this shared record.
    static T record;
    record = value;
    return record;
}

// Array uniforms are reported with "[0]" on their names. The cut is made at the last "[0]"
// wherever it stands, so "weights[0]" becomes "weights".
std::string mapName(const std::string& reported)
{
    size_t pos = reported.rfind("[0]");
    return pos == std::string::npos ? reported : reported.substr(0, pos);
}
}

Program::Program() : m_ID(0), m_standardUniformMask(0)
{
    // -1 marks a standard matrix that has no setter location.
    std::fill(std::begin(m_standardUniformLocations), std::end(m_standardUniformLocations), -1);
}

Program::~Program()
{
    // Only a program that still has an OpenGL object is deleted.
    if (m_ID)
        destroy();
    for (Reference<Shader>& shader : m_shaders)
        shader = nullptr;
}

void Program::setVertexShader(const Reference<Shader>& shader)
{
    // Each stage setter ignores a null shader or a shader of another stage and leaves the slot as
    // it was. m_shaders is indexed by ShaderType.
    if (shader != nullptr && shader->getType() == SHADER_VERTEX)
        m_shaders[SHADER_VERTEX] = shader;
}

void Program::setFragmentShader(const Reference<Shader>& shader)
{
    if (shader != nullptr && shader->getType() == SHADER_FRAGMENT)
        m_shaders[SHADER_FRAGMENT] = shader;
}

void Program::setGeometryShader(const Reference<Shader>& shader)
{
    if (shader != nullptr && shader->getType() == SHADER_GEOMETRY)
        m_shaders[SHADER_GEOMETRY] = shader;
}

void Program::setTessControlShader(const Reference<Shader>& shader)
{
    if (shader != nullptr && shader->getType() == SHADER_TESS_CONTROL)
        m_shaders[SHADER_TESS_CONTROL] = shader;
}

void Program::setTessEvaluationShader(const Reference<Shader>& shader)
{
    if (shader != nullptr && shader->getType() == SHADER_TESS_EVALUATION)
        m_shaders[SHADER_TESS_EVALUATION] = shader;
}

// A shader whose ID is 0 is compiled first. If that compile fails, nothing is attached and false
// is returned; a shader already compiled is attached as it is.
bool Program::compileAndAttach(const Reference<Shader>& shader)
{
    if (shader->getID() == 0 && !shader->compile())
        return false;
    glAttachShader(m_ID, shader->getID());
    QV_CHECK_GL("Program::compile");
    return true;
}

bool Program::compile(int count, const char** varyings, VaryingBufferMode bufferMode)
{
    // compile runs once per OpenGL object; a second call returns false until destroy has cleared
    // m_ID.
    QV_ASSERT(0 == m_ID);
    if (m_ID)
        return false;
    // The vertex stage is the one stage a program must have.
    if (m_shaders[SHADER_VERTEX] == nullptr)
        return false;

    m_ID = glCreateProgram();
    QV_CHECK_GL("Program::compile");
    QV_ASSERT(0 != m_ID);
    if (!m_ID)
        return false;

    // Fragment and geometry shaders are optional and are attached in this order whenever they are
    // set.
    const ShaderType stages[] = {SHADER_VERTEX, SHADER_FRAGMENT, SHADER_GEOMETRY};
    for (ShaderType stage : stages)
    {
        if (m_shaders[stage] != nullptr && !compileAndAttach(m_shaders[stage]))
            return false;
    }

    const Reference<Shader>& control = m_shaders[SHADER_TESS_CONTROL];
    const Reference<Shader>& evaluation = m_shaders[SHADER_TESS_EVALUATION];
    // Tessellation stages are accepted only as a pair; either one alone logs an error and fails.
    if (control != nullptr && evaluation == nullptr)
    {
        Logger::getInstance()->logError(__FILE__, "Program::compile", __LINE__,
                                        "You need to supply a tesselation evaluation shader");
        return false;
    }
    if (evaluation != nullptr && control == nullptr)
    {
        Logger::getInstance()->logError(__FILE__, "Program::compile", __LINE__,
                                        "You need to supply a tesselation control shader");
        return false;
    }
    if (control != nullptr && evaluation != nullptr)
    {
        // Both stages are compiled before either is attached.
        if (control->getID() == 0 && !control->compile())
            return false;
        if (evaluation->getID() == 0 && !evaluation->compile())
            return false;
        glAttachShader(m_ID, control->getID());
        QV_CHECK_GL("Program::compile");
        glAttachShader(m_ID, evaluation->getID());
        QV_CHECK_GL("Program::compile");
    }

    // Fixed locations for the semantic inputs, so vertex array objects can be
    // shared between programs (an explicit layout in the shader still wins).
    for (int semantic = VS_POSITION; semantic < VS_UNKNOWN; ++semantic)
    {
        // The location of each attribute is its VertexSemantic value, under the name
        // getVertexSemanticName gives it. OpenGL applies these bindings at link time, which is why
        // they come before glLinkProgram.
        glBindAttribLocation(m_ID, GLuint(semantic), getVertexSemanticName(VertexSemantic(semantic)));
        QV_CHECK_GL("Program::compile");
    }

    // Transform feedback needs both a positive count and a varyings array.
    bool feedback = count > 0 && varyings != nullptr;
    if (feedback)
    {
        // Varyings take effect at link time, so they must be set before glLinkProgram.
        transformFeedbackVaryings(count, varyings, bufferMode);
        // Rasterizer discard stays on through linking and validation. Both later returns turn it
        // off first.
        glEnable(GL_RASTERIZER_DISCARD);
        QV_CHECK_GL("Program::compile");
    }

    glLinkProgram(m_ID);
    QV_CHECK_GL("Program::compile");
    GLint linked = GL_FALSE;
    glGetProgramiv(m_ID, GL_LINK_STATUS, &linked);
    QV_CHECK_GL("Program::compile");
    // On a failed link the log is written and destroy deletes the program, so m_ID is back to 0.
    if (linked != GL_TRUE)
    {
        if (feedback)
        {
            glDisable(GL_RASTERIZER_DISCARD);
            QV_CHECK_GL("Program::compile");
        }
        CheckObjectError(__FILE__, "Program::compile", __LINE__, m_ID, m_name);
        destroy();
        return false;
    }

    // The maps need the active resources of the linked program, so this runs after a successful
    // link and before validation.
    populateMaps();

    glValidateProgram(m_ID);
    QV_CHECK_GL("Program::compile");
    GLint valid = GL_FALSE;
    glGetProgramiv(m_ID, GL_VALIDATE_STATUS, &valid);
    QV_CHECK_GL("Program::compile");
    if (feedback)
    {
        glDisable(GL_RASTERIZER_DISCARD);
        QV_CHECK_GL("Program::compile");
    }
    // The object's log is checked whether validation passed or failed.
    CheckObjectError(__FILE__, "Program::compile", __LINE__, m_ID, m_name);
    // A program that links but fails validation is destroyed as well, and compile returns false.
    if (valid != GL_TRUE)
    {
        destroy();
        return false;
    }
    return true;
}

// Relies on the numeric order of OpenGL's type values. GL_SAMPLER_1D through
// GL_SAMPLER_2D_RECT_SHADOW is one range. GL_SAMPLER_1D_ARRAY through
// GL_UNSIGNED_INT_SAMPLER_BUFFER is another, and it contains GL_UNSIGNED_INT_VEC2..4, which are
// excluded. Types outside both ranges, such as the multisample samplers, return false.
bool Program::isSamplerType(GLenum type)
{
    if (type >= GL_SAMPLER_1D && type <= GL_SAMPLER_2D_RECT_SHADOW)
        return true;
    if (type >= GL_SAMPLER_1D_ARRAY && type <= GL_UNSIGNED_INT_SAMPLER_BUFFER)
        return !(type >= GL_UNSIGNED_INT_VEC2 && type <= GL_UNSIGNED_INT_VEC4);
    return false;
}

// Matrices are counted as float components, so a mat3 gives 9. For the listed types the array size
// is ignored: a float[4] still gives 1. Any other type passes through unchanged, with components
// set to the reported array size.
void Program::getTypeComponents(GLenum reportedType, GLint size, GLenum& type, GLint& components)
{
    switch (reportedType)
    {
    case GL_FLOAT:
        type = GL_FLOAT, components = 1;
        break;
    case GL_FLOAT_VEC2:
        type = GL_FLOAT, components = 2;
        break;
    case GL_FLOAT_VEC3:
        type = GL_FLOAT, components = 3;
        break;
    case GL_FLOAT_VEC4:
        type = GL_FLOAT, components = 4;
        break;
    case GL_FLOAT_MAT2:
        type = GL_FLOAT, components = 4;
        break;
    case GL_FLOAT_MAT3:
        type = GL_FLOAT, components = 9;
        break;
    case GL_FLOAT_MAT4:
        type = GL_FLOAT, components = 16;
        break;
    case GL_INT:
        type = GL_INT, components = 1;
        break;
    case GL_INT_VEC2:
        type = GL_INT, components = 2;
        break;
    case GL_INT_VEC3:
        type = GL_INT, components = 3;
        break;
    case GL_INT_VEC4:
        type = GL_INT, components = 4;
        break;
    case GL_BOOL:
        type = GL_BOOL, components = 1;
        break;
    case GL_BOOL_VEC2:
        type = GL_BOOL, components = 2;
        break;
    case GL_BOOL_VEC3:
        type = GL_BOOL, components = 3;
        break;
    case GL_BOOL_VEC4:
        type = GL_BOOL, components = 4;
        break;
    default:
        type = reportedType, components = size;
        break;
    }
}

void Program::populateMaps()
{
    QV_ASSERT(0 != m_ID);
    // If m_ID is not a program, the error is checked and the maps stay as they were.
    if (!glIsProgram(m_ID))
    {
        QV_CHECK_GL("Program::populateMaps");
        return;
    }
    // The program must be current, because glUniform1i below sets each sampler's unit on the
    // current program.
    glUseProgram(m_ID);
    QV_CHECK_GL("Program::populateMaps");

    GLint uniformCount = 0, uniformMaxLength = 0;
    glGetProgramiv(m_ID, GL_ACTIVE_UNIFORMS, &uniformCount);
    glGetProgramiv(m_ID, GL_ACTIVE_UNIFORM_MAX_LENGTH, &uniformMaxLength);
    QV_CHECK_GL("Program::populateMaps");
    // One byte more than the longest name, and at least 2 bytes, so a name that fills the buffer
    // still ends in a terminator.
    std::vector<char> buffer(size_t(uniformMaxLength > 0 ? uniformMaxLength : 1) + 1, '\0');

    for (GLint i = 0; i < uniformCount; ++i)
    {
        // Zeroed before each query so that buffer.data() is always a terminated string.
        std::fill(buffer.begin(), buffer.end(), '\0');
        GLsizei length = 0;
        GLint size = 0;
        GLenum reportedType = 0;
        glGetActiveUniform(m_ID, GLuint(i), GLsizei(buffer.size() - 1), &length, &size, &reportedType, buffer.data());
        QV_CHECK_GL("Program::populateMaps");
        // The reported name, still holding "[0]", is used for the location query; the stripped
        // name becomes the map key.
        std::string reported(buffer.data());
        std::string name = mapName(reported);

        if (isSamplerType(reportedType))
        {
            GLint location = glGetUniformLocation(m_ID, reported.c_str());
            QV_CHECK_GL("Program::populateMaps");
            // Units are handed out in the order samplers are found: the first gets 0, the next 1.
            // A sampler array takes a single unit, set on its first element.
            GLint unit = GLint(m_samplers.size());
            glUniform1i(location, unit);
            QV_CHECK_GL("Program::populateMaps");
            addSampler(name, unit, reportedType);
        }
        else if (reportedType >= GL_FLOAT && reportedType <= GL_FLOAT_MAT4)
        {
            GLint location = glGetUniformLocation(m_ID, reported.c_str());
            QV_CHECK_GL("Program::populateMaps");
            GLenum type = 0;
            GLint components = 0;
            getTypeComponents(reportedType, size, type, components);
            GLint blockIndex = -1;
            GLint offset = -1;
            GLuint index = GLuint(i);
            // For a uniform in a block, the byte offset replaces the location and the block index
            // is kept. A vec4 at offset 16 in block 0 is stored as location 16, block 0, and
            // setterLocation then refuses it.
            glGetActiveUniformsiv(m_ID, 1, &index, GL_UNIFORM_BLOCK_INDEX, &blockIndex);
            glGetActiveUniformsiv(m_ID, 1, &index, GL_UNIFORM_OFFSET, &offset);
            QV_CHECK_GL("Program::populateMaps");
            if (blockIndex > -1 && offset > -1)
                location = offset;
            else
                blockIndex = -1;
            addUniform(name, location, type, components, blockIndex);
        }
    }

    GLint attributeCount = 0, attributeMaxLength = 0;
    glGetProgramiv(m_ID, GL_ACTIVE_ATTRIBUTES, &attributeCount);
    glGetProgramiv(m_ID, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &attributeMaxLength);
    QV_CHECK_GL("Program::populateMaps");
    // The buffer grows only when attribute names need more room than uniform names did.
    if (size_t(attributeMaxLength) + 1 > buffer.size())
        buffer.assign(size_t(attributeMaxLength) + 1, '\0');
    for (GLint j = 0; j < attributeCount; ++j)
    {
        std::fill(buffer.begin(), buffer.end(), '\0');
        GLsizei length = 0;
        GLint size = 0;
        GLenum reportedType = 0;
        glGetActiveAttrib(m_ID, GLuint(j), GLsizei(buffer.size() - 1), &length, &size, &reportedType, buffer.data());
        QV_CHECK_GL("Program::populateMaps");
        std::string name(buffer.data());
        // Of the built-in inputs, only gl_InstanceID is skipped.
        if (name == "gl_InstanceID")
            continue;
        GLenum type = 0;
        GLint components = 0;
        getTypeComponents(reportedType, size, type, components);
        GLint location = glGetAttribLocation(m_ID, name.c_str());
        QV_CHECK_GL("Program::populateMaps");
        addAttribute(name, location, type, components);
    }

    GLint blockCount = 0, blockMaxLength = 0;
    glGetProgramiv(m_ID, GL_ACTIVE_UNIFORM_BLOCKS, &blockCount);
    glGetProgramiv(m_ID, GL_ACTIVE_UNIFORM_BLOCK_MAX_NAME_LENGTH, &blockMaxLength);
    QV_CHECK_GL("Program::populateMaps");
    if (size_t(blockMaxLength) + 1 > buffer.size())
        buffer.assign(size_t(blockMaxLength) + 1, '\0');
    for (GLint k = 0; k < blockCount; ++k)
    {
        std::fill(buffer.begin(), buffer.end(), '\0');
        GLsizei length = 0;
        glGetActiveUniformBlockName(m_ID, GLuint(k), GLsizei(buffer.size() - 1), &length, buffer.data());
        QV_CHECK_GL("Program::populateMaps");
        GLint size = 0;
        glGetActiveUniformBlockiv(m_ID, GLuint(k), GL_UNIFORM_BLOCK_DATA_SIZE, &size);
        QV_CHECK_GL("Program::populateMaps");
        GLuint index = glGetUniformBlockIndex(m_ID, buffer.data());
        QV_CHECK_GL("Program::populateMaps");
        // Each block is bound to the binding point with its own index. The buffer that backs block
        // 2 therefore has to be bound at uniform buffer binding point 2.
        glUniformBlockBinding(m_ID, index, index);
        QV_CHECK_GL("Program::populateMaps");
        addUniformBlock(buffer.data(), index, size);
    }

    // Leaves no program current, whatever was current before compile.
    glUseProgram(0);
    QV_CHECK_GL("Program::populateMaps");

    // Bit i is set when the i-th matrix name is a recorded uniform, whether or not it sits in a
    // block.
    m_standardUniformMask = 0;
    for (int i = 0; i < MT_MATRIX_COUNT; ++i)
    {
        const char* name = getMatrixTypeName(MatrixType(i));
        GLint location = glGetUniformLocation(m_ID, name);
        QV_CHECK_GL("Program::populateMaps");
        // A name OpenGL can locate but that was never recorded in the map only causes a log line.
        if (haveUniform(name))
            m_standardUniformMask |= 1u << i;
        else if (location >= 0)
            Logger::getInstance()->logf("found missing uniform %s at location %d", name, location);
        // The location is -1 for names that are missing and for block members, even when the mask
        // bit is set.
        m_standardUniformLocations[i] = setterLocation(name);
    }
}

// The maps and the standard locations are emptied even when there is no OpenGL object; a second
// call only clears them again.
void Program::destroy()
{
    if (m_ID)
    {
        glDeleteProgram(m_ID);
        QV_CHECK_GL("Program::destroy");
    }
    m_ID = 0;
    m_samplers.clear();
    m_uniforms.clear();
    m_attributes.clear();
    m_uniformBlocks.clear();
    std::fill(std::begin(m_standardUniformLocations), std::end(m_standardUniformLocations), -1);
}

// Requires a compiled program. The uniform setters act on whichever program is current.
void Program::bind()
{
    QV_ASSERT(0 != m_ID);
    glUseProgram(m_ID);
    QV_CHECK_GL("Program::bind");
}

void Program::unbind()
{
    // Clears the current program even if another program was bound.
    QV_ASSERT(0 != m_ID);
    glUseProgram(0);
    QV_CHECK_GL("Program::unbind");
}

void Program::transformFeedbackVaryings(int count, const char** varyings, VaryingBufferMode bufferMode)
{
    QV_ASSERT(0 != m_ID);
    // A mode outside the enumeration falls back to interleaved attributes.
    GLenum mode = (int(bufferMode) >= 0 && bufferMode < VBM_MAX_VARYING_BUFFER_MODES)
                      ? varyingBufferModes[bufferMode]
                      : GLenum(GL_INTERLEAVED_ATTRIBS);
    glTransformFeedbackVaryings(m_ID, count, varyings, mode);
    QV_CHECK_GL("Program::transformFeedbackVaryings");
}

void Program::bindFragDataLocation(int colorNumber, const std::string& name)
{
    QV_ASSERT(0 != m_ID);
    // OpenGL applies this binding at the program's next link.
    glBindFragDataLocation(m_ID, GLuint(colorNumber), name.c_str());
    QV_CHECK_GL("Program::bindFragDataLocation");
}

void Program::bindFragDataLocationIndexed(int colorNumber, int index, const std::string& name)
{
    QV_ASSERT(0 != m_ID);
    glBindFragDataLocationIndexed(m_ID, GLuint(colorNumber), GLuint(index), name.c_str());
    QV_CHECK_GL("Program::bindFragDataLocationIndexed");
}

bool Program::haveUniform(const std::string& name) const
{
    return m_uniforms.count(name) != 0;
}

Uniform& Program::getUniform(const std::string& name)
{
    auto it = m_uniforms.find(name);
    // On a miss the caller gets the shared record, with location -1 and block index -1.
    return it != m_uniforms.end() ? it->second : missingRecord(Uniform{-1, 0, 0, -1});
}

// On a miss, out is left untouched.
bool Program::findUniform(const std::string& name, Uniform*& out)
{
    auto it = m_uniforms.find(name);
    if (it == m_uniforms.end())
        return false;
    out = &it->second;
    return true;
}

int Program::getUniformLocation(const std::string& name) const
{
    auto it = m_uniforms.find(name);
    // For a block member this returns the byte offset stored in location, not a uniform location.
    return it != m_uniforms.end() ? it->second.location : -1;
}

bool Program::haveSampler(const std::string& name) const
{
    return m_samplers.count(name) != 0;
}

SamplerInfo& Program::getSampler(const std::string& name)
{
    auto it = m_samplers.find(name);
    // A missing sampler gets unit -1.
    return it != m_samplers.end() ? it->second : missingRecord(SamplerInfo{-1, 0});
}

bool Program::haveAttribute(const std::string& name) const
{
    return m_attributes.count(name) != 0;
}

bool Program::haveAttribute(VertexSemantic semantic) const
{
    // Semantic lookups use the same names that compile bound to the semantic locations.
    return haveAttribute(getVertexSemanticName(semantic));
}

Attribute& Program::getAttribute(const std::string& name)
{
    auto it = m_attributes.find(name);
    return it != m_attributes.end() ? it->second : missingRecord(Attribute{-1, 0, 0});
}

Attribute& Program::getAttribute(VertexSemantic semantic)
{
    return getAttribute(getVertexSemanticName(semantic));
}

bool Program::haveUniformBlock(const std::string& name) const
{
    return m_uniformBlocks.count(name) != 0;
}

UniformBlock& Program::getUniformBlock(const std::string& name)
{
    auto it = m_uniformBlocks.find(name);
    // A missing block reports GL_INVALID_INDEX as its index.
    return it != m_uniformBlocks.end() ? it->second : missingRecord(UniformBlock{GL_INVALID_INDEX, 0});
}

bool Program::hasStandardUniform(MatrixType type) const
{
    // The range check also keeps the shift below the width of the mask; the fifteen matrices fit
    // in 32 bits.
    if (int(type) < 0 || type >= MT_MATRIX_COUNT)
        return false;
    return (m_standardUniformMask & (1u << type)) != 0;
}

int Program::getStandardUniformLocation(MatrixType type) const
{
    if (int(type) < 0 || type >= MT_MATRIX_COUNT)
        return -1;
    return m_standardUniformLocations[type];
}

void Program::addUniform(const std::string& name, GLint location, GLenum type, GLint components, GLint blockIndex)
{
    // emplace keeps the first entry under a name, so a later uniform with the same stripped name
    // is dropped. The same holds for the three add methods below.
    m_uniforms.emplace(name, Uniform{location, type, components, blockIndex});
}

void Program::addSampler(const std::string& name, GLint unit, GLenum type)
{
    m_samplers.emplace(name, SamplerInfo{unit, type});
}

void Program::addAttribute(const std::string& name, GLint location, GLenum type, GLint components)
{
    m_attributes.emplace(name, Attribute{location, type, components});
}

void Program::addUniformBlock(const std::string& name, GLuint index, GLint size)
{
    m_uniformBlocks.emplace(name, UniformBlock{index, size});
}

int Program::setterLocation(const std::string& name)
{
    Uniform* uniform = nullptr;
    // -1 for a missing name and for a block member, whose location field holds an offset rather
    // than a location.
    if (!findUniform(name, uniform) || uniform->blockIndex >= 0)
        return -1;
    return uniform->location;
}

// Errors are reported with the program's name attached.
#define QV_UNIFORM_CHECK(function) CheckGLError(__FILE__, function, __LINE__, m_name.c_str())

void Program::setUniform1f(const std::string& name, float x)
{
    // Each name-based setter is a lookup followed by the location-based call, and it does nothing
    // when no plain uniform has that name.
    int location = setterLocation(name);
    if (location >= 0)
        setUniform1f(location, x);
}

void Program::setUniform1f(int location, float x)
{
    // The location is passed on as given; OpenGL ignores -1.
    glUniform1f(location, x);
    QV_UNIFORM_CHECK("Program::setUniform1f");
}

// count is the number of array elements, so values holds count floats.
void Program::setUniform1fv(const std::string& name, int count, const float* values)
{
    int location = setterLocation(name);
    if (location >= 0)
        setUniform1fv(location, count, values);
}

void Program::setUniform1fv(int location, int count, const float* values)
{
    glUniform1fv(location, count, values);
    QV_UNIFORM_CHECK("Program::setUniform1fv");
}

void Program::setUniform2f(const std::string& name, float x, float y)
{
    int location = setterLocation(name);
    if (location >= 0)
        setUniform2f(location, x, y);
}

void Program::setUniform2f(int location, float x, float y)
{
    glUniform2f(location, x, y);
    QV_UNIFORM_CHECK("Program::setUniform2f");
}

// values holds 2 x count floats.
void Program::setUniform2fv(const std::string& name, int count, const float* values)
{
    int location = setterLocation(name);
    if (location >= 0)
        setUniform2fv(location, count, values);
}

void Program::setUniform2fv(int location, int count, const float* values)
{
    glUniform2fv(location, count, values);
    QV_UNIFORM_CHECK("Program::setUniform2fv");
}

void Program::setUniform3f(const std::string& name, float x, float y, float z)
{
    int location = setterLocation(name);
    if (location >= 0)
        setUniform3f(location, x, y, z);
}

void Program::setUniform3f(int location, float x, float y, float z)
{
    glUniform3f(location, x, y, z);
    QV_UNIFORM_CHECK("Program::setUniform3f");
}

// values holds 3 x count floats.
void Program::setUniform3fv(const std::string& name, int count, const float* values)
{
    int location = setterLocation(name);
    if (location >= 0)
        setUniform3fv(location, count, values);
}

void Program::setUniform3fv(int location, int count, const float* values)
{
    glUniform3fv(location, count, values);
    QV_UNIFORM_CHECK("Program::setUniform3fv");
}

void Program::setUniform4f(const std::string& name, float x, float y, float z, float w)
{
    int location = setterLocation(name);
    if (location >= 0)
        setUniform4f(location, x, y, z, w);
}

void Program::setUniform4f(int location, float x, float y, float z, float w)
{
    glUniform4f(location, x, y, z, w);
    QV_UNIFORM_CHECK("Program::setUniform4f");
}

// values holds 4 x count floats.
void Program::setUniform4fv(const std::string& name, int count, const float* values)
{
    int location = setterLocation(name);
    if (location >= 0)
        setUniform4fv(location, count, values);
}

void Program::setUniform4fv(int location, int count, const float* values)
{
    glUniform4fv(location, count, values);
    QV_UNIFORM_CHECK("Program::setUniform4fv");
}

// Each of the count matrices takes 4 floats.
void Program::setUniformMatrix2fv(const std::string& name, int count, bool transpose, const float* values)
{
    int location = setterLocation(name);
    if (location >= 0)
        setUniformMatrix2fv(location, count, transpose, values);
}

void Program::setUniformMatrix2fv(int location, int count, bool transpose, const float* values)
{
    // transpose tells OpenGL whether values are stored row by row.
    glUniformMatrix2fv(location, count, transpose ? GL_TRUE : GL_FALSE, values);
    QV_UNIFORM_CHECK("Program::setUniformMatrix2fv");
}

// Each of the count matrices takes 9 floats.
void Program::setUniformMatrix3fv(const std::string& name, int count, bool transpose, const float* values)
{
    int location = setterLocation(name);
    if (location >= 0)
        setUniformMatrix3fv(location, count, transpose, values);
}

void Program::setUniformMatrix3fv(int location, int count, bool transpose, const float* values)
{
    glUniformMatrix3fv(location, count, transpose ? GL_TRUE : GL_FALSE, values);
    QV_UNIFORM_CHECK("Program::setUniformMatrix3fv");
}

// Each of the count matrices takes 16 floats.
void Program::setUniformMatrix4fv(const std::string& name, int count, bool transpose, const float* values)
{
    int location = setterLocation(name);
    if (location >= 0)
        setUniformMatrix4fv(location, count, transpose, values);
}

void Program::setUniformMatrix4fv(int location, int count, bool transpose, const float* values)
{
    glUniformMatrix4fv(location, count, transpose ? GL_TRUE : GL_FALSE, values);
    QV_UNIFORM_CHECK("Program::setUniformMatrix4fv");
}
