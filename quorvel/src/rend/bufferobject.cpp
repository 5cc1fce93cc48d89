/*
 * Wraps one OpenGL buffer object: create and destroy manage its name, and the other calls act
 * through the object's target. OpenGL data, read-back, map and unmap calls apply to whichever
 * buffer is bound to that target, so bind must come first for them to reach this object.
 * Enumerations become OpenGL values through tables indexed by the enum value. map and mapRange
 * record the access and flag they were given.
 */
#include "rend/bufferobject.h"

#include "core/assert.h"
#include "rend/deviceerror.h"

namespace
{
// Each table is indexed directly by its enumeration value, so entries must stay in the
// enumerations' order.
const GLenum s_bufferTargets[] = {
    GL_ARRAY_BUFFER,   GL_ELEMENT_ARRAY_BUFFER,         GL_PIXEL_PACK_BUFFER, GL_PIXEL_UNPACK_BUFFER,
    GL_UNIFORM_BUFFER, GL_TRANSFORM_FEEDBACK_BUFFER, GL_TEXTURE_BUFFER,
};
QV_STATIC_ASSERT_TABLE_SIZE(BT_MAX_BUFFER_TARGETS, s_bufferTargets);

const GLenum s_bufferUsages[] = {
    GL_STREAM_DRAW, GL_STREAM_READ,  GL_STREAM_COPY,  GL_STATIC_DRAW,  GL_STATIC_READ,
    GL_STATIC_COPY, GL_DYNAMIC_DRAW, GL_DYNAMIC_READ, GL_DYNAMIC_COPY,
};
QV_STATIC_ASSERT_TABLE_SIZE(BU_MAX_BUFFER_USAGES, s_bufferUsages);

const GLenum s_bufferAccess[] = {GL_READ_ONLY, GL_WRITE_ONLY, GL_READ_WRITE, 0};
QV_STATIC_ASSERT_TABLE_SIZE(BA_MAX_BUFFER_ACCESSES, s_bufferAccess);

const GLbitfield s_bufferRangeAccess[] = {
    GL_MAP_READ_BIT,
    GL_MAP_WRITE_BIT,
    GL_MAP_READ_BIT | GL_MAP_WRITE_BIT,
    0,
};
QV_STATIC_ASSERT_TABLE_SIZE(BA_MAX_BUFFER_ACCESSES, s_bufferRangeAccess);

const GLbitfield s_bufferMapFlags[] = {
    GL_MAP_INVALIDATE_RANGE_BIT, GL_MAP_INVALIDATE_BUFFER_BIT, GL_MAP_FLUSH_EXPLICIT_BIT, GL_MAP_UNSYNCHRONIZED_BIT, 0,
};
QV_STATIC_ASSERT_TABLE_SIZE(MF_MAX_BUFFER_MAP_FLAGS, s_bufferMapFlags);

// Values outside an enumeration fall back to an entry that makes OpenGL
// refuse the call, never to a read past a table.
GLenum usageValue(BufferUsage usage)
{
    return (int(usage) >= 0 && usage < BU_MAX_BUFFER_USAGES) ? s_bufferUsages[usage] : 0;
}
int accessIndex(BufferAccess access)
{
    return (int(access) >= 0 && access < BA_MAX_BUFFER_ACCESSES) ? int(access) : int(BA_NONE);
}
int mapFlagIndex(BufferMapFlag flag)
{
    return (int(flag) >= 0 && flag < MF_MAX_BUFFER_MAP_FLAGS) ? int(flag) : int(MF_NONE);
}
}

GLenum BufferObject::getNativeTarget(BufferTarget target)
{
    return (int(target) >= 0 && target < BT_MAX_BUFFER_TARGETS) ? s_bufferTargets[target] : 0;
}

BufferObject::BufferObject(BufferTarget target)
    : m_target(target), m_access(BA_NONE), m_mapFlag(MF_NONE), m_usage(BU_STATIC_DRAW), m_objectID(0)
{
}

BufferObject::~BufferObject()
{
    // A zero name means nothing was created or it was already destroyed, so no delete call is
    // made.
    if (m_objectID)
        destroy();
}

bool BufferObject::create()
{
    // A second create keeps the existing name and returns false instead of generating another.
    if (m_objectID)
        return false;
    glGenBuffers(1, &m_objectID);
    QV_CHECK_GL("BufferObject::create");
    QV_ASSERT(m_objectID);
    return true;
}

void BufferObject::destroy()
{
    if (!m_objectID)
        return;
    glDeleteBuffers(1, &m_objectID);
    QV_CHECK_GL("BufferObject::destroy");
    // Zeroing the name makes a later destroy, or the destructor, do nothing.
    m_objectID = 0;
}

bool BufferObject::bind()
{
    QV_ASSERT(m_objectID);
    if (!m_objectID)
        return false;
    glBindBuffer(getNativeTarget(m_target), m_objectID);
    QV_CHECK_GL("BufferObject::bind");
    return true;
}

void BufferObject::unbind()
{
    QV_ASSERT(m_objectID);
    glBindBuffer(getNativeTarget(m_target), 0);
    QV_CHECK_GL("BufferObject::unbind");
}

bool BufferObject::bindBase(unsigned index)
{
    QV_ASSERT(m_objectID);
    if (!m_objectID)
        return false;
    // glBindBufferBase binds the buffer both to the indexed point and to the target's general
    // binding.
    glBindBufferBase(getNativeTarget(m_target), index, m_objectID);
    QV_CHECK_GL("BufferObject::bindBase");
    return true;
}

void BufferObject::unbindBase(unsigned index)
{
    QV_ASSERT(m_objectID);
    glBindBufferBase(getNativeTarget(m_target), index, 0);
    QV_CHECK_GL("BufferObject::unbindBase");
}

bool BufferObject::bindRange(unsigned index, size_t offset, size_t size)
{
    QV_ASSERT(size > 0);
    QV_ASSERT(m_objectID);
    if (!m_objectID)
        return false;
    glBindBufferRange(getNativeTarget(m_target), index, m_objectID, GLintptr(offset), GLsizeiptr(size));
    QV_CHECK_GL("BufferObject::bindRange");
    return true;
}

void BufferObject::unbindRange(unsigned index)
{
    QV_ASSERT(m_objectID);
    // Binding name 0 clears the indexed point; OpenGL ignores the offset and size in that case.
    glBindBufferRange(getNativeTarget(m_target), index, 0, 0, 0);
    QV_CHECK_GL("BufferObject::unbindRange");
}

bool BufferObject::bufferData(size_t size, const void* data, BufferUsage usage)
{
    QV_ASSERT(m_objectID);
    if (!m_objectID)
        return false;
    // The usage is stored before the call, so m_usage holds the last requested hint even if OpenGL
    // rejects it.
    m_usage = usage;
    glBufferData(getNativeTarget(m_target), GLsizeiptr(size), data, usageValue(usage));
    QV_CHECK_GL("BufferObject::bufferData");
    return true;
}

bool BufferObject::bufferSubData(size_t offset, size_t size, const void* data)
{
    QV_ASSERT(m_objectID);
    if (!m_objectID)
        return false;
    glBufferSubData(getNativeTarget(m_target), GLintptr(offset), GLsizeiptr(size), data);
    QV_CHECK_GL("BufferObject::bufferSubData");
    return true;
}

bool BufferObject::getBufferSubData(size_t offset, size_t size, void* data)
{
    QV_ASSERT(m_objectID);
    if (!m_objectID)
        return false;
    glGetBufferSubData(getNativeTarget(m_target), GLintptr(offset), GLsizeiptr(size), data);
    QV_CHECK_GL("BufferObject::getBufferSubData");
    return true;
}

void* BufferObject::map(BufferAccess access)
{
    QV_ASSERT(m_objectID);
    if (!m_objectID)
        return nullptr;
    m_access = access;
    // A whole-buffer map takes no flags, so the stored flag goes back to MF_NONE.
    m_mapFlag = MF_NONE;
    void* memory = glMapBuffer(getNativeTarget(m_target), s_bufferAccess[accessIndex(access)]);
    QV_CHECK_GL("BufferObject::map");
    // OpenGL returns null when it refuses the mapping, and the pointer is usable only until unmap.
    return memory;
}

void* BufferObject::mapRange(size_t offset, size_t length, BufferAccess access, BufferMapFlag flag)
{
    QV_ASSERT(length > 0);
    QV_ASSERT(m_objectID);
    if (!m_objectID)
        return nullptr;
    m_access = access;
    m_mapFlag = flag;
    // The access bits and one map flag are combined. An out-of-range access or flag uses the
    // BA_NONE or MF_NONE entry.
    GLbitfield bits = s_bufferRangeAccess[accessIndex(access)] | s_bufferMapFlags[mapFlagIndex(flag)];
    void* memory = glMapBufferRange(getNativeTarget(m_target), GLintptr(offset), GLsizeiptr(length), bits);
    QV_CHECK_GL("BufferObject::mapRange");
    return memory;
}

void BufferObject::unmap()
{
    QV_ASSERT(m_objectID);
    // Unmapping acts on the buffer bound to the target, so the binding used for mapping must still
    // be current.
    glUnmapBuffer(getNativeTarget(m_target));
    QV_CHECK_GL("BufferObject::unmap");
}
