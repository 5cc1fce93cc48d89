/*
 * Holds a mesh in CPU memory and turns it into GPU buffers. calculateCollisionInfo walks the
 * triangles and, for each whose corners index real vertices, stores two edge vectors, the
 * triangle's plane and two scaled edge planes. createMesh packs the attributes whose bits are set
 * into an interleaved vertex buffer in LAYOUT order, narrows indices to 16 bits when the vertex
 * count allows, and gives the Mesh its own copy of the index bins.
 */
#include "rend/softwaremesh.h"

#include "core/assert.h"
#include "core/logger.h"
#include "rend/mesh.h"

#include <cstring>

namespace
{
// One packed attribute: its byte size in the vertex buffer and its component count for
// addAttribute.
struct AttributeLayout
{
    VertexSemantic semantic;
    int bytes;
    int components;
};

// Vertex buffer layout order, by semantic bit.
const AttributeLayout LAYOUT[] = {
    {VS_POSITION, 12, 3}, {VS_NORMAL, 12, 3},      {VS_COLOR, 4, 4},        {VS_TANGENT, 16, 4},
    {VS_TEXCOORD, 8, 2},  {VS_BONE_INDEX, 16, 4}, {VS_BONE_WEIGHT, 16, 4},
};

// Where an attribute's bytes sit inside a Vertex. The struct's field order differs from LAYOUT, so
// createMesh copies field by field. Any semantic not listed reads the bone weights.
const void* attributeData(const SoftwareMesh::Vertex& vertex, VertexSemantic semantic)
{
    switch (semantic)
    {
    case VS_POSITION:
        return &vertex.position;
    case VS_NORMAL:
        return &vertex.normal;
    case VS_COLOR:
        return vertex.color;
    case VS_TANGENT:
        return vertex.tangent;
    case VS_TEXCOORD:
        return &vertex.texCoord;
    case VS_BONE_INDEX:
        return vertex.boneIndices;
    default:
        return vertex.boneWeights;
    }
}

// Fills the triangle's plane from the unit normal n = e1 x e2, and builds the two edge planes from
// s = n x e1 and t = n x e2.
void computeTrianglePlanes(const Vector3<float>& p0, const Vector3<float>& p1, const Vector3<float>& p2,
                           SoftwareMesh::Triangle& triangle)
{
    Vector3<float> e1 = p1 - p0;
    Vector3<float> e2 = p2 - p0;
    e1.normalize();
    e2.normalize();
    Vector3<float> n = cross(e1, e2);
    n.normalize();
    Vector3<float> s = cross(n, e1);
    Vector3<float> t = cross(n, e2);

    triangle.plane.set(n.x, n.y, n.z, -dot(n, p0));
    Plane<float>& first = triangle.edgePlanes[0];
    Plane<float>& second = triangle.edgePlanes[1];
    first.set(s.x, s.y, s.z, dot(s, p0));
    second.set(t.x, t.y, t.z, dot(t, p1));
    // Each edge plane is divided through by the value distance() gives for one corner: the first
    // by its value at p2, the second by its value at p0.
    float d2 = distance(first, p2);
    first.set(first.a / d2, first.b / d2, first.c / d2, first.d / d2);
    float d0 = distance(second, p0);
    second.set(second.a / d0, second.b / d0, second.c / d0, second.d / d0);
}
}

SoftwareMesh::SoftwareMesh() : m_indexBins(nullptr), m_indexBinCount(0), m_attributes(0) {}

SoftwareMesh::~SoftwareMesh()
{
    delete[] m_indexBins;
}

void SoftwareMesh::setIndexBins(IndexBin* bins, int count)
{
    // Handing back the array already held must not free it, or the stored pointer would dangle.
    if (bins != m_indexBins)
        delete[] m_indexBins;
    m_indexBins = bins;
    m_indexBinCount = count;
}

void SoftwareMesh::calculateCollisionInfo()
{
    QV_ASSERT(!m_triangles.empty());
    QV_ASSERT(!m_vertices.empty());
    for (Triangle& triangle : m_triangles)
    {
        // A corner index past the vertex array would read out of bounds, so that triangle is
        // logged and left unchanged.
        if (triangle.vertices[0] >= m_vertices.size() || triangle.vertices[1] >= m_vertices.size() ||
            triangle.vertices[2] >= m_vertices.size())
        {
            Logger::getInstance()->log("Triangle refers past the vertices of its mesh");
            continue;
        }
        const Vector3<float>& p0 = m_vertices[triangle.vertices[0]].position;
        const Vector3<float>& p1 = m_vertices[triangle.vertices[1]].position;
        const Vector3<float>& p2 = m_vertices[triangle.vertices[2]].position;
        triangle.edges[0] = p1 - p0;
        triangle.edges[1] = p2 - p0;
        computeTrianglePlanes(p0, p1, p2, triangle);
    }
}

Reference<Mesh> SoftwareMesh::createMesh()
{
    // The stride is the sum of the enabled attributes' sizes: position, normal and texcoord give
    // 12 + 12 + 8 = 32 bytes, at offsets 0, 12 and 24.
    int stride = 0;
    for (size_t i = 0; i < sizeof(LAYOUT) / sizeof(LAYOUT[0]); ++i)
    {
        if (m_attributes & (1u << LAYOUT[i].semantic))
            stride += LAYOUT[i].bytes;
    }

    Reference<VertexBuffer> vertexBuffer(new VertexBuffer());
    vertexBuffer->setStride(stride);
    int offset = 0;
    for (const AttributeLayout& attribute : LAYOUT)
    {
        if (!(m_attributes & (1u << attribute.semantic)))
            continue;
        vertexBuffer->addAttribute(attribute.semantic, offset, attribute.components);
        offset += attribute.bytes;
    }
    vertexBuffer->create();
    vertexBuffer->bind();
    size_t vertexBytes = m_vertices.size() * static_cast<size_t>(stride);
    // Storage is allocated with no data and then filled through a mapping. If mapping fails, the
    // buffer stays allocated but unwritten.
    vertexBuffer->bufferData(vertexBytes, nullptr, BU_STATIC_DRAW);
    if (vertexBytes > 0)
    {
        uint8_t* out = static_cast<uint8_t*>(vertexBuffer->map(BA_WRITE_ONLY));
        if (out)
        {
            for (const Vertex& vertex : m_vertices)
            {
                for (const AttributeLayout& attribute : LAYOUT)
                {
                    if (!(m_attributes & (1u << attribute.semantic)))
                        continue;
                    std::memcpy(out, attributeData(vertex, attribute.semantic), attribute.bytes);
                    out += attribute.bytes;
                }
            }
            vertexBuffer->unmap();
        }
    }
    vertexBuffer->unbind();

    Reference<IndexBuffer> indexBuffer(new IndexBuffer());
    // 16-bit indices hold values up to 65535, so they are used only while every vertex index fits.
    // For example, 1000 vertices and 3000 indices give 6000 index bytes.
    int indexSize = m_vertices.size() < 65536 ? 2 : 4;
    indexBuffer->setIndexSize(indexSize);
    indexBuffer->create();
    indexBuffer->bind();
    size_t indexBytes = m_indices.size() * static_cast<size_t>(indexSize);
    indexBuffer->bufferData(indexBytes, nullptr, BU_STATIC_DRAW);
    if (indexBytes > 0)
    {
        void* out = indexBuffer->map(BA_WRITE_ONLY);
        if (out)
        {
            if (indexSize == 2)
            {
                uint16_t* indices = static_cast<uint16_t*>(out);
                for (uint32_t index : m_indices)
                    *indices++ = static_cast<uint16_t>(index);
            }
            else
            {
                // 32-bit indices match the stored uint32_t values, so they are copied as one
                // block.
                std::memcpy(out, m_indices.data(), indexBytes);
            }
            indexBuffer->unmap();
        }
    }
    indexBuffer->unbind();

    IndexBin* bins = nullptr;
    if (m_indexBinCount > 0)
    {
        // The Mesh gets its own copy, so this mesh's destructor can still delete[] its array.
        bins = new IndexBin[m_indexBinCount];
        std::memcpy(bins, m_indexBins, sizeof(IndexBin) * static_cast<size_t>(m_indexBinCount));
    }
    Reference<Mesh> mesh(new Mesh());
    mesh->setVertexBuffer(vertexBuffer);
    mesh->setIndexBuffer(indexBuffer);
    mesh->setIndexBins(bins, m_indexBinCount);
    return mesh;
}
