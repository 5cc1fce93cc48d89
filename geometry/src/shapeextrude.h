#pragma once

#include "core/object.h"
#include "core/reference.h"
#include "math/vector2.h"
#include "math/vector3.h"
#include "rend/bufferiterator.h"
#include "rend/mesh.h"
#include "shapefunctor.h"

#include <cstdint>
#include <utility>
#include <vector>

// Sweeps closed 2D outlines along path functors into one mesh of tubes with
// flat end caps. Path i covers [start, stop] of its functor and is swept with
// outline i. A dynamic extrusion grows along its path: every frame the main
// thread maps the vertex buffer (mapVBO), a worker rewrites it (update, no
// OpenGL calls) and the main thread unmaps it (unmapVBO).
class ShapeExtrude : public Object
{
public:
    struct OutlineVertex
    {
        Vector2<float> position;
        Vector2<float> normal;
    };

    // The vertex format of the mesh: POSITION at 0, NORMAL at 12, TEXCOORD at 24.
    struct SurfaceVertex
    {
        Vector3<float> position;
        Vector3<float> normal;
        Vector2<float> texCoord;
    };

    // Where one path lives in the shared buffers. A path's block holds R rings
    // of P vertices, the front cap rim (reversed) and centre, then the back cap
    // rim and centre: vertexCount = R*P + 2P + 2, indexCount = 6*P*R.
    struct ShapeExtrudeInfo
    {
        float start;
        float stop;
        float length;
        uint32_t ringCount;
        uint32_t vertexBase;   // first vertex in the shared vertex buffer
        uint32_t frontCapBase; // first front-cap vertex, relative to vertexBase
        uint32_t backCapBase;  // first back-cap vertex, relative to vertexBase
        uint32_t vertexCount;
        uint32_t indexBase;    // first index in the shared index buffer
        uint32_t indexCount;
    };

    // Offset added to a path's start while it has not begun to grow.
    static constexpr float MIN_GROWTH = 0.0001f;
    // Largest index count still drawn with 16-bit indices.
    static constexpr uint32_t MAX_16BIT_INDEX_COUNT = 0xFFFF;

    ShapeExtrude();
    ~ShapeExtrude() override;

    // Takes ownership of func and appends it with its range [start, end].
    void attachExtrudeFunction(ShapeFunctor* func, float start, float end);

    void beginShape();
    void addPointToShape(const Vector2<float>& position, const Vector2<float>& normal);
    void endShape();
    // Appends a copy of outline shapeIndex as a new outline.
    void copyShape(int shapeIndex);

    // Rings per unit of path parameter (at least 1); allows another create.
    void setSegments(unsigned int segments);
    void setTextureScale(float u, float v);
    void setCapTextureScale(float u, float v);

    std::pair<float, float> getStartStop(int i) const { return m_startStop[i]; }

    // Builds the vertex buffer, index buffer, bins and mesh (OpenGL, main
    // thread). Null when the extrusion cannot be built: some path gets fewer
    // than 2 rings, fewer outlines than paths, or an outline of fewer than 2 points.
    Mesh* create(bool singleIndexBin, bool dynamic, bool orientedShape);

    // Main thread: map the vertex buffer for update, and unmap it again.
    void mapVBO();
    void unmapVBO();
    bool isMapped() const { return m_mappedSurfaceVertex.get() != nullptr; }

    // Rewrites every vertex of a dynamic extrusion for time through the mapped
    // pointer. No OpenGL calls; no allocation.
    void update(float time);

    // The CPU half of create, for building into plain memory: checks the
    // outlines and paths and fills the per-path layout; false (and an empty
    // layout) when create would return null.
    bool layout(bool dynamic, bool orientedShape);
    // Writes every path's vertex block for time (each path's range clamped to
    // [start + MIN_GROWTH, stop]) into [begin, end), which must hold exactly
    // getVertexCount() vertices. False, with nothing written, otherwise.
    bool writeVertices(SurfaceVertex* begin, SurfaceVertex* end, float time);
    // Writes every path's indices (absolute vertex numbers) into [begin, end),
    // which must hold exactly getIndexCount() indices.
    bool writeIndices(uint16_t* begin, uint16_t* end) const;
    bool writeIndices(uint32_t* begin, uint32_t* end) const;

    // 2 when the index count fits 16-bit indices, else 4.
    static int getIndexSizeFor(uint32_t indexCount);

    Reference<Mesh>& getMesh() { return m_mesh; }
    const std::vector<ShapeExtrudeInfo>& getPipeInfo() const { return m_pipeInfo; }
    int getPathCount() const { return static_cast<int>(m_functions.size()); }
    int getOutlineCount() const { return static_cast<int>(m_outlines.size()); }
    const std::vector<OutlineVertex>& getOutline(int i) const { return m_outlines[i]; }
    unsigned int getVertexCount() const { return m_vertexCount; }
    unsigned int getIndexCount() const { return m_indexCount; }
    unsigned int getSegments() const { return m_segments; }
    const Vector2<float>& getTextureScale() const { return m_textureScale; }
    const Vector2<float>& getCapTextureScale() const { return m_capTextureScale; }
    bool isDynamic() const { return m_dynamic; }
    bool isOrientedShape() const { return m_orientedShape; }

private:
    // Every path's block; fullRange sweeps each path from start to stop.
    void writeBlocks(SurfaceVertex* begin, float time, bool fullRange);
    // One path's block at out, swept over start .. end.
    void createVertices(int outlineIndex, ShapeFunctor* func, float start, float end, SurfaceVertex* out,
                        const ShapeExtrudeInfo& info);
    void createVerticesWithOrientedShape(int outlineIndex, ShapeFunctor* func, float start, float end,
                                         SurfaceVertex* out, const ShapeExtrudeInfo& info);
    // Front and back caps from the outline's stored cap vertices, after the rings.
    void writeCaps(int outlineIndex, SurfaceVertex* out, const ShapeExtrudeInfo& info);
    template <typename Index>
    bool writeIndexList(Index* begin, Index* end) const;

    std::vector<ShapeFunctor*> m_functions;
    std::vector<std::pair<float, float>> m_startStop;
    Reference<Mesh> m_mesh;
    std::vector<std::vector<OutlineVertex>> m_outlines;
    std::vector<std::vector<SurfaceVertex>> m_caps;
    std::vector<ShapeExtrudeInfo> m_pipeInfo;
    Vector2<float> m_textureScale;
    Vector2<float> m_capTextureScale;
    unsigned int m_segments;
    unsigned int m_vertexCount;
    unsigned int m_indexCount;
    bool m_dynamic;
    bool m_orientedShape;
    BufferIterator<SurfaceVertex> m_mappedSurfaceVertex;
};
