/*
 * Tests ShapeExtrude::create against a live GL context. create lays out the paths, fills a vertex
 * buffer of 32-byte vertices (position, normal, texture coordinate) and an index buffer, and wraps
 * both in a Mesh. The Mesh has one index bin per path, or a single bin when the first argument is
 * true. A static mesh holds the full-length sweep of every path. A dynamic one is rewritten by
 * calling mapVBO, then update(time), then unmapVBO, and must then match sweep at that time.
 * Indices are 2 bytes wide unless the index count needs 4. A failed create leaves no mesh, and
 * later mapping and updates are ignored.
 */
#include "shapeextrude.h"

#include "glcontext.h"
#include "rend/primitivetype.h"
#include "shapeextrudetesting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace shapetesting;
using SurfaceVertex = ShapeExtrude::SurfaceVertex;

namespace
{
class ShapeExtrudeGLTest : public testsupport::GLTest
{
protected:
    // Two tubes side by side along z, each with its own square.
    static void buildTwoTubes(ShapeExtrude& extrude)
    {
        addSquare(extrude);
        extrude.copyShape(0);
        extrude.attachExtrudeFunction(line(Vector3<float>(-1.0f, 0.0f, 0.0f), Vector3<float>(0.0f, 0.0f, 1.0f)),
                                      0.0f, 1.0f);
        extrude.attachExtrudeFunction(line(Vector3<float>(1.0f, 0.0f, -2.0f), Vector3<float>(0.0f, 0.0f, 1.0f)),
                                      2.0f, 4.0f);
    }

    template <typename T>
    static std::vector<T> readBack(BufferObject& buffer, size_t count)
    {
        std::vector<T> values(count);
        buffer.bind();
        EXPECT_TRUE(buffer.getBufferSubData(0, count * sizeof(T), values.data()));
        buffer.unbind();
        return values;
    }

    static GLint bufferSize(BufferObject& buffer)
    {
        GLint size = 0;
        buffer.bind();
        // Uses the buffer's own native target, so the same helper works for vertex and index
        // buffers.
        glGetBufferParameteriv(BufferObject::getNativeTarget(buffer.getTarget()), GL_BUFFER_SIZE, &size);
        buffer.unbind();
        return size;
    }

    static void expectSameVertices(const std::vector<SurfaceVertex>& expected, const std::vector<SurfaceVertex>& actual)
    {
        ASSERT_EQ(expected.size(), actual.size());
        // Compares the vertices byte for byte, so any difference in any field fails.
        EXPECT_EQ(0, std::memcmp(expected.data(), actual.data(), expected.size() * sizeof(SurfaceVertex)));
    }
};
}

TEST_F(ShapeExtrudeGLTest, CreateBuildsBuffersAndOneBinPerPath)
{
    ShapeExtrude extrude;
    buildTwoTubes(extrude);
    // The first argument false gives one bin per path; the second false gives a static buffer.
    Mesh* mesh = extrude.create(false, false, false);
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(0, testsupport::drainGLErrors());
    EXPECT_EQ(mesh, extrude.getMesh().get());
    EXPECT_FALSE(extrude.isDynamic());

    Reference<VertexBuffer>& vb = mesh->getVertexBuffer();
    EXPECT_EQ(32, vb->getStride());
    ASSERT_EQ(3, vb->getAttributeCount());
    const int offsets[] = {0, 12, 24};
    const VertexSemantic semantics[] = {VS_POSITION, VS_NORMAL, VS_TEXCOORD};
    const int components[] = {3, 3, 2};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(semantics[i], vb->getAttributes()[i].semantic);
        EXPECT_EQ(offsets[i], vb->getAttributes()[i].offset);
        EXPECT_EQ(components[i], vb->getAttributes()[i].components);
    }
    EXPECT_EQ(BU_STATIC_DRAW, vb->getUsage());
    // (42 + 74) vertices × 32 bytes = 3712 bytes.
    EXPECT_EQ(static_cast<GLint>((42 + 74) * 32), bufferSize(*vb));

    // The buffer holds the full-length sweep of every path.
    std::vector<SurfaceVertex> written = readBack<SurfaceVertex>(*vb, extrude.getVertexCount());
    // sweep at time 1000 is past both paths' stops, giving their full length.
    expectSameVertices(sweep(extrude, 1000.0f), written);

    Reference<IndexBuffer>& ib = mesh->getIndexBuffer();
    // 192 + 384 = 576 indices fit in 16 bits.
    EXPECT_EQ(2, ib->getIndexSize());
    EXPECT_EQ(static_cast<GLint>(extrude.getIndexCount() * 2), bufferSize(*ib));
    std::vector<uint16_t> indices = readBack<uint16_t>(*ib, extrude.getIndexCount());
    std::vector<uint16_t> expected(extrude.getIndexCount());
    // writeIndices fills the range [begin, end), which must match the index count.
    extrude.writeIndices(expected.data(), expected.data() + expected.size());
    EXPECT_EQ(expected, indices);

    ASSERT_EQ(2, mesh->getIndexBinCount());
    const IndexBin& second = mesh->getIndexBins()[1];
    // The second bin starts after the first path's 192 indices and holds 384 of them. It spans
    // vertices 42 to 115.
    EXPECT_EQ(192, second.firstIndex);
    EXPECT_EQ(192 + 384 - 1, second.lastIndex);
    EXPECT_EQ(384, second.indexCount);
    EXPECT_EQ(42, second.minVertex);
    EXPECT_EQ(42 + 74 - 1, second.maxVertex);
    EXPECT_EQ(PT_TRIANGLES, second.primitiveType);
}

TEST_F(ShapeExtrudeGLTest, SingleBinCoversEveryPath)
{
    ShapeExtrude extrude;
    buildTwoTubes(extrude);
    // With the first argument true, one bin covers every index and every vertex.
    Mesh* mesh = extrude.create(true, false, false);
    ASSERT_NE(nullptr, mesh);
    ASSERT_EQ(1, mesh->getIndexBinCount());
    const IndexBin& bin = mesh->getIndexBins()[0];
    EXPECT_EQ(0, bin.firstIndex);
    EXPECT_EQ(static_cast<int>(extrude.getIndexCount()) - 1, bin.lastIndex);
    EXPECT_EQ(static_cast<int>(extrude.getIndexCount()), bin.indexCount);
    EXPECT_EQ(0, bin.minVertex);
    EXPECT_EQ(static_cast<int>(extrude.getVertexCount()) - 1, bin.maxVertex);
}

TEST_F(ShapeExtrudeGLTest, MoreThan65535IndicesUse32BitIndices)
{
    ShapeExtrude extrude;
    addCircle(extrude, 3);
    extrude.setSegments(3641);
    extrude.attachExtrudeFunction(line(Vector3<float>(0.0f, 1.0f, 0.0f), Vector3<float>(0.0f, 0.0f, 1.0f)), 0.0f,
                                  1.0f);
    Mesh* mesh = extrude.create(true, false, false);
    ASSERT_NE(nullptr, mesh);
    // 3 points × 3641 rings × 6 = 65538 indices, three more than 16 bits can count, so 4-byte
    // indices are used.
    EXPECT_EQ(65538u, extrude.getIndexCount());
    Reference<IndexBuffer>& ib = mesh->getIndexBuffer();
    EXPECT_EQ(4, ib->getIndexSize());
    std::vector<uint32_t> indices = readBack<uint32_t>(*ib, extrude.getIndexCount());
    // The back cap's last triangle ends on the last rim vertex and starts on the block's centre.
    EXPECT_EQ(extrude.getVertexCount() - 1, indices[indices.size() - 3]);
}

TEST_F(ShapeExtrudeGLTest, DynamicUpdateWritesThroughTheMappedBuffer)
{
    ShapeExtrude extrude;
    buildTwoTubes(extrude);
    Mesh* mesh = extrude.create(false, true, false);
    ASSERT_NE(nullptr, mesh);
    EXPECT_TRUE(extrude.isDynamic());
    EXPECT_EQ(BU_DYNAMIC_DRAW, mesh->getVertexBuffer()->getUsage());

    // The times fall before the first start, inside the first path, inside the second path, and
    // after both stops.
    const float times[] = {-1.0f, 0.5f, 3.0f, 10.0f};
    for (float time : times)
    {
        // Every update must be bracketed by mapVBO and unmapVBO, and unmapping must clear the
        // mapped state.
        EXPECT_FALSE(extrude.isMapped());
        extrude.mapVBO();
        ASSERT_TRUE(extrude.isMapped());
        extrude.update(time);
        extrude.unmapVBO();
        EXPECT_FALSE(extrude.isMapped());
        EXPECT_EQ(0, testsupport::drainGLErrors());
        expectSameVertices(sweep(extrude, time),
                           readBack<SurfaceVertex>(*mesh->getVertexBuffer(), extrude.getVertexCount()));
    }
    // No assertion is logged on the dynamic update path.
    EXPECT_FALSE(logContains("Assertion"));

    // A second create needs setSegments first.
    EXPECT_EQ(nullptr, extrude.create(false, true, false));
    // The failed create leaves the earlier mesh in place.
    EXPECT_EQ(mesh, extrude.getMesh().get());
    extrude.setSegments(4);
    EXPECT_NE(nullptr, extrude.create(false, true, false));
}

TEST_F(ShapeExtrudeGLTest, StaticExtrusionIsNotRewritten)
{
    ShapeExtrude extrude;
    buildTwoTubes(extrude);
    Mesh* mesh = extrude.create(false, false, false);
    ASSERT_NE(nullptr, mesh);
    std::vector<SurfaceVertex> before = readBack<SurfaceVertex>(*mesh->getVertexBuffer(), extrude.getVertexCount());
    // Updating a static extrusion logs an assertion on m_dynamic instead of writing.
    extrude.mapVBO();
    extrude.update(0.25f);
    extrude.unmapVBO();
    EXPECT_TRUE(logContains("m_dynamic"));
    // Mapping write-only may discard the contents; the update must not have written the short tube.
    std::vector<SurfaceVertex> after = readBack<SurfaceVertex>(*mesh->getVertexBuffer(), extrude.getVertexCount());
    std::vector<SurfaceVertex> shortTube = sweep(extrude, 0.25f);
    // The buffer after the update must differ from the 0.25-time sweep, because the update wrote
    // nothing.
    EXPECT_NE(0, std::memcmp(shortTube.data(), after.data(), after.size() * sizeof(SurfaceVertex)));
}

TEST_F(ShapeExtrudeGLTest, ExtrusionThatCannotBeBuiltHasNoMeshAndIgnoresMapping)
{
    ShapeExtrude extrude;
    addSquare(extrude);
    // A path of length 0.2 at the default 8 segments gives fewer than two rings, so nothing can be
    // built.
    extrude.attachExtrudeFunction(line(Vector3<float>(0.0f, 1.0f, 0.0f), Vector3<float>(1.0f, 0.0f, 0.0f)), 0.0f,
                                  0.2f);
    EXPECT_EQ(nullptr, extrude.create(true, true, false));
    EXPECT_EQ(nullptr, extrude.getMesh().get());
    EXPECT_FALSE(extrude.isDynamic());
    // With no mesh, mapping leaves the state unmapped. The update and the unmap are ignored with a
    // logged assertion and cause no GL error.
    extrude.mapVBO();
    EXPECT_FALSE(extrude.isMapped());
    extrude.update(0.1f);
    extrude.unmapVBO();
    EXPECT_TRUE(logContains("m_mesh != 0"));
    EXPECT_EQ(0, testsupport::drainGLErrors());
}
