#pragma once

#include "rend/bufferobject.h"
#include "rend/vertexsemantic.h"

// How the bytes of one attribute are stored in the buffer.
enum VertexAttributeType
{
    // Floats; the component count the shader declares is read (at most the
    // count recorded with the layout).
    VAT_FLOAT = 0,
    // Unsigned bytes read as normalised floats (0..255 -> 0..1), whatever the
    // shader declares: the colour of mesh files (four bytes, RGBA).
    VAT_UNSIGNED_BYTE_NORMALIZED,
    VAT_MAX_VERTEX_ATTRIBUTE_TYPES
};

struct VertexAttribute
{
    VertexSemantic semantic;
    // Bytes from the start of a vertex.
    int offset;
    int components;
    VertexAttributeType type;
};

const int MAX_VERTEX_ATTRIBUTES = 7;

// An array buffer with an attribute layout. Set the stride first, then add
// the attributes in layout order, then create, bind, fill and unbind.
class VertexBuffer : public BufferObject
{
public:
    VertexBuffer();

    void setStride(int stride);
    // Appends an attribute; false when the table is full or the offset lies
    // outside the stride. A COLOR attribute of four components is stored as
    // four normalised unsigned bytes (the mesh colour layout); every other
    // attribute as floats.
    bool addAttribute(VertexSemantic semantic, int offset, int components);
    bool addAttribute(VertexSemantic semantic, int offset, int components, VertexAttributeType type);

    const VertexAttribute* getAttributes() const { return m_attributes; }
    int getAttributeCount() const { return m_attributeCount; }
    int getStride() const { return m_stride; }

    // Orders the used entries by ascending semantic.
    void sortAttributes();

    // The storage type addAttribute chooses when none is given.
    static VertexAttributeType getDefaultAttributeType(VertexSemantic semantic, int components);

private:
    VertexAttribute m_attributes[MAX_VERTEX_ATTRIBUTES];
    int m_attributeCount;
    int m_stride;
};
