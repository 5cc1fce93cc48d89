#pragma once

#include "core/object.h"
#include "core/reference.h"
#include "rend/indexbin.h"
#include "rend/indexbuffer.h"
#include "rend/vertexbuffer.h"

// Geometry on the GPU: a vertex buffer, an index buffer and the index bins,
// each a range of indices drawn with one primitive type.
class Mesh : public Object
{
public:
    Mesh();
    ~Mesh() override;

    void setVertexBuffer(const Reference<VertexBuffer>& vertexBuffer) { m_vertexBuffer = vertexBuffer; }
    void setIndexBuffer(const Reference<IndexBuffer>& indexBuffer) { m_indexBuffer = indexBuffer; }
    // Takes ownership of a new[] array; the previous one is deleted.
    void setIndexBins(IndexBin* bins, int count);

    Reference<VertexBuffer>& getVertexBuffer() { return m_vertexBuffer; }
    Reference<IndexBuffer>& getIndexBuffer() { return m_indexBuffer; }
    IndexBin* getIndexBins() const { return m_indexBins; }
    int getIndexBinCount() const { return m_indexBinCount; }

private:
    Reference<VertexBuffer> m_vertexBuffer;
    Reference<IndexBuffer> m_indexBuffer;
    IndexBin* m_indexBins;
    int m_indexBinCount;
};
