/*
 * Wraps an OpenGL context in a Device that caches blend, depth-stencil and rasterizer state and
 * sends only the fields that differ from the cache. It tracks the bound framebuffer, program,
 * vertex and index buffers, vertex array object and sampler set by reference, unbinding the old
 * one before binding a new one. Matrices are kept in two stores, 4x4 types before MT_NORMAL_MATRIX
 * and 3x3 types from there to MT_MATRIX_COUNT, and are uploaded to the current program through its
 * standard uniform locations. Draw calls count calls, vertices and indices until resetStatistics
 * clears them, and each OpenGL call is followed by an error check.
 */
#include "rend/device.h"

#include "core/assert.h"
#include "core/logger.h"
#include "rend/deviceerror.h"
#include "rend/drawstatetables.h"
#include "rend/vertexattributepointer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Set by each Device construction from the vendor string and read through isAMDDriver; it stays
// false until a Device is built.
bool s_amdDriver = false;

// Indexed by a clear mask whose bit 1 is colour, bit 2 depth and bit 4 stencil; for example 5
// gives colour and stencil, 0 clears nothing.
const GLbitfield clearBufferMapping[] = {
    0,
    GL_COLOR_BUFFER_BIT,
    GL_DEPTH_BUFFER_BIT,
    GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT,
    GL_STENCIL_BUFFER_BIT,
    GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT,
    GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT,
    GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT,
};
// Eight entries cover every combination of the three bits, so clearMask & 7 always lands inside
// the table.
QV_STATIC_ASSERT_TABLE_SIZE(8, clearBufferMapping);

// The order must follow the ConditionalRenderingType enumeration; the size assertion below checks
// the count, not the order.
const GLenum conditionalRenderingTypes[] = {
    GL_QUERY_WAIT, GL_QUERY_NO_WAIT, GL_QUERY_BY_REGION_WAIT, GL_QUERY_BY_REGION_NO_WAIT,
};
QV_STATIC_ASSERT_TABLE_SIZE(CRT_MAX_CONDITIONAL_RENDERING_TYPES, conditionalRenderingTypes);

// Point sizes and line widths closer than this to the cached value are not
// sent; the allowance keeps a difference of exactly 0.1 (1.1 - 1.0 in floats)
// inside the band.
const float SIZE_TOLERANCE = 0.1f + 1e-6f;

// A value no OpenGL call accepts: a state field outside its enumeration makes
// the call fail with a logged error instead of reading past a table.
const GLenum INVALID_NATIVE_VALUE = 0xffffffffu;

// Maps an enumeration value to its OpenGL value; for example -1, or a value equal to N, gives
// INVALID_NATIVE_VALUE instead of an out-of-bounds read.
template <size_t N>
GLenum native(const GLenum (&table)[N], int value)
{
    return (value >= 0 && size_t(value) < N) ? table[value] : INVALID_NATIVE_VALUE;
}

GLboolean glBool(bool value)
{
    return value ? GL_TRUE : GL_FALSE;
}

// __FILE__ here always names this source file; the line comes from the caller through
// QV_DEVICE_CHECK.
void checkError(const char* function, int line)
{
    CheckGLError(__FILE__, function, line, nullptr);
}

// Relies on every 4x4 matrix type sorting before MT_NORMAL_MATRIX; the cast to int also rejects
// negative values.
bool isMatrix4Type(MatrixType type)
{
    return int(type) >= 0 && type < MT_NORMAL_MATRIX;
}

// The 3x3 types occupy MT_NORMAL_MATRIX up to, but not including, MT_MATRIX_COUNT, and index
// m_normalMatrices after subtracting MT_NORMAL_MATRIX.
bool isMatrix3Type(MatrixType type)
{
    return type >= MT_NORMAL_MATRIX && type < MT_MATRIX_COUNT;
}
}

// A macro rather than a function so that __LINE__ names the line of the check itself.
#define QV_DEVICE_CHECK(function) checkError(function, __LINE__)

// Reports the flag from the most recently constructed Device: true whenever its vendor string was
// null or did not contain "NVIDIA".
bool isAMDDriver()
{
    return s_amdDriver;
}

// Indices start as 16-bit unsigned shorts until an index buffer or array object sets another size.
Device::Device()
    : m_indexType(GL_UNSIGNED_SHORT),
      m_indexSize(2),
      m_programsEnabled(true),
      m_transformFeedback(false),
      m_samplersEnabled(true),
      m_rasterizerDiscard(false),
      m_defaultArrayMask(0)
{
    // The caches start at the defaults without any OpenGL call, so later set*State calls compare
    // against these values.
    setDefaultBlendState(m_blendState);
    setDefaultDepthStencilState(m_depthStencilState);
    setDefaultRasterizerState(m_rasterizerState);
    for (Matrix4<float>& m : m_matrices)
        setIdentity(m);
    for (Matrix3<float>& m : m_normalMatrices)
        setIdentity(m);

    // The device's own array object stays bound whenever no caller-chosen one is, so attribute
    // pointers and element bindings made without one land here.
    m_defaultVertexArrayObject = new VertexArrayObject();
    m_defaultVertexArrayObject->create();
    m_defaultVertexArrayObject->bind();

    // Enabled directly, not through the rasterizer cache.
    glEnable(GL_CULL_FACE);
    QV_DEVICE_CHECK("Device::Device");

    const GLubyte* vendor = glGetString(GL_VENDOR);
    QV_DEVICE_CHECK("Device::Device");
    // A null vendor string also sets the flag, because the test is the negation of finding
    // "NVIDIA".
    s_amdDriver = !(vendor && std::strstr(reinterpret_cast<const char*>(vendor), "NVIDIA"));

    resetStatistics();
}

// Drops every held reference; the default array object is unbound before its own reference is
// released.
Device::~Device()
{
    m_framebuffer = nullptr;
    m_program = nullptr;
    m_vertexBuffer = nullptr;
    m_indexBuffer = nullptr;
    m_vertexArrayObject = nullptr;
    m_samplerSet = nullptr;
    m_transformFeedbackBuffer = nullptr;
    if (m_defaultVertexArrayObject != nullptr)
        m_defaultVertexArrayObject->unbind();
    m_defaultVertexArrayObject = nullptr;
}

void Device::resetStatistics()
{
    m_framebufferSwitches = 0;
    m_programSwitches = 0;
    m_vertexBufferSwitches = 0;
    m_indexBufferSwitches = 0;
    m_vertexArrayObjectSwitches = 0;
    m_samplerSwitches = 0;
    m_drawCalls = 0;
    m_indexCount = 0;
    m_vertexCount = 0;
}

// Each default state goes through the matching set*State call, so only fields that differ from the
// cache produce OpenGL calls and the cache ends equal to the defaults.
void Device::resetDevice()
{
    BlendState blend;
    setDefaultBlendState(blend);
    setBlendState(blend);
    DepthStencilState depthStencil;
    setDefaultDepthStencilState(depthStencil);
    setDepthStencilState(depthStencil);
    RasterizerState rasterizer;
    setDefaultRasterizerState(rasterizer);
    setRasterizerState(rasterizer);

    for (Matrix4<float>& m : m_matrices)
        setIdentity(m);
    for (Matrix3<float>& m : m_normalMatrices)
        setIdentity(m);

    // The vertex arrays of the program are state of the vertex array object
    // and stay as they are.
    if (m_program != nullptr)
    {
        // Only the program binding is dropped; the cached matrices were already reset to identity
        // above.
        m_program->unbind();
        m_program = nullptr;
    }
    // The vertex array object goes first: unbinding the index buffer changes
    // the element binding of whichever array object is bound, which must be
    // the device's own one by then.
    if (m_vertexArrayObject != nullptr)
    {
        m_vertexArrayObject->unbind();
        m_vertexArrayObject = nullptr;
        m_defaultVertexArrayObject->bind();
    }
    // Unbinding the vertex buffer does not touch attribute pointers, which belong to the array
    // object.
    if (m_vertexBuffer != nullptr)
    {
        m_vertexBuffer->unbind();
        m_vertexBuffer = nullptr;
    }
    if (m_indexBuffer != nullptr)
    {
        m_indexBuffer->unbind();
        m_indexBuffer = nullptr;
    }
    if (m_samplerSet != nullptr)
    {
        // Passing false unbinds every texture of the set on its own unit.
        bindSamplers(m_samplerSet, false);
        m_samplerSet = nullptr;
    }
    // Goes through setRasterizerDiscard so the flag and OpenGL agree.
    setRasterizerDiscard(false);
    m_programsEnabled = true;
    m_samplersEnabled = true;
    m_transformFeedback = false;
    // Matches the constructor, which also leaves face culling on.
    glEnable(GL_CULL_FACE);
    QV_DEVICE_CHECK("Device::resetDevice");
}

// Passing null unbinds the old framebuffer and returns early, leaving viewport and scissor
// unchanged and counting no switch.
void Device::setFramebuffer(const Reference<Framebuffer>& framebuffer)
{
    if (m_framebuffer != nullptr)
        m_framebuffer->unbind();
    m_framebuffer = framebuffer;
    if (m_framebuffer == nullptr)
        return;
    m_framebuffer->bind();
    // Viewport and scissor are both reset to the full size of the new framebuffer, so earlier
    // calls to setViewport or setScissor do not carry over.
    glViewport(0, 0, m_framebuffer->getWidth(), m_framebuffer->getHeight());
    QV_DEVICE_CHECK("Device::setFramebuffer");
    glScissor(0, 0, m_framebuffer->getWidth(), m_framebuffer->getHeight());
    QV_DEVICE_CHECK("Device::setFramebuffer");
    ++m_framebufferSwitches;
}

// Does nothing when no framebuffer is bound, so repeated calls do not count switches or reset the
// viewport.
void Device::setBackbuffer(int width, int height)
{
    QV_ASSERT(width > 0);
    QV_ASSERT(height > 0);
    if (m_framebuffer == nullptr)
        return;
    // Unbound, the framebuffer leaves the window drawing into (and reading
    // from) the colour buffer its drawable has.
    m_framebuffer->unbind();
    m_framebuffer = nullptr;
    glViewport(0, 0, width, height);
    QV_DEVICE_CHECK("Device::setBackbuffer");
    glScissor(0, 0, width, height);
    QV_DEVICE_CHECK("Device::setBackbuffer");
    ++m_framebufferSwitches;
}

void Device::setViewport(int x, int y, int width, int height)
{
    glViewport(x, y, width, height);
    QV_DEVICE_CHECK("Device::setViewport");
}

void Device::setScissor(int x, int y, int width, int height)
{
    glScissor(x, y, width, height);
    QV_DEVICE_CHECK("Device::setScissor");
}

void Device::setClearColor(const Vector4<float>& color)
{
    glClearColor(color.x, color.y, color.z, color.w);
    QV_DEVICE_CHECK("Device::setClearColor");
}

void Device::setClearDepth(float depth)
{
    glClearDepth(double(depth));
    QV_DEVICE_CHECK("Device::setClearDepth");
}

void Device::setClearStencil(int stencil)
{
    glClearStencil(stencil);
    QV_DEVICE_CHECK("Device::setClearStencil");
}

// Uses the bit layout of clearBufferMapping; the & 7 keeps the index inside the table when the
// assertion is compiled out.
void Device::clear(unsigned clearMask)
{
    QV_ASSERT(clearMask < 8);
    glClear(clearBufferMapping[clearMask & 7]);
    QV_DEVICE_CHECK("Device::clear");
}

// value points at four components for the draw buffer numbered drawBuffer of the bound
// framebuffer; the float, int and unsigned forms must match that buffer's format.
void Device::clearColorBuffer(int drawBuffer, const float* value)
{
    QV_ASSERT(m_framebuffer != 0);
    glClearBufferfv(GL_COLOR, drawBuffer, value);
    QV_DEVICE_CHECK("Device::clearColorBuffer");
}

void Device::clearColorBuffer(int drawBuffer, const int* value)
{
    QV_ASSERT(m_framebuffer != 0);
    glClearBufferiv(GL_COLOR, drawBuffer, value);
    QV_DEVICE_CHECK("Device::clearColorBuffer");
}

void Device::clearColorBuffer(int drawBuffer, const unsigned int* value)
{
    QV_ASSERT(m_framebuffer != 0);
    glClearBufferuiv(GL_COLOR, drawBuffer, value);
    QV_DEVICE_CHECK("Device::clearColorBuffer");
}

void Device::clearDepthStencilBuffer(int drawBuffer, float depth, int stencil)
{
    QV_ASSERT(m_framebuffer != 0);
    // OpenGL accepts only draw buffer 0 for GL_DEPTH_STENCIL.
    QV_ASSERT(drawBuffer == 0);
    glClearBufferfi(GL_DEPTH_STENCIL, drawBuffer, depth, stencil);
    QV_DEVICE_CHECK("Device::clearDepthStencilBuffer");
}

void Device::flush()
{
    glFlush();
    QV_DEVICE_CHECK("Device::flush");
}

// Does nothing while programs are disabled; a null program is asserted and then ignored, leaving
// the old program bound.
void Device::setProgram(const Reference<Program>& program)
{
    if (!m_programsEnabled)
        return;
    QV_ASSERT(program != 0);
    if (program == nullptr)
        return;
    // The arrays the old program read stay enabled: they belong to the vertex
    // array object, which another program may share.
    m_program = program;
    m_program->bind();
    ++m_programSwitches;
    // The new program receives the cached matrices at once, so matrices set before the switch
    // still reach it.
    uploadProgramMatrices();
}

// Only these five types are sent on a program switch, transposed; the others reach the program
// only through loadMatrix, loadNormalMatrix or reloadMatrices.
void Device::uploadProgramMatrices()
{
    static const MatrixType matrices[] = {MT_PROJECTION_MATRIX, MT_PROJECTION_MATRIX_INVERSE, MT_TEXTURE_MATRIX,
                                          MT_SHADOW_MATRIX, MT_VIEW_NORMAL_MATRIX};
    for (MatrixType type : matrices)
        uploadMatrix(type, true);
}

// Needs a current program; a matrix the program has no standard uniform for is skipped without
// error.
void Device::uploadMatrix(MatrixType type, bool transpose)
{
    int location = m_program->getStandardUniformLocation(type);
    if (location < 0)
        return;
    if (isMatrix4Type(type))
        m_program->setUniformMatrix4fv(location, 1, transpose, m_matrices[type].m);
    else if (isMatrix3Type(type))
        m_program->setUniformMatrix3fv(location, 1, transpose, m_normalMatrices[type - MT_NORMAL_MATRIX].m);
}

// Mappings without a texture or with a negative unit are skipped; each texture binds or unbinds on
// its own unit because glActiveTexture selects the unit first.
void Device::bindSamplers(const Reference<SamplerSet>& samplerSet, bool bind)
{
    for (const SamplerSet::SamplerMapping& mapping : samplerSet->getMappings())
    {
        if (mapping.texture == nullptr || mapping.unit < 0)
            continue;
        glActiveTexture(GLenum(GL_TEXTURE0 + mapping.unit));
        if (bind)
        {
            // Placed after glActiveTexture, so it reports a failure of the unit switch before the
            // texture call.
            CheckGLError(__FILE__, "BindSampler::operator ()", __LINE__, nullptr);
            mapping.texture->bind();
        }
        else
        {
            CheckGLError(__FILE__, "UnbindSampler::operator ()", __LINE__, nullptr);
            mapping.texture->unbind();
        }
    }
}

// The old set's textures are unbound unit by unit before the new set binds, so a unit the new set
// leaves empty does not keep a stale texture.
void Device::setSamplerSet(const Reference<SamplerSet>& samplerSet)
{
    if (!m_samplersEnabled)
        return;
    QV_ASSERT(samplerSet != 0);
    if (m_samplerSet != nullptr)
        bindSamplers(m_samplerSet, false);
    m_samplerSet = samplerSet;
    if (m_samplerSet != nullptr)
        bindSamplers(m_samplerSet, true);
    ++m_samplerSwitches;
}

// Binds one texture on the unit the current program assigns to the named sampler; it does not
// change the bound sampler set.
void Device::setSampler(const std::string& name, const Reference<Texture>& texture)
{
    if (!m_samplersEnabled)
        return;
    QV_ASSERT(m_program != 0);
    if (m_program == nullptr)
        return;
    QV_ASSERT(true == m_program->haveSampler(name));
    QV_ASSERT(texture != 0);
    // Without the sampler there is no unit, without the texture nothing to bind.
    if (!m_program->haveSampler(name) || texture == nullptr)
        return;
    glActiveTexture(GLenum(GL_TEXTURE0 + m_program->getSampler(name).unit));
    QV_DEVICE_CHECK("Device::setSampler");
    texture->bind();
    ++m_samplerSwitches;
}

// Each attribute the program lacks is skipped, and the program's attribute locations below 32 are
// collected into a bit mask.
void Device::setAttributePointers(const char* base, int stride, const VertexAttribute* attributes,
                                  int attributeCount, const char* function)
{
    QV_ASSERT(m_program != 0);
    if (m_program == nullptr)
        return;
    // On the device's own array object, arrays enabled for an earlier buffer
    // and not used now are switched off.
    bool onDefault = m_vertexArrayObject == nullptr;
    unsigned mask = 0;
    for (int i = 0; i < attributeCount; ++i)
    {
        if (!m_program->haveAttribute(attributes[i].semantic))
            continue;
        const Attribute& input = m_program->getAttribute(attributes[i].semantic);
        setVertexAttributePointer(input, attributes[i], stride, base, function);
        if (input.location >= 0 && input.location < 32)
            mask |= 1u << input.location;
    }
    if (onDefault)
    {
        // For example, arrays at locations 0, 1 and 2 before and 0 and 2 now give a stale mask of
        // 0b010, so only location 1 is disabled.
        unsigned stale = m_defaultArrayMask & ~mask;
        // Stops as soon as no stale bit remains, so at most the highest stale location is visited.
        for (GLuint location = 0; stale; ++location, stale >>= 1)
        {
            if (stale & 1u)
            {
                glDisableVertexAttribArray(location);
                CheckGLError(__FILE__, function, __LINE__, nullptr);
            }
        }
        // Only the default array object's mask is remembered; a caller-chosen array object keeps
        // its own enabled arrays.
        m_defaultArrayMask = mask;
    }
}

// A null buffer is asserted and ignored; the previous buffer stays current.
void Device::setVertexBuffer(const Reference<VertexBuffer>& vertexBuffer)
{
    QV_ASSERT(vertexBuffer != 0);
    if (vertexBuffer == nullptr)
        return;
    m_vertexBuffer = vertexBuffer;
    m_vertexBuffer->bind();
    int stride = m_vertexBuffer->getStride();
    int attrCount = m_vertexBuffer->getAttributeCount();
    QV_ASSERT(stride > 0);
    QV_ASSERT(attrCount > 0);
    // A null base makes each attribute offset relative to the start of the bound buffer.
    setAttributePointers(nullptr, stride, m_vertexBuffer->getAttributes(), attrCount, "Device::setVertexBuffer");
    ++m_vertexBufferSwitches;
}

void Device::setVertexBuffer(const float* data, int stride, const VertexAttribute* attributes, int attributeCount)
{
    // Client-side arrays do not exist in a core context; this form only
    // reports itself (OpenGL then refuses the pointers).
    QV_ASSERT(false);
    if (m_vertexBuffer != nullptr)
    {
        m_vertexBuffer->unbind();
        m_vertexBuffer = nullptr;
    }
    setAttributePointers(reinterpret_cast<const char*>(data), stride, attributes, attributeCount,
                         "Device::setVertexBuffer");
    ++m_vertexBufferSwitches;
}

// Any size other than 2 selects 32-bit indices; for example 1 or 8 both give GL_UNSIGNED_INT with
// 4 bytes.
void Device::setIndexType(int indexSize)
{
    if (indexSize == 2)
    {
        m_indexType = GL_UNSIGNED_SHORT;
        m_indexSize = 2;
    }
    else
    {
        m_indexType = GL_UNSIGNED_INT;
        m_indexSize = 4;
    }
}

// The index buffer binding becomes part of whichever array object is bound at the time of this
// call.
void Device::setIndexBuffer(const Reference<IndexBuffer>& indexBuffer)
{
    QV_ASSERT(indexBuffer != 0);
    if (indexBuffer == nullptr)
        return;
    m_indexBuffer = indexBuffer;
    m_indexBuffer->bind();
    setIndexType(m_indexBuffer->getIndexSize());
    ++m_indexBufferSwitches;
}

// Passing null returns to the device's own array object without counting a switch or changing the
// index type.
void Device::setVertexArrayObject(const Reference<VertexArrayObject>& vertexArrayObject)
{
    if (vertexArrayObject == nullptr)
    {
        if (m_vertexArrayObject != nullptr)
        {
            m_vertexArrayObject->unbind();
            m_vertexArrayObject = nullptr;
        }
        m_defaultVertexArrayObject->bind();
        return;
    }
    if (m_vertexArrayObject != nullptr)
        m_vertexArrayObject->unbind();
    m_vertexArrayObject = vertexArrayObject;
    m_vertexArrayObject->bind();
    // The index type follows the array object, overriding what an earlier setIndexBuffer chose.
    setIndexType(m_vertexArrayObject->getIndexSize());
    ++m_vertexArrayObjectSwitches;
}

// Each field is compared against the cached blend state, and only differing fields are sent and
// then copied into the cache.
void Device::setBlendState(const BlendState& s)
{
    BlendState& c = m_blendState;
    // Blending per draw buffer covers buffers 0 to 3; for example an old mask 0b0011 and a new
    // mask 0b0110 differ in 0b0101, so buffer 0 is disabled and buffer 2 enabled.
    if (s.drawBufferMask != c.drawBufferMask)
    {
        // The changed buffers are the bits of the exclusive or. (Comparing the
        // two bit tests as bools instead is folded wrongly by GCC 12 at -O2:
        // buffers that only the new mask has were never switched on.)
        const unsigned changed = static_cast<unsigned>(s.drawBufferMask ^ c.drawBufferMask);
        for (GLuint i = 0; i < 4; ++i)
        {
            const unsigned bit = 1u << i;
            if (!(changed & bit))
                continue;
            if (static_cast<unsigned>(s.drawBufferMask) & bit)
                glEnablei(GL_BLEND, i);
            else
                glDisablei(GL_BLEND, i);
            QV_DEVICE_CHECK("Device::setBlendState");
        }
        c.drawBufferMask = s.drawBufferMask;
    }

    if (s.enabled)
    {
        if (!c.enabled)
        {
            glEnable(GL_BLEND);
            QV_DEVICE_CHECK("Device::setBlendState");
            c.enabled = true;
            if (s.drawBufferMask == 0)
            {
                Logger::getInstance()->log("DETTE SKAL ALDRI SKJE MED BlendState!!!");
                QV_ASSERT(0);
            }
        }
        // Factors are compared and cached only while blending is enabled; factors given with
        // blending off are not recorded until it is next enabled.
        if (s.srcRGB != c.srcRGB || s.dstRGB != c.dstRGB || s.srcAlpha != c.srcAlpha || s.dstAlpha != c.dstAlpha)
        {
            // When both alpha factors are BO_ZERO, the single form is used, which applies the RGB
            // factors to alpha as well.
            if (s.srcAlpha == BO_ZERO && s.dstAlpha == BO_ZERO)
                glBlendFunc(native(s_blendOps, s.srcRGB), native(s_blendOps, s.dstRGB));
            else
                glBlendFuncSeparate(native(s_blendOps, s.srcRGB), native(s_blendOps, s.dstRGB),
                                    native(s_blendOps, s.srcAlpha), native(s_blendOps, s.dstAlpha));
            QV_DEVICE_CHECK("Device::setBlendState");
            c.srcRGB = s.srcRGB;
            c.dstRGB = s.dstRGB;
            c.srcAlpha = s.srcAlpha;
            c.dstAlpha = s.dstAlpha;
        }
    }
    else if (c.enabled)
    {
        glDisable(GL_BLEND);
        QV_DEVICE_CHECK("Device::setBlendState");
        c.enabled = false;
    }

    // The equation and colour mask are cached whether or not blending is enabled.
    if (s.equation != c.equation)
    {
        glBlendEquation(native(s_blendModes, s.equation));
        QV_DEVICE_CHECK("Device::setBlendState");
        c.equation = s.equation;
    }

    if (s.colorMask[0] != c.colorMask[0] || s.colorMask[1] != c.colorMask[1] || s.colorMask[2] != c.colorMask[2] ||
        s.colorMask[3] != c.colorMask[3])
    {
        glColorMask(glBool(s.colorMask[0]), glBool(s.colorMask[1]), glBool(s.colorMask[2]), glBool(s.colorMask[3]));
        QV_DEVICE_CHECK("Device::setBlendState");
        for (int i = 0; i < 4; ++i)
            c.colorMask[i] = s.colorMask[i];
    }
}

// Follows the same compare, send and cache pattern as setBlendState for depth and stencil state.
void Device::setDepthStencilState(const DepthStencilState& s)
{
    DepthStencilState& c = m_depthStencilState;
    if (s.depthTest)
    {
        if (!c.depthTest)
        {
            glEnable(GL_DEPTH_TEST);
            QV_DEVICE_CHECK("Device::setDepthStencilState");
            c.depthTest = true;
        }
        // The depth function is compared only while the test is on, so a function set with the
        // test off is sent when it is next turned on.
        if (s.depthFunc != c.depthFunc)
        {
            glDepthFunc(native(s_compareOps, s.depthFunc));
            QV_DEVICE_CHECK("Device::setDepthStencilState");
            c.depthFunc = s.depthFunc;
        }
    }
    else if (c.depthTest)
    {
        glDisable(GL_DEPTH_TEST);
        QV_DEVICE_CHECK("Device::setDepthStencilState");
        c.depthTest = false;
    }

    if (s.depthWrite != c.depthWrite)
    {
        glDepthMask(glBool(s.depthWrite));
        QV_DEVICE_CHECK("Device::setDepthStencilState");
        c.depthWrite = s.depthWrite;
    }

    if (s.depthClamp != c.depthClamp)
    {
        // The depth range is sent only when clamping turns on, with near and far put in order; for
        // example near 1 and far 0 give a range of 0 to 1.
        if (s.depthClamp)
        {
            glEnable(GL_DEPTH_CLAMP);
            QV_DEVICE_CHECK("Device::setDepthStencilState");
            c.depthNear = std::min(s.depthNear, s.depthFar);
            c.depthFar = std::max(s.depthNear, s.depthFar);
            glDepthRange(double(c.depthNear), double(c.depthFar));
            QV_DEVICE_CHECK("Device::setDepthStencilState");
        }
        else
        {
            glDisable(GL_DEPTH_CLAMP);
            QV_DEVICE_CHECK("Device::setDepthStencilState");
        }
        c.depthClamp = s.depthClamp;
    }

    if (s.stencilTest)
    {
        if (!c.stencilTest)
        {
            glEnable(GL_STENCIL_TEST);
            QV_DEVICE_CHECK("Device::setDepthStencilState");
            c.stencilTest = true;
        }
        if (s.stencilFail != c.stencilFail || s.depthFail != c.depthFail || s.depthPass != c.depthPass)
        {
            glStencilOp(native(s_stencilOps, s.stencilFail), native(s_stencilOps, s.depthFail),
                        native(s_stencilOps, s.depthPass));
            QV_DEVICE_CHECK("Device::setDepthStencilState");
            c.stencilFail = s.stencilFail;
            c.depthFail = s.depthFail;
            c.depthPass = s.depthPass;
        }
        // The write mask and the comparison mask share stencilMask, so a change to it resends
        // both.
        if (s.stencilMask != c.stencilMask)
        {
            glStencilMask(s.stencilMask);
            QV_DEVICE_CHECK("Device::setDepthStencilState");
        }
        if (s.stencilRef != c.stencilRef || s.stencilMask != c.stencilMask || s.stencilFunc != c.stencilFunc)
        {
            glStencilFunc(native(s_compareOps, s.stencilFunc), s.stencilRef, s.stencilMask);
            QV_DEVICE_CHECK("Device::setDepthStencilState");
        }
        // Reference, mask and function are cached even when unchanged, and only while the stencil
        // test is on.
        c.stencilRef = s.stencilRef;
        c.stencilMask = s.stencilMask;
        c.stencilFunc = s.stencilFunc;
    }
    else if (c.stencilTest)
    {
        glDisable(GL_STENCIL_TEST);
        QV_DEVICE_CHECK("Device::setDepthStencilState");
        c.stencilTest = false;
    }
}

void Device::setRasterizerState(const RasterizerState& s)
{
    RasterizerState& c = m_rasterizerState;
    if (s.cullEnabled != c.cullEnabled)
    {
        if (s.cullEnabled)
            glEnable(GL_CULL_FACE);
        else
            glDisable(GL_CULL_FACE);
        QV_DEVICE_CHECK("Device::setRasterizerState");
        c.cullEnabled = s.cullEnabled;
    }
    if (s.winding != c.winding)
    {
        glFrontFace(native(s_winding, s.winding));
        QV_DEVICE_CHECK("Device::setRasterizerState");
        c.winding = s.winding;
    }
    if (s.cullFace != c.cullFace)
    {
        glCullFace(native(s_polygonFace, s.cullFace));
        QV_DEVICE_CHECK("Device::setRasterizerState");
        c.cullFace = s.cullFace;
    }
    if (s.scissorTest != c.scissorTest)
    {
        if (s.scissorTest)
            glEnable(GL_SCISSOR_TEST);
        else
            glDisable(GL_SCISSOR_TEST);
        QV_DEVICE_CHECK("Device::setRasterizerState");
        c.scissorTest = s.scissorTest;
    }
    // With a cached size of 1.0, a new size of 1.05 is not sent, while 1.2 differs by more than
    // SIZE_TOLERANCE and is.
    if (std::fabs(s.pointSize - c.pointSize) > SIZE_TOLERANCE)
    {
        glPointSize(s.pointSize);
        QV_DEVICE_CHECK("Device::setRasterizerState");
        c.pointSize = s.pointSize;
    }
    if (std::fabs(s.lineWidth - c.lineWidth) > SIZE_TOLERANCE)
    {
        glLineWidth(s.lineWidth);
        QV_DEVICE_CHECK("Device::setRasterizerState");
        c.lineWidth = s.lineWidth;
    }
    if (s.clampFragmentColor != c.clampFragmentColor)
    {
        glClampColor(GL_CLAMP_FRAGMENT_COLOR, glBool(s.clampFragmentColor));
        QV_DEVICE_CHECK("Device::setRasterizerState");
        c.clampFragmentColor = s.clampFragmentColor;
    }
    if (s.clampVertexColor != c.clampVertexColor)
    {
        glClampColor(GL_CLAMP_VERTEX_COLOR, glBool(s.clampVertexColor));
        QV_DEVICE_CHECK("Device::setRasterizerState");
        c.clampVertexColor = s.clampVertexColor;
    }
    if (s.clampReadColor != c.clampReadColor)
    {
        glClampColor(GL_CLAMP_READ_COLOR, glBool(s.clampReadColor));
        QV_DEVICE_CHECK("Device::setRasterizerState");
        c.clampReadColor = s.clampReadColor;
    }
    // While polygon offset is on, the mode is enabled and the factor and units are sent on every
    // call, even when unchanged.
    if (s.polygonOffset)
    {
        // The old mode is disabled first, so only one offset mode stays enabled when the mode
        // changes.
        if (s.polygonOffsetMode != c.polygonOffsetMode)
        {
            glDisable(native(s_polygonOffsetModes, c.polygonOffsetMode));
            QV_DEVICE_CHECK("Device::setRasterizerState");
        }
        glEnable(native(s_polygonOffsetModes, s.polygonOffsetMode));
        QV_DEVICE_CHECK("Device::setRasterizerState");
        glPolygonOffset(s.polygonOffsetFactor, s.polygonOffsetUnits);
        QV_DEVICE_CHECK("Device::setRasterizerState");
        c.polygonOffset = true;
        c.polygonOffsetMode = s.polygonOffsetMode;
        c.polygonOffsetFactor = s.polygonOffsetFactor;
        c.polygonOffsetUnits = s.polygonOffsetUnits;
    }
    else if (c.polygonOffset)
    {
        glDisable(native(s_polygonOffsetModes, c.polygonOffsetMode));
        QV_DEVICE_CHECK("Device::setRasterizerState");
        c.polygonOffset = false;
    }
}

// Turns an index number into the byte offset into the bound index buffer; for example firstIndex
// 10 with 2-byte indices gives 20.
const void* Device::indexOffset(int firstIndex) const
{
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(firstIndex) * uintptr_t(m_indexSize));
}

// Statistics count one call per draw and the vertices requested, whether or not OpenGL accepted
// the draw.
void Device::drawArrays(PrimitiveType primitive, int first, int count)
{
    glDrawArrays(getNativePrimitiveType(primitive), first, count);
    QV_DEVICE_CHECK("Device::drawArrays");
    ++m_drawCalls;
    m_vertexCount += count;
}

void Device::drawArraysInstanced(PrimitiveType primitive, int first, int count, int numInstances)
{
    QV_ASSERT(numInstances > 0);
    glDrawArraysInstanced(getNativePrimitiveType(primitive), first, count, numInstances);
    QV_DEVICE_CHECK("Device::drawArraysInstanced");
    ++m_drawCalls;
    // Instanced draws count every instance; for example 36 vertices drawn 4 times add 144.
    m_vertexCount += count * numInstances;
}

void Device::multiDrawArrays(PrimitiveType primitive, int drawCount, const int* firsts, const int* counts)
{
    glMultiDrawArrays(getNativePrimitiveType(primitive), firsts, counts, drawCount);
    QV_DEVICE_CHECK("Device::multiDrawArrays");
    ++m_drawCalls;
    // A null count array leaves the vertex count unchanged; the whole batch still counts as one
    // draw call.
    for (int i = 0; counts && i < drawCount; ++i)
        m_vertexCount += counts[i];
}

// Uses the index type and size set by the last index buffer or array object.
void Device::drawElements(PrimitiveType primitive, int count, int firstIndex)
{
    glDrawElements(getNativePrimitiveType(primitive), count, m_indexType, indexOffset(firstIndex));
    QV_DEVICE_CHECK("Device::drawElements");
    ++m_drawCalls;
    m_indexCount += count;
}

void Device::drawElementsBaseVertex(PrimitiveType primitive, int count, int firstIndex, int baseVertex)
{
    glDrawElementsBaseVertex(getNativePrimitiveType(primitive), count, m_indexType, const_cast<void*>(indexOffset(firstIndex)),
                             baseVertex);
    QV_DEVICE_CHECK("Device::drawElementsBaseVertex");
    ++m_drawCalls;
    m_indexCount += count;
}

void Device::drawRangeElements(PrimitiveType primitive, unsigned startIndex, unsigned endIndex, int count,
                               int firstIndex)
{
    QV_ASSERT(startIndex <= endIndex);
    glDrawRangeElements(getNativePrimitiveType(primitive), startIndex, endIndex, count, m_indexType,
                        indexOffset(firstIndex));
    QV_DEVICE_CHECK("Device::drawRangeElements");
    ++m_drawCalls;
    m_indexCount += count;
}

void Device::drawRangeElementsBaseVertex(PrimitiveType primitive, unsigned startIndex, unsigned endIndex, int count,
                                         int firstIndex, int baseVertex)
{
    QV_ASSERT(startIndex <= endIndex);
    glDrawRangeElementsBaseVertex(getNativePrimitiveType(primitive), startIndex, endIndex, count, m_indexType,
                                  const_cast<void*>(indexOffset(firstIndex)), baseVertex);
    QV_DEVICE_CHECK("Device::drawRangeElementsBaseVertex");
    ++m_drawCalls;
    m_indexCount += count;
}

void Device::drawElementsInstanced(PrimitiveType primitive, int count, int firstIndex, int numInstances)
{
    QV_ASSERT(numInstances > 0);
    glDrawElementsInstanced(getNativePrimitiveType(primitive), count, m_indexType, indexOffset(firstIndex),
                            numInstances);
    QV_DEVICE_CHECK("Device::drawElementsInstanced");
    ++m_drawCalls;
    m_indexCount += count * numInstances;
}

void Device::drawElementsInstancedBaseVertex(PrimitiveType primitive, int count, int firstIndex, int numInstances,
                                             int baseVertex)
{
    QV_ASSERT(numInstances > 0);
    glDrawElementsInstancedBaseVertex(getNativePrimitiveType(primitive), count, m_indexType,
                                      const_cast<void*>(indexOffset(firstIndex)), numInstances, baseVertex);
    QV_DEVICE_CHECK("Device::drawElementsInstancedBaseVertex");
    ++m_drawCalls;
    m_indexCount += count * numInstances;
}

void Device::multiDrawElements(PrimitiveType primitive, int drawCount, const int* counts, const void* const* offsets)
{
    glMultiDrawElements(getNativePrimitiveType(primitive), counts, m_indexType, const_cast<const void**>(offsets),
                        drawCount);
    QV_DEVICE_CHECK("Device::multiDrawElements");
    ++m_drawCalls;
    // As with multiDrawArrays, the batch counts as one call and a null count array adds no
    // indices.
    for (int i = 0; counts && i < drawCount; ++i)
        m_indexCount += counts[i];
}

void Device::multiDrawElementsBaseVertex(PrimitiveType primitive, int drawCount, const int* counts,
                                         const void* const* offsets, const int* baseVertices)
{
    glMultiDrawElementsBaseVertex(getNativePrimitiveType(primitive), const_cast<GLsizei*>(counts), m_indexType,
                                  const_cast<const void**>(offsets), drawCount, const_cast<GLint*>(baseVertices));
    QV_DEVICE_CHECK("Device::multiDrawElementsBaseVertex");
    ++m_drawCalls;
    for (int i = 0; counts && i < drawCount; ++i)
        m_indexCount += counts[i];
}

// Only caches the matrix; it reaches a program on the next setProgram or reloadMatrices, or never
// if the type is not among those setProgram uploads.
void Device::setMatrix(MatrixType type, const Matrix4<float>& matrix)
{
    QV_ASSERT(type < MT_NORMAL_MATRIX);
    if (isMatrix4Type(type))
        m_matrices[type] = matrix;
}

// Caches the matrix and uploads it to the current program at once, if there is one.
void Device::loadMatrix(MatrixType type, const Matrix4<float>& matrix, bool transpose)
{
    QV_ASSERT(type < MT_NORMAL_MATRIX);
    QV_ASSERT(m_program != 0);
    if (!isMatrix4Type(type))
        return;
    m_matrices[type] = matrix;
    if (m_program != nullptr)
        uploadMatrix(type, transpose);
}

void Device::setNormalMatrix(MatrixType type, const Matrix3<float>& matrix)
{
    QV_ASSERT(type >= MT_NORMAL_MATRIX && type < MT_MATRIX_COUNT);
    if (isMatrix3Type(type))
        m_normalMatrices[type - MT_NORMAL_MATRIX] = matrix;
}

// The 3x3 counterpart of loadMatrix, stored after subtracting MT_NORMAL_MATRIX from the type.
void Device::loadNormalMatrix(MatrixType type, const Matrix3<float>& matrix, bool transpose)
{
    QV_ASSERT(type >= MT_NORMAL_MATRIX && type < MT_MATRIX_COUNT);
    QV_ASSERT(m_program != 0);
    if (!isMatrix3Type(type))
        return;
    m_normalMatrices[type - MT_NORMAL_MATRIX] = matrix;
    if (m_program != nullptr)
        uploadMatrix(type, transpose);
}

// Returns a reference into the cache; writing through it uploads nothing.
Matrix4<float>& Device::getMatrix(MatrixType type)
{
    // A type outside the 4x4 slots reads the projection slot rather than past the array.
    return m_matrices[isMatrix4Type(type) ? type : MT_PROJECTION_MATRIX];
}

const Matrix3<float>& Device::getNormalMatrix(MatrixType type) const
{
    // A type outside the 3x3 slots reads the first normal matrix slot.
    return m_normalMatrices[isMatrix3Type(type) ? type - MT_NORMAL_MATRIX : 0];
}

// Uploads every matrix type in enumeration order; uploadMatrix picks the 4x4 or 3x3 store for each
// and skips types the program lacks.
void Device::reloadMatrices(bool transpose)
{
    QV_ASSERT(m_program != 0);
    if (m_program == nullptr)
        return;
    for (int type = 0; type < MT_MATRIX_COUNT; ++type)
        uploadMatrix(MatrixType(type), transpose);
}

// Binds the whole buffer from its start at feedback index 0.
void Device::beginTransformFeedback(const Reference<Query>& query, const Reference<VertexBuffer>& buffer,
                                    int vboSize, PrimitiveType primitiveType, VaryingBufferMode bufferMode)
{
    beginTransformFeedback(query, buffer, vboSize, 0, false, primitiveType, bufferMode);
}

// Binds the buffer from offset to vboSize; for example vboSize 1024 and offset 256 give a range of
// 768 bytes starting at byte 256.
void Device::beginTransformFeedback(const Reference<Query>& query, const Reference<VertexBuffer>& buffer,
                                    int vboSize, int offset, PrimitiveType primitiveType,
                                    VaryingBufferMode bufferMode)
{
    beginTransformFeedback(query, buffer, vboSize, offset, true, primitiveType, bufferMode);
}

void Device::beginTransformFeedback(const Reference<Query>& query, const Reference<VertexBuffer>& buffer,
                                    int vboSize, int offset, bool ranged, PrimitiveType primitiveType,
                                    VaryingBufferMode bufferMode)
{
    QV_ASSERT(false == m_transformFeedback);
    QV_ASSERT(vboSize > 0);
    QV_ASSERT(query != 0);
    QV_ASSERT(buffer != 0);
    if (query == nullptr || buffer == nullptr)
        return;
    QV_ASSERT(query->getType() == Query::QT_PRIMITIVES_GENERATED ||
              query->getType() == Query::QT_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN);
    QV_ASSERT(VBM_SEPARATE_ATTRIBS != bufferMode);

    // The reference keeps the buffer alive until endTransformFeedback drops it.
    m_transformFeedbackBuffer = buffer;
    if (bufferMode == VBM_SEPARATE_ATTRIBS)
    {
        const VertexAttribute* attributes = buffer->getAttributes();
        for (int i = 0; i < buffer->getAttributeCount(); ++i)
        {
            // Attributes whose semantic sorts after VS_TEXCOORD get no feedback binding, and each
            // kept attribute uses its array position as the binding index.
            if (attributes[i].semantic > VS_TEXCOORD)
                continue;
            glBindBufferRange(GL_TRANSFORM_FEEDBACK_BUFFER, GLuint(i), buffer->getID(), attributes[i].offset,
                              vboSize - attributes[i].offset);
            QV_DEVICE_CHECK("Device::beginTransformFeedback");
        }
    }
    else
    {
        QV_ASSERT(VBM_INTERLEAVED_ATTRIBS == bufferMode);
        if (ranged)
            glBindBufferRange(GL_TRANSFORM_FEEDBACK_BUFFER, 0, buffer->getID(), offset, vboSize - offset);
        else
            glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, buffer->getID());
        QV_DEVICE_CHECK("Device::beginTransformFeedback");
    }
    // Feedback starts before the query begins, and endTransformFeedback ends feedback before
    // ending the query, so the query spans exactly the feedback section.
    glBeginTransformFeedback(getNativePrimitiveType(primitiveType));
    QV_DEVICE_CHECK("Device::beginTransformFeedback");
    query->begin();
    m_transformFeedback = true;
}

// A null query still ends feedback and releases the buffer.
void Device::endTransformFeedback(const Reference<Query>& query)
{
    QV_ASSERT(true == m_transformFeedback);
    glEndTransformFeedback();
    QV_DEVICE_CHECK("Device::endTransformFeedback");
    if (query != nullptr)
        query->end();
    m_transformFeedbackBuffer = nullptr;
    m_transformFeedback = false;
}

// setRasterizerDiscard, disableRasterization and enableRasterization all keep m_rasterizerDiscard
// equal to the OpenGL state.
void Device::setRasterizerDiscard(bool discard)
{
    m_rasterizerDiscard = discard;
    if (discard)
        glEnable(GL_RASTERIZER_DISCARD);
    else
        glDisable(GL_RASTERIZER_DISCARD);
    QV_DEVICE_CHECK("Device::setRasterizerDiscard");
}

void Device::disableRasterization()
{
    m_rasterizerDiscard = true;
    glEnable(GL_RASTERIZER_DISCARD);
    QV_DEVICE_CHECK("Device::disableRasterization");
}

void Device::enableRasterization()
{
    m_rasterizerDiscard = false;
    glDisable(GL_RASTERIZER_DISCARD);
    QV_DEVICE_CHECK("Device::enableRasterization");
}

// The mode goes through conditionalRenderingTypes; a mode outside it gives INVALID_NATIVE_VALUE,
// which OpenGL rejects with a logged error.
void Device::beginConditionalRendering(const Reference<Query>& query, ConditionalRenderingType mode)
{
    QV_ASSERT(query != 0);
    if (query == nullptr)
        return;
    QV_ASSERT(query->getType() == Query::QT_SAMPLES_PASSED || query->getType() == Query::QT_ANY_SAMPLES_PASSED);
    glBeginConditionalRender(query->getID(), native(conditionalRenderingTypes, mode));
    QV_DEVICE_CHECK("Device::beginConditionalRendering");
}

// Must follow a beginConditionalRendering; draws between the two depend on the query's result.
void Device::endConditionalRendering()
{
    glEndConditionalRender();
    QV_DEVICE_CHECK("Device::endConditionalRendering");
}
