#pragma once

// Buffers and vertex array objects the rendering tests draw from.

#include "rend/indexbuffer.h"
#include "rend/program.h"
#include "rend/vertexarrayobject.h"
#include "rend/vertexbuffer.h"

#include <cstddef>
#include <vector>

namespace rendtest
{
// A static vertex buffer with the given layout, filled with bytes of data.
inline Reference<VertexBuffer> makeVertexBuffer(int stride, const std::vector<VertexAttribute>& layout,
                                                const void* data, size_t bytes)
{
    Reference<VertexBuffer> vb = new VertexBuffer();
    vb->setStride(stride);
    for (const VertexAttribute& a : layout)
        vb->addAttribute(a.semantic, a.offset, a.components, a.type);
    vb->create();
    vb->bind();
    vb->bufferData(bytes, data, BU_STATIC_DRAW);
    vb->unbind();
    return vb;
}

// A static vertex buffer of 3-float positions.
inline Reference<VertexBuffer> makePositionBuffer(const void* data, size_t bytes)
{
    return makeVertexBuffer(12, {{VS_POSITION, 0, 3, VAT_FLOAT}}, data, bytes);
}

inline Reference<VertexBuffer> makePositionBuffer(const std::vector<float>& xyz)
{
    return makePositionBuffer(xyz.data(), xyz.size() * sizeof(float));
}

// A static index buffer of indexSize-byte indices.
inline Reference<IndexBuffer> makeIndexBuffer(int indexSize, const void* data, size_t bytes)
{
    Reference<IndexBuffer> ib = new IndexBuffer();
    ib->setIndexSize(indexSize);
    ib->create();
    ib->bind();
    ib->bufferData(bytes, data, BU_STATIC_DRAW);
    ib->unbind();
    return ib;
}

// The vertex array object the builder makes for the program over the buffers.
inline Reference<VertexArrayObject> buildVertexArray(const Reference<Program>& program, const Reference<VertexBuffer>& vb,
                                                     const Reference<IndexBuffer>& ib = Reference<IndexBuffer>())
{
    VertexArrayObjectBuilder builder;
    builder.setProgram(program);
    return builder.buildVertexArrayObject(vb, ib);
}
}
