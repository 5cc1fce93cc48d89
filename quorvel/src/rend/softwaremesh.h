#pragma once

#include "core/object.h"
#include "core/reference.h"
#include "math/plane.h"
#include "math/vector2.h"
#include "math/vector3.h"
#include "rend/indexbin.h"

#include <cstdint>
#include <vector>

class Mesh;

// A mesh held on the CPU, with per-triangle planes for collision tests.
class SoftwareMesh : public Object
{
public:
    // Fields whose attribute is absent have no defined value.
    struct Vertex
    {
        Vector3<float> position;
        Vector3<float> normal;
        float tangent[4];
        Vector2<float> texCoord;
        uint8_t color[4];
        float boneIndices[4];
        float boneWeights[4];
    };

    struct Triangle
    {
        uint32_t vertices[3];
        Plane<float> plane;          // through the three corners
        Plane<float> edgePlanes[2];  // set by calculateCollisionInfo
        Vector3<float> edges[2];     // p1 - p0 and p2 - p0, set by calculateCollisionInfo
    };

    SoftwareMesh();
    ~SoftwareMesh() override;

    std::vector<Vertex>& getVertices() { return m_vertices; }
    std::vector<Triangle>& getTriangles() { return m_triangles; }
    std::vector<uint32_t>& getIndices() { return m_indices; }
    // Takes ownership of a new[] array; the previous one is deleted.
    void setIndexBins(IndexBin* bins, int count);
    IndexBin* getIndexBins() const { return m_indexBins; }
    int getIndexBinCount() const { return m_indexBinCount; }

    // Bit (1 << VertexSemantic) for each meaningful vertex attribute.
    unsigned getAttributes() const { return m_attributes; }
    void setAttributes(unsigned attributes) { m_attributes = attributes; }

    // Edge vectors and edge planes of every triangle.
    void calculateCollisionInfo();
    // The same geometry on the GPU: the attributes whose bits are set, 16-bit
    // indices below 65536 vertices, 32-bit from there, a copy of the bins.
    Reference<Mesh> createMesh();

private:
    std::vector<Vertex> m_vertices;
    std::vector<Triangle> m_triangles;
    std::vector<uint32_t> m_indices;
    IndexBin* m_indexBins;
    int m_indexBinCount;
    unsigned m_attributes;
};
