/*
 * Keeps a fixed table of at most MAX_VERTEX_ATTRIBUTES layout entries with the array buffer.
 * addAttribute appends an entry after checking the table size and checking the offset against the
 * stride, so setStride must come first. The overload without a type picks the storage type by
 * semantic and component count, and sortAttributes reorders the entries in place.
 */
#include "rend/vertexbuffer.h"

#include "core/assert.h"

#include <utility>

VertexBuffer::VertexBuffer() : BufferObject(BT_ARRAY), m_attributes(), m_attributeCount(0), m_stride(0) {}

void VertexBuffer::setStride(int stride)
{
    QV_ASSERT(stride > 0);
    m_stride = stride;
}

VertexAttributeType VertexBuffer::getDefaultAttributeType(VertexSemantic semantic, int components)
{
    return (semantic == VS_COLOR && components == 4) ? VAT_UNSIGNED_BYTE_NORMALIZED : VAT_FLOAT;
}

bool VertexBuffer::addAttribute(VertexSemantic semantic, int offset, int components)
{
    return addAttribute(semantic, offset, components, getDefaultAttributeType(semantic, components));
}

bool VertexBuffer::addAttribute(VertexSemantic semantic, int offset, int components, VertexAttributeType type)
{
    QV_ASSERT(m_attributeCount < MAX_VERTEX_ATTRIBUTES);
    // While the stride is still 0 every offset is refused; with a stride of 32, offsets 0 to 31
    // are accepted.
    if (m_attributeCount >= MAX_VERTEX_ATTRIBUTES || offset < 0 || offset >= m_stride)
        return false;
    VertexAttribute& attribute = m_attributes[m_attributeCount++];
    attribute.semantic = semantic;
    attribute.offset = offset;
    attribute.components = components;
    attribute.type = type;
    return true;
}

void VertexBuffer::sortAttributes()
{
    // Swap sort over the used entries only, so entries that share a semantic may change their
    // relative order.
    for (int i = 0; i < m_attributeCount; ++i)
    {
        for (int j = i + 1; j < m_attributeCount; ++j)
        {
            if (m_attributes[j].semantic < m_attributes[i].semantic)
                std::swap(m_attributes[i], m_attributes[j]);
        }
    }
}
