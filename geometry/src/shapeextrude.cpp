/*
 * Builds tube meshes by sweeping closed outlines along path functors. Outlines are collected with
 * beginShape and addPointToShape, paths with attachExtrudeFunction, and layout turns them into
 * per-path blocks of one shared vertex and index buffer. create runs layout, fills both OpenGL
 * buffers (vertices through writeBlocks, indices through writeIndices) and wraps them in a Mesh
 * with one index bin, or one bin per path. For a dynamic mesh the main thread brackets each frame
 * with mapVBO and unmapVBO while update rewrites the mapped vertices for a new time. m_dynamic
 * gates both update and a second create.
 */
#include "shapeextrude.h"

#include "core/assert.h"
#include "core/logger.h"
#include "math/mathutil.h"
#include "rend/primitivetype.h"

#include <cmath>
#include <cstdint>

// SURFACE_STRIDE and the attribute offsets in create rest on this size: three floats of position,
// three of normal and two of texture coordinate.
static_assert(sizeof(ShapeExtrude::SurfaceVertex) == 32, "a surface vertex is 32 bytes");

namespace
{
const int SURFACE_STRIDE = 32;
// Totals above this are refused instead of overflowing the 32-bit counts.
const uint64_t MAX_TOTAL_INDICES = 1u << 28;
}

ShapeExtrude::ShapeExtrude()
    : m_textureScale(1.0f, 1.0f), m_capTextureScale(1.0f, 1.0f), m_segments(8), m_vertexCount(0), m_indexCount(0),
      m_dynamic(false), m_orientedShape(false)
{
}

ShapeExtrude::~ShapeExtrude()
{
    // The functors were handed over by attachExtrudeFunction, so they are deleted here.
    for (ShapeFunctor* func : m_functions)
        delete func;
}

void ShapeExtrude::attachExtrudeFunction(ShapeFunctor* func, float start, float end)
{
    QV_ASSERT(func != 0);
    QV_ASSERT(end > start);
    // m_functions and m_startStop grow together; layout refuses the extrusion if their sizes
    // differ.
    m_functions.push_back(func);
    m_startStop.push_back(std::make_pair(start, end));
}

void ShapeExtrude::beginShape()
{
    // An outline and its cap storage are always added as a pair, which addPointToShape and layout
    // check.
    m_outlines.emplace_back();
    m_caps.emplace_back();
}

void ShapeExtrude::addPointToShape(const Vector2<float>& position, const Vector2<float>& normal)
{
    QV_ASSERT(!m_outlines.empty());
    QV_ASSERT(!m_caps.empty());
    QV_ASSERT(m_outlines.size() == m_caps.size());
    // Without a prior beginShape the point is dropped when the asserts are compiled out.
    if (m_outlines.empty() || m_outlines.size() != m_caps.size())
        return;
    OutlineVertex point;
    point.position = position;
    point.normal = normal;
    m_outlines.back().push_back(point);
    // Room for the point's front and back cap vertex, filled as rings are written.
    SurfaceVertex placeholder;
    placeholder.position.set(0.0f, 0.0f, 0.0f);
    placeholder.normal.set(0.0f, 0.0f, 0.0f);
    placeholder.texCoord.set(0.0f, 0.0f);
    // m_caps[i] thus holds 2P vertices: the first P are filled from the first ring, the last P
    // from the last ring.
    m_caps.back().push_back(placeholder);
    m_caps.back().push_back(placeholder);
}

void ShapeExtrude::endShape() {}

void ShapeExtrude::copyShape(int shapeIndex)
{
    QV_ASSERT(!m_outlines.empty());
    QV_ASSERT(!m_caps.empty());
    QV_ASSERT(m_outlines.size() == m_caps.size());
    QV_ASSERT(shapeIndex >= 0 && shapeIndex < (int)m_outlines.size());
    if (shapeIndex < 0 || shapeIndex >= (int)m_outlines.size())
        return;
    // Copied first: beginShape may move the outline being copied.
    std::vector<OutlineVertex> source = m_outlines[shapeIndex];
    beginShape();
    for (const OutlineVertex& point : source)
        addPointToShape(point.position, point.normal);
    endShape();
}

void ShapeExtrude::setSegments(unsigned int segments)
{
    // Zero becomes 1.
    m_segments = segments > 1 ? segments : 1;
    // Clearing m_dynamic lets create run again after a dynamic mesh was built.
    m_dynamic = false;
}

void ShapeExtrude::setTextureScale(float u, float v)
{
    // Zero or negative scales are raised to 0.0001.
    m_textureScale.set(max(u, 0.0001f), max(v, 0.0001f));
}

void ShapeExtrude::setCapTextureScale(float u, float v)
{
    m_capTextureScale.set(max(u, 0.0001f), max(v, 0.0001f));
}

int ShapeExtrude::getIndexSizeFor(uint32_t indexCount)
{
    // 65535 indices still use 2 bytes per index; 65536 switch to 4.
    return indexCount > MAX_16BIT_INDEX_COUNT ? 4 : 2;
}

bool ShapeExtrude::layout(bool dynamic, bool orientedShape)
{
    QV_ASSERT(m_segments > 0);
    QV_ASSERT(!m_outlines.empty());
    QV_ASSERT(!m_caps.empty());
    QV_ASSERT(m_outlines.size() == m_caps.size());
    QV_ASSERT(!m_functions.empty());
    QV_ASSERT(!m_startStop.empty());
    // Cleared first so a failed layout leaves no stale blocks and zero totals.
    m_pipeInfo.clear();
    m_vertexCount = 0;
    m_indexCount = 0;
    if (m_segments == 0 || m_outlines.empty() || m_outlines.size() != m_caps.size() || m_functions.empty() ||
        m_functions.size() != m_startStop.size())
        return false;

    Logger* log = Logger::getInstance();
    // Only the first m_functions.size() outlines are swept; any further outlines are kept but not
    // used here.
    if (m_outlines.size() < m_functions.size())
    {
        log->logf("ShapeExtrude: %d paths but only %d outlines", static_cast<int>(m_functions.size()),
                  static_cast<int>(m_outlines.size()));
        return false;
    }

    uint64_t vertexTotal = 0;
    uint64_t indexTotal = 0;
    for (size_t i = 0; i < m_functions.size(); ++i)
    {
        uint64_t points = m_outlines[i].size();
        if (points < 2)
        {
            log->logf("ShapeExtrude: outline %d has %d points, at least 2 are needed", static_cast<int>(i),
                      static_cast<int>(points));
            m_pipeInfo.clear();
            return false;
        }
        ShapeExtrudeInfo info;
        info.start = m_startStop[i].first;
        info.stop = m_startStop[i].second;
        info.length = info.stop - info.start;
        // Example: 8 segments over a range of 0.3 give 2.4, truncated to 2 rings; 8 over 0.2 give
        // 1.6 and are refused. The negated comparisons also refuse NaN.
        float rings = static_cast<float>(m_segments) * info.length;
        if (!(rings >= 2.0f) || !(rings < 1e9f))
        {
            log->logf("ShapeExtrude: path %d over %g gives no 2 rings at %u segments", static_cast<int>(i),
                      static_cast<double>(info.length), m_segments);
            m_pipeInfo.clear();
            return false;
        }
        uint64_t ringCount = static_cast<uint64_t>(rings);
        // Example: 8 rings of 4 points give 32 ring vertices, 4 front rim vertices plus a centre
        // and 4 back rim vertices plus a centre, 42 in all; indices are 6*4*7 for the side quads
        // plus 2*4*3 for the caps, 192 = 6*P*R.
        uint64_t vertexCount = ringCount * points + 2 * points + 2;
        uint64_t indexCount = 6 * points * ringCount;
        if (indexTotal + indexCount > MAX_TOTAL_INDICES)
        {
            log->logf("ShapeExtrude: path %d needs too many vertices", static_cast<int>(i));
            m_pipeInfo.clear();
            return false;
        }
        info.ringCount = static_cast<uint32_t>(ringCount);
        info.vertexBase = static_cast<uint32_t>(vertexTotal);
        // Front rim at R*P, front centre at R*P+P, back rim at R*P+P+1 and back centre at
        // R*P+2P+1, the block's last vertex.
        info.frontCapBase = static_cast<uint32_t>(ringCount * points);
        info.backCapBase = static_cast<uint32_t>(ringCount * points + points + 1);
        info.vertexCount = static_cast<uint32_t>(vertexCount);
        info.indexBase = static_cast<uint32_t>(indexTotal);
        info.indexCount = static_cast<uint32_t>(indexCount);
        m_pipeInfo.push_back(info);
        vertexTotal += vertexCount;
        indexTotal += indexCount;
    }

    m_vertexCount = static_cast<unsigned int>(vertexTotal);
    m_indexCount = static_cast<unsigned int>(indexTotal);
    // Stored only on success; create then resets m_dynamic until its buffers exist.
    m_dynamic = dynamic;
    m_orientedShape = orientedShape;
    return true;
}

bool ShapeExtrude::writeVertices(SurfaceVertex* begin, SurfaceVertex* end, float time)
{
    // The range must match the laid-out total exactly, so a buffer sized for another layout is
    // rejected.
    if (m_pipeInfo.empty() || begin == nullptr || end - begin != static_cast<ptrdiff_t>(m_vertexCount))
        return false;
    writeBlocks(begin, time, false);
    return true;
}

void ShapeExtrude::writeBlocks(SurfaceVertex* begin, float time, bool fullRange)
{
    for (size_t i = 0; i < m_pipeInfo.size(); ++i)
    {
        const ShapeExtrudeInfo& info = m_pipeInfo[i];
        // A growing tube spans start .. time, never less than MIN_GROWTH.
        float e = fullRange ? info.stop : min(max(time, info.start + MIN_GROWTH), info.stop);
        SurfaceVertex* block = begin + info.vertexBase;
        // m_orientedShape, set by layout, picks between a frame carried along the path and the
        // functor's own Euler angles.
        if (m_orientedShape)
            createVerticesWithOrientedShape(static_cast<int>(i), m_functions[i], info.start, e, block, info);
        else
            createVertices(static_cast<int>(i), m_functions[i], info.start, e, block, info);
    }
}

Mesh* ShapeExtrude::create(bool singleIndexBin, bool dynamic, bool orientedShape)
{
    // A dynamic extrusion already built is not rebuilt until setSegments clears m_dynamic.
    QV_ASSERT(!m_dynamic);
    if (m_dynamic)
        return nullptr;
    if (!layout(dynamic, orientedShape))
        return nullptr;
    // Until the buffers exist the extrusion may not be updated.
    m_dynamic = false;

    Reference<VertexBuffer> vertexBuffer = new VertexBuffer();
    vertexBuffer->setStride(SURFACE_STRIDE);
    vertexBuffer->addAttribute(VS_POSITION, 0, 3);
    vertexBuffer->addAttribute(VS_NORMAL, 12, 3);
    vertexBuffer->addAttribute(VS_TEXCOORD, 24, 2);
    if (!vertexBuffer->create() || !vertexBuffer->bind())
        return nullptr;
    // Allocated without data, then filled through a write-only mapping.
    vertexBuffer->bufferData(static_cast<size_t>(m_vertexCount) * SURFACE_STRIDE, nullptr,
                             dynamic ? BU_DYNAMIC_DRAW : BU_STATIC_DRAW);
    SurfaceVertex* vertices = static_cast<SurfaceVertex*>(vertexBuffer->map(BA_WRITE_ONLY));
    // On a failed map nothing is kept and m_mesh stays as it was.
    if (!vertices)
    {
        vertexBuffer->unbind();
        Logger::getInstance()->logf("ShapeExtrude: vertex buffer of %u vertices could not be mapped", m_vertexCount);
        return nullptr;
    }
    // Full length: every path from its start to its stop.
    writeBlocks(vertices, 0.0f, true);
    vertexBuffer->unmap();
    vertexBuffer->unbind();

    // The width follows the total index count; writeIndexList also refuses vertex numbers that
    // would not fit it.
    int indexSize = getIndexSizeFor(m_indexCount);
    Reference<IndexBuffer> indexBuffer = new IndexBuffer();
    indexBuffer->setIndexSize(indexSize);
    if (!indexBuffer->create() || !indexBuffer->bind())
        return nullptr;
    indexBuffer->bufferData(static_cast<size_t>(m_indexCount) * indexSize, nullptr, BU_STATIC_DRAW);
    void* indices = indexBuffer->map(BA_WRITE_ONLY);
    if (!indices)
    {
        indexBuffer->unbind();
        Logger::getInstance()->logf("ShapeExtrude: index buffer of %u indices could not be mapped", m_indexCount);
        return nullptr;
    }
    if (indexSize == 2)
        writeIndices(static_cast<uint16_t*>(indices), static_cast<uint16_t*>(indices) + m_indexCount);
    else
        writeIndices(static_cast<uint32_t*>(indices), static_cast<uint32_t*>(indices) + m_indexCount);
    indexBuffer->unmap();
    indexBuffer->unbind();

    // One bin draws every path at once; otherwise bin i covers path i's index range and vertex
    // range.
    int binCount = singleIndexBin ? 1 : static_cast<int>(m_pipeInfo.size());
    IndexBin* bins = new IndexBin[binCount];
    if (singleIndexBin)
    {
        bins[0].firstIndex = 0;
        // Last index and maximum vertex are inclusive, hence the minus one.
        bins[0].lastIndex = static_cast<int32_t>(m_indexCount) - 1;
        bins[0].indexCount = static_cast<int32_t>(m_indexCount);
        bins[0].minVertex = 0;
        bins[0].maxVertex = static_cast<int32_t>(m_vertexCount) - 1;
        bins[0].primitiveType = PT_TRIANGLES;
    }
    else
    {
        for (int i = 0; i < binCount; ++i)
        {
            const ShapeExtrudeInfo& info = m_pipeInfo[i];
            bins[i].firstIndex = static_cast<int32_t>(info.indexBase);
            bins[i].lastIndex = static_cast<int32_t>(info.indexBase + info.indexCount) - 1;
            bins[i].indexCount = static_cast<int32_t>(info.indexCount);
            bins[i].minVertex = static_cast<int32_t>(info.vertexBase);
            bins[i].maxVertex = static_cast<int32_t>(info.vertexBase + info.vertexCount) - 1;
            bins[i].primitiveType = PT_TRIANGLES;
        }
    }

    m_mesh = new Mesh();
    m_mesh->setVertexBuffer(vertexBuffer);
    m_mesh->setIndexBuffer(indexBuffer);
    m_mesh->setIndexBins(bins, binCount);
    // From here update may rewrite the vertices of a dynamic mesh, between mapVBO and unmapVBO.
    m_dynamic = dynamic;
    return m_mesh.get();
}

void ShapeExtrude::mapVBO()
{
    QV_ASSERT(m_mappedSurfaceVertex == 0);
    QV_ASSERT(m_mesh != 0);
    // Mapping twice, or before create, does nothing.
    if (isMapped() || m_mesh == nullptr || m_mesh->getVertexBuffer() == nullptr)
        return;
    Reference<VertexBuffer>& buffer = m_mesh->getVertexBuffer();
    if (!buffer->bind())
        return;
    // The buffer is unbound but left mapped, so update can write through the pointer until
    // unmapVBO.
    m_mappedSurfaceVertex = buffer->map(BA_WRITE_ONLY);
    buffer->unbind();
}

void ShapeExtrude::unmapVBO()
{
    QV_ASSERT(m_mappedSurfaceVertex != 0);
    if (!isMapped() || m_mesh == nullptr || m_mesh->getVertexBuffer() == nullptr)
        return;
    Reference<VertexBuffer>& buffer = m_mesh->getVertexBuffer();
    // Bound again for the unmap and then unbound, as in mapVBO.
    buffer->bind();
    buffer->unmap();
    buffer->unbind();
    // Clearing the pointer makes isMapped false, so update stops writing.
    m_mappedSurfaceVertex = static_cast<SurfaceVertex*>(nullptr);
}

void ShapeExtrude::update(float time)
{
    QV_ASSERT(m_segments > 0);
    QV_ASSERT(!m_functions.empty());
    QV_ASSERT(!m_startStop.empty());
    QV_ASSERT(!m_outlines.empty());
    QV_ASSERT(!m_pipeInfo.empty());
    QV_ASSERT(m_pipeInfo.size() == m_functions.size());
    QV_ASSERT(m_dynamic);
    QV_ASSERT(m_mappedSurfaceVertex != 0);
    // Does nothing for a static mesh, an unmapped buffer or a layout out of step with the paths.
    if (!m_dynamic || !isMapped() || m_pipeInfo.size() != m_functions.size())
        return;
    SurfaceVertex* begin = m_mappedSurfaceVertex.get();
    // Unlike create, each path's range is clamped to time here.
    writeVertices(begin, begin + m_vertexCount, time);
}
