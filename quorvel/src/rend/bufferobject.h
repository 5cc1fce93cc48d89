#pragma once

#include "core/object.h"

#include <GL/glew.h>

#include <cstddef>

enum BufferTarget
{
    BT_ARRAY = 0,
    BT_ELEMENT_ARRAY,
    BT_PIXEL_PACK,
    BT_PIXEL_UNPACK,
    BT_UNIFORM,
    BT_TRANSFORM_FEEDBACK,
    BT_TEXTURE,
    BT_MAX_BUFFER_TARGETS
};

enum BufferUsage
{
    BU_STREAM_DRAW = 0,
    BU_STREAM_READ,
    BU_STREAM_COPY,
    BU_STATIC_DRAW,
    BU_STATIC_READ,
    BU_STATIC_COPY,
    BU_DYNAMIC_DRAW,
    BU_DYNAMIC_READ,
    BU_DYNAMIC_COPY,
    BU_MAX_BUFFER_USAGES
};

enum BufferAccess
{
    BA_READ_ONLY = 0,
    BA_WRITE_ONLY,
    BA_READ_WRITE,
    BA_NONE,
    BA_MAX_BUFFER_ACCESSES
};

// The extra bit of a ranged map.
enum BufferMapFlag
{
    MF_INVALIDATE_RANGE = 0,
    MF_INVALIDATE_BUFFER,
    MF_FLUSH_EXPLICIT,
    MF_UNSYNCHRONIZED,
    MF_NONE,
    MF_MAX_BUFFER_MAP_FLAGS
};

// An OpenGL buffer object with a fixed binding target. Construction makes no
// OpenGL object; create() does. Data and map operations work on the buffer
// bound to the target: bind first.
class BufferObject : public Object
{
public:
    explicit BufferObject(BufferTarget target);
    ~BufferObject() override;

    bool create();
    void destroy();

    void setTarget(BufferTarget target) { m_target = target; }
    BufferTarget getTarget() const { return m_target; }
    GLuint getID() const { return m_objectID; }
    BufferUsage getUsage() const { return m_usage; }
    BufferAccess getAccess() const { return m_access; }
    BufferMapFlag getMapFlag() const { return m_mapFlag; }

    bool bind();
    void unbind();
    bool bindBase(unsigned index);
    void unbindBase(unsigned index);
    bool bindRange(unsigned index, size_t offset, size_t size);
    void unbindRange(unsigned index);

    bool bufferData(size_t size, const void* data, BufferUsage usage);
    bool bufferSubData(size_t offset, size_t size, const void* data);
    bool getBufferSubData(size_t offset, size_t size, void* data);

    // The mapped memory, or null (no buffer object, or OpenGL refused).
    void* map(BufferAccess access);
    void* mapRange(size_t offset, size_t length, BufferAccess access, BufferMapFlag flag);
    void unmap();

    // The OpenGL target of a BufferTarget value.
    static GLenum getNativeTarget(BufferTarget target);

protected:
    BufferTarget m_target;
    BufferAccess m_access;
    BufferMapFlag m_mapFlag;
    BufferUsage m_usage;
    GLuint m_objectID;
};
