#pragma once

#include "rend/bufferobject.h"

// An element buffer of 16- or 32-bit indices.
class IndexBuffer : public BufferObject
{
public:
    IndexBuffer() : BufferObject(BT_ELEMENT_ARRAY), m_indexSize(2) {}

    // Bytes per index: 2, or 4 (any other value draws as 32-bit indices).
    void setIndexSize(int indexSize) { m_indexSize = indexSize; }
    int getIndexSize() const { return m_indexSize; }

    // GL_UNSIGNED_SHORT for 2-byte indices, GL_UNSIGNED_INT otherwise.
    GLenum getNativeIndexType() const { return m_indexSize == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT; }

private:
    int m_indexSize;
};
