/*
 * Tests RAWMeshLoader and SoftwareMesh on mesh files built by the rmshwriter helpers, which encode
 * a mesh, index data and index bins as MeshData. GPU loads are read back through bufferBytes and
 * compared byte for byte with what was written. The bad-file tests flip bytes at offsets taken
 * from the layout: an 8-byte mesh header, a 16-byte vertex header with vertex bytes, a 12-byte
 * index header with index bytes, then a 12-byte bin header with bin records. The rmsh free
 * functions read from a stream set with rmsh::setStream, and callers must call rmsh::clearStream
 * afterwards. Other tests cover triangle extraction from every primitive type, the index width of
 * created meshes, and the collision planes of triangles.
 */
#include "io/rawmeshloader.h"
#include "rend/mesh.h"
#include "rend/primitivetype.h"
#include "rend/softwaremesh.h"

#include "glcontext.h"
#include "rmshwriter.h"
#include "testsupport.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace
{
// A quad of two triangles (bin 0) plus a line (bin 1), with every attribute.
rmshwriter::MeshSource fullSource()
{
    // Four corners of the unit square in z = 0, in counter-clockwise order seen from +z.
    rmshwriter::MeshSource s;
    s.positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    s.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    // Four floats per tangent, two per texture coordinate and four bytes per colour. Stride: 12 +
    // 12 + 16 + 8 + 4 = 52 bytes.
    s.tangents = {1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1};
    s.texcoords = {0, 0, 1, 0, 1, 1, 0, 1};
    s.colors = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160};
    s.indices = {0, 1, 2, 0, 2, 3, 1, 3};
    // Bin 0 holds indices 0..5 as two triangles. Bin 1 holds indices 6..7, one line from corner 1
    // to corner 3.
    s.bins = {rmshwriter::makeIndexBin(s.indices, 0, 6, PT_TRIANGLES), rmshwriter::makeIndexBin(s.indices, 6, 2, PT_LINES)};
    return s;
}

// Uses EXPECT, since the function returns a value and cannot use ASSERT.
rmsh::MeshData build(const rmshwriter::MeshSource& source)
{
    rmsh::MeshData mesh;
    EXPECT_TRUE(rmshwriter::buildMeshData(source, mesh));
    return mesh;
}

// Reads size bytes from offset 0 of the buffer. The buffer is bound only for the read, and an
// index buffer binds into the VAO set up by the fixture.
std::vector<uint8_t> bufferBytes(BufferObject& buffer, size_t size)
{
    std::vector<uint8_t> bytes(size);
    buffer.bind();
    buffer.getBufferSubData(0, size, bytes.data());
    buffer.unbind();
    return bytes;
}

class RawMeshLoaderTest : public testsupport::GLTest
{
protected:
    void SetUp() override
    {
        testsupport::GLTest::SetUp();
        // Element buffers are bound into the current vertex array.
        glGenVertexArrays(1, &m_vao);
        glBindVertexArray(m_vao);
    }
    // Unbinds and deletes the VAO before the base fixture tears down the GL context it was created
    // in.
    void TearDown() override
    {
        glBindVertexArray(0);
        glDeleteVertexArrays(1, &m_vao);
        testsupport::GLTest::TearDown();
    }

    GLuint m_vao = 0;
};
}

TEST_F(RawMeshLoaderTest, WrittenMeshReadsBackIdenticalPlainAndGzipped)
{
    rmsh::MeshData written = build(fullSource());
    // The same MeshData is written under three names, whatever form writeFile chooses for each,
    // and must load back identical from every one.
    for (const char* name : {"/quad.rmsh", "/quad.rmzh", "/quad.rmzh.old"})
    {
        std::string path = tempDir() + name;
        ASSERT_TRUE(rmshwriter::writeFile(path, written));
        Reference<RAWMeshLoader> loader(new RAWMeshLoader());
        Reference<Mesh> mesh = loader->load(path);
        ASSERT_NE(nullptr, mesh.get()) << name;

        VertexBuffer& vertices = *mesh->getVertexBuffer();
        EXPECT_EQ(52, vertices.getStride()) << name;
        ASSERT_EQ(5, vertices.getAttributeCount()) << name;
        const VertexAttribute* attributes = vertices.getAttributes();
        const VertexSemantic semantics[5] = {VS_POSITION, VS_NORMAL, VS_TANGENT, VS_TEXCOORD, VS_COLOR};
        // Offsets follow the attribute sizes: position 0, normal 12, tangent 12 + 12 = 24,
        // texcoord 24 + 16 = 40, colour 40 + 8 = 48.
        const int offsets[5] = {0, 12, 24, 40, 48};
        for (int i = 0; i < 5; ++i)
        {
            EXPECT_EQ(semantics[i], attributes[i].semantic) << name << " " << i;
            EXPECT_EQ(offsets[i], attributes[i].offset) << name << " " << i;
        }
        EXPECT_EQ(written.vertices, bufferBytes(vertices, written.vertices.size())) << name;

        IndexBuffer& indices = *mesh->getIndexBuffer();
        // Four vertices fit 16-bit indices, so the eight indices take 16 bytes.
        EXPECT_EQ(2, indices.getIndexSize()) << name;
        EXPECT_EQ(written.indices, bufferBytes(indices, written.indices.size())) << name;

        ASSERT_EQ(2, mesh->getIndexBinCount()) << name;
        // The IndexBin records are compared as raw bytes, so every field, padding included, has to
        // come back exactly as written.
        EXPECT_EQ(0, std::memcmp(written.bins.data(), mesh->getIndexBins(), 2 * sizeof(IndexBin))) << name;
    }
    // A GL error line in the log would contain " : GL_". Any "Invalid" line would be a format
    // complaint.
    EXPECT_FALSE(logContains(" : GL_"));
    EXPECT_FALSE(logContains("Invalid"));
}

TEST_F(RawMeshLoaderTest, PositionAndTexcoordMakeTwentyByteVertices)
{
    rmshwriter::MeshSource source;
    // Only the position (12 bytes) and texcoord (8 bytes) attributes exist, so the stride is 20
    // and the texcoord starts at 12.
    source.positions = {0, 0, 0, 1, 1, 1, 2, 2, 2};
    source.texcoords = {0, 0, 1, 1, 2, 2};
    source.indices = {0, 1, 2};
    source.bins = {rmshwriter::makeIndexBin(source.indices, 0, 3, PT_TRIANGLES)};
    std::stringstream stream(rmshwriter::serialize(build(source)));
    Reference<RAWMeshLoader> loader(new RAWMeshLoader());
    Reference<Mesh> mesh = loader->load(stream);
    ASSERT_NE(nullptr, mesh.get());
    EXPECT_EQ(20, mesh->getVertexBuffer()->getStride());
    ASSERT_EQ(2, mesh->getVertexBuffer()->getAttributeCount());
    EXPECT_EQ(VS_TEXCOORD, mesh->getVertexBuffer()->getAttributes()[1].semantic);
    EXPECT_EQ(12, mesh->getVertexBuffer()->getAttributes()[1].offset);
}

TEST_F(RawMeshLoaderTest, BadFilesGiveNullAndTheirMessage)
{
    rmsh::MeshData mesh = build(fullSource());
    std::string good = rmshwriter::serialize(mesh);
    // The index header begins after the 8-byte mesh header, the 16-byte vertex header and the
    // vertex bytes. The bin header follows the 12-byte index header and the index bytes.
    size_t indexHeader = 8 + 16 + mesh.vertices.size();
    size_t binHeader = indexHeader + 12 + mesh.indices.size();
    struct Case
    {
        const char* name;
        std::string bytes;
        std::string message;
    };
    std::string badIndexTag = good;
    badIndexTag[indexHeader] = 'X';
    std::string badBinTag = good;
    badBinTag[binHeader + 1] = 'X';
    std::string badVersion = good;
    badVersion[4] = 0x00;
    std::string badPrimitive = good;
    // Sets byte 20 of the first bin record, just past the 12-byte bin header, to 14, which the
    // loader rejects as bin 0.
    badPrimitive[binHeader + 12 + 20] = 14;
    const Case cases[] = {
        {"index_tag.rmsh", badIndexTag, "Invalid index header"},
        {"bin_tag.rmsh", badBinTag, "Invalid index-bin header at pos " + std::to_string(binHeader + 12)},
        {"version.rmsh", badVersion, "Invalid mesh header version"},
        {"primitive.rmsh", badPrimitive, "Invalid index bin 0"},
        {"cut.rmsh", good.substr(0, good.size() - 30), "Truncated mesh index-bin data"},
    };
    for (const Case& c : cases)
    {
        // The log is cleared for each case, so every message is checked against only its own load.
        clearLog();
        std::string path = tempDir() + "/" + c.name;
        std::ofstream(path, std::ios::binary) << c.bytes;
        Reference<RAWMeshLoader> loader(new RAWMeshLoader());
        EXPECT_EQ(nullptr, loader->load(path).get()) << c.name;
        EXPECT_TRUE(logContains(c.message)) << c.name << ":\n" << logText();
    }
    // A failed load leaves no buffer behind.
    EXPECT_EQ(0, testsupport::drainGLErrors());
}

TEST_F(RawMeshLoaderTest, CompressedMarkerIsCaseSensitive)
{
    rmsh::MeshData mesh = build(fullSource());
    // Gzip bytes under an upper-case name are read as they are, and are no mesh.
    ASSERT_TRUE(rmshwriter::writeFile(tempDir() + "/packed.rmzh", mesh));
    // The bytes are the same and only the extension differs in case. canLoad and the compressed
    // check both compare case-sensitively, as the checks below show.
    std::filesystem::copy_file(tempDir() + "/packed.rmzh", tempDir() + "/packed.RMZH");
    Reference<RAWMeshLoader> loader(new RAWMeshLoader());
    EXPECT_EQ(nullptr, loader->load(tempDir() + "/packed.RMZH").get());
    EXPECT_TRUE(logContains("Invalid mesh header"));
    // A missing file is no message.
    clearLog();
    // A file that does not exist returns null from both load paths without logging anything.
    EXPECT_EQ(nullptr, loader->load(tempDir() + "/missing.rmsh").get());
    EXPECT_EQ(nullptr, loader->loadSoftwareMesh(tempDir() + "/missing.rmzh").get());
    EXPECT_EQ("", logText());
    EXPECT_EQ(nullptr, loader->load(nullptr, 0).get());
    EXPECT_TRUE(loader->canLoad("a.rmzh"));
    EXPECT_FALSE(loader->canLoad("a.RMSH"));
}

TEST_F(RawMeshLoaderTest, SoftwareMeshWidensIndicesAndReordersAttributes)
{
    rmsh::MeshData written = build(fullSource());
    std::string path = tempDir() + "/soft.rmzh";
    ASSERT_TRUE(rmshwriter::writeFile(path, written));
    Reference<RAWMeshLoader> loader(new RAWMeshLoader());
    Reference<SoftwareMesh> soft = loader->loadSoftwareMesh(path);
    ASSERT_NE(nullptr, soft.get());
    // Bits by semantic: position 1, normal 2, colour 4, tangent 8, texture coordinate 16.
    EXPECT_EQ(0x1fu, soft->getAttributes());
    ASSERT_EQ(4u, soft->getVertices().size());
    // Vertex 2 is corner (1, 1, 0) with texcoord (1, 1) and colour 90, 100, 110, 120.
    const SoftwareMesh::Vertex& v2 = soft->getVertices()[2];
    EXPECT_EQ(1.0f, v2.position.x);
    EXPECT_EQ(1.0f, v2.position.y);
    EXPECT_EQ(1.0f, v2.normal.z);
    EXPECT_EQ(1.0f, v2.texCoord.y);
    EXPECT_EQ(90, v2.color[0]);
    EXPECT_EQ(120, v2.color[3]);
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 1, 3}), soft->getIndices());
    EXPECT_EQ(2, soft->getIndexBinCount());
    // Two whole triangles; the two line indices make no third.
    ASSERT_EQ(2u, soft->getTriangles().size());
    const SoftwareMesh::Triangle& second = soft->getTriangles()[1];
    // The second triangle is indices 0, 2, 3, so its last corner is 3. Its plane is z = 0 with +z
    // normal: c = 1 and d = 0.
    EXPECT_EQ(3u, second.vertices[2]);
    EXPECT_FLOAT_EQ(1.0f, second.plane.c);
    EXPECT_FLOAT_EQ(0.0f, second.plane.d);

    // Back to the GPU: colour comes third, after position and normal.
    Reference<Mesh> mesh = soft->createMesh();
    VertexBuffer& vertices = *mesh->getVertexBuffer();
    EXPECT_EQ(52, vertices.getStride());
    EXPECT_EQ(VS_COLOR, vertices.getAttributes()[2].semantic);
    // The order on the GPU is position 12, normal 12, colour 4 at offset 24, then tangent 16 at 28
    // and texcoord at 44. The stride stays 52.
    EXPECT_EQ(24, vertices.getAttributes()[2].offset);
    std::vector<uint8_t> bytes = bufferBytes(vertices, 4 * 52);
    EXPECT_EQ(90, bytes[2 * 52 + 24]);
    float texY = 0;
    // Byte 2 * 52 + 48 is the texcoord's y float for vertex 2, read with memcpy since it is
    // unaligned.
    std::memcpy(&texY, &bytes[2 * 52 + 44 + 4], 4);
    EXPECT_EQ(1.0f, texY);
    EXPECT_EQ(2, mesh->getIndexBuffer()->getIndexSize());
    std::vector<uint8_t> indices = bufferBytes(*mesh->getIndexBuffer(), 16);
    EXPECT_EQ(written.indices, indices);
    ASSERT_EQ(2, mesh->getIndexBinCount());
    // The bins are copied into the new mesh rather than shared, so the pointers differ while the
    // contents match.
    EXPECT_NE(soft->getIndexBins(), mesh->getIndexBins());
    EXPECT_EQ(0, std::memcmp(soft->getIndexBins(), mesh->getIndexBins(), 2 * sizeof(IndexBin)));
    EXPECT_FALSE(logContains(" : GL_"));
}

TEST_F(RawMeshLoaderTest, SoftwareMeshTrianglesComeFromTriangleBinsOfEveryKind)
{
    // Valid meshes whose line and point bins leave the index count off a
    // multiple of three, or put triangles after other primitives; strips and
    // fans give their triangles, every one turned the same way as the quad.
    struct Case
    {
        const char* name;
        std::vector<uint32_t> indices;
        std::vector<std::pair<int, int>> bins; // first index, index count
        std::vector<int> types;
        std::vector<uint32_t> triangleCorners;
    };
    // Strip triangle i uses corners i, i + 1, i + 2, with the first two swapped when i is odd. So
    // {0, 1, 3, 2} gives (0, 1, 3) and then (3, 1, 2), both turned like the quad. Triangles that
    // repeat an index are dropped, which removes the stitched strip's three joining triangles. A
    // fan pairs corner 0 with each following edge, and bins shorter than three indices yield
    // nothing.
    const Case cases[] = {
        {"line_first", {1, 3, 0, 1, 2, 0, 2, 3}, {{0, 2}, {2, 6}}, {PT_LINES, PT_TRIANGLES}, {0, 1, 2, 0, 2, 3}},
        {"point_last", {0, 1, 2, 0, 2, 3, 1}, {{0, 6}, {6, 1}}, {PT_TRIANGLES, PT_POINTS}, {0, 1, 2, 0, 2, 3}},
        {"lines_between", {0, 1, 2, 1, 3, 2, 3, 0, 2, 3, 0},
         {{0, 3}, {3, 2}, {5, 3}, {8, 3}},
         {PT_TRIANGLES, PT_LINES, PT_LINE_STRIP, PT_TRIANGLES},
         {0, 1, 2, 2, 3, 0}},
        {"lines_only", {0, 1, 1, 2, 2, 3, 3, 0}, {{0, 8}}, {PT_LINES}, {}},
        {"strip", {0, 1, 3, 2}, {{0, 4}}, {PT_TRIANGLE_STRIP}, {0, 1, 3, 3, 1, 2}},
        {"stitched_strip", {0, 1, 2, 2, 0, 2, 3}, {{0, 7}}, {PT_TRIANGLE_STRIP}, {0, 1, 2, 0, 2, 3}},
        {"fan", {0, 1, 2, 3}, {{0, 4}}, {PT_TRIANGLE_FAN}, {0, 1, 2, 0, 2, 3}},
        {"every_kind", {0, 1, 0, 1, 3, 2, 3, 0, 1, 2, 3, 2, 3, 0},
         {{0, 2}, {2, 4}, {6, 1}, {7, 4}, {11, 3}},
         {PT_LINES, PT_TRIANGLE_STRIP, PT_POINTS, PT_TRIANGLE_FAN, PT_TRIANGLES},
         {0, 1, 3, 3, 1, 2, 0, 1, 2, 0, 2, 3, 2, 3, 0}},
        {"strip_and_fan_too_short", {0, 1, 2, 3}, {{0, 2}, {2, 2}}, {PT_TRIANGLE_STRIP, PT_TRIANGLE_FAN}, {}},
    };
    for (const Case& c : cases)
    {
        rmshwriter::MeshSource source;
        source.positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
        source.indices = c.indices;
        for (size_t b = 0; b < c.bins.size(); ++b)
            source.bins.push_back(rmshwriter::makeIndexBin(source.indices, c.bins[b].first, c.bins[b].second, c.types[b]));
        // The bytes are read through the shared rmsh stream and not a file. The stream is cleared
        // right after loadSW so that later calls do not read a finished stream.
        std::istringstream stream(rmshwriter::serialize(build(source)));
        rmsh::setStream(&stream);
        Reference<SoftwareMesh> soft = rmsh::loadSW();
        rmsh::clearStream();
        ASSERT_NE(nullptr, soft.get()) << c.name;
        EXPECT_EQ(c.indices, soft->getIndices()) << c.name;
        EXPECT_EQ(static_cast<int>(c.bins.size()), soft->getIndexBinCount()) << c.name;
        std::vector<uint32_t> corners;
        for (const SoftwareMesh::Triangle& triangle : soft->getTriangles())
        {
            corners.insert(corners.end(), triangle.vertices, triangle.vertices + 3);
            // Every triangle's plane must face +z, which proves the winding was kept or repaired.
            EXPECT_FLOAT_EQ(1.0f, triangle.plane.c) << c.name;
        }
        EXPECT_EQ(c.triangleCorners, corners) << c.name;
    }
    // No assertion fires on any of these valid meshes.
    EXPECT_FALSE(logContains("rawmeshloader.cpp")) << logText();
    EXPECT_FALSE(logContains("Invalid")) << logText();
}

TEST_F(RawMeshLoaderTest, SoftwareMeshKeepsWhatCameBeforeAFault)
{
    rmsh::MeshData mesh = build(fullSource());
    std::string bytes = rmshwriter::serialize(mesh);
    size_t binHeader = 8 + 16 + mesh.vertices.size() + 12 + mesh.indices.size();
    // Breaks the first byte of the bin-header tag. Everything before it has already been read and
    // is kept.
    bytes[binHeader] = 'x';
    std::istringstream stream(bytes);
    rmsh::setStream(&stream);
    Reference<SoftwareMesh> soft = rmsh::loadSW();
    rmsh::clearStream();
    ASSERT_NE(nullptr, soft.get());
    EXPECT_EQ(4u, soft->getVertices().size());
    EXPECT_EQ(8u, soft->getIndices().size());
    EXPECT_EQ(0, soft->getIndexBinCount());
    // The bins were never read, so there are no bins and no triangles, though all vertices and
    // indices remain.
    EXPECT_TRUE(soft->getTriangles().empty());

    // Without a stream nothing is read.
    EXPECT_EQ(nullptr, rmsh::load().get());
    EXPECT_TRUE(logContains("No mesh stream to read from"));
}

TEST_F(RawMeshLoaderTest, IndexSizeOfCreatedMeshesFollowsTheVertexCount)
{
    // 65535 vertices is the largest count using 2-byte indices. One vertex more switches the index
    // size to 4 bytes.
    for (size_t count : {size_t(65535), size_t(65536)})
    {
        Reference<SoftwareMesh> soft(new SoftwareMesh());
        soft->setAttributes(1u << VS_POSITION);
        soft->getVertices().resize(count);
        soft->getIndices() = {0, 1, static_cast<uint32_t>(count - 1)};
        Reference<Mesh> mesh = soft->createMesh();
        EXPECT_EQ(count < 65536 ? 2 : 4, mesh->getIndexBuffer()->getIndexSize()) << count;
        EXPECT_EQ(12, mesh->getVertexBuffer()->getStride());
        // Three indices at the chosen size: 6 bytes, or 12 bytes for the larger count. The last
        // one must read back as count - 1.
        size_t bytes = 3 * static_cast<size_t>(mesh->getIndexBuffer()->getIndexSize());
        std::vector<uint8_t> indices = bufferBytes(*mesh->getIndexBuffer(), bytes);
        uint32_t last = 0;
        std::memcpy(&last, &indices[bytes - mesh->getIndexBuffer()->getIndexSize()],
                    mesh->getIndexBuffer()->getIndexSize());
        EXPECT_EQ(count - 1, last);
    }
    EXPECT_FALSE(logContains(" : GL_"));
}

// Builds one triangle by hand, from (0,0,0), (2,0,0) and (0,2,0). memset zeroes its fields before
// calculateCollisionInfo fills in the edges and the planes. Each edge plane is scaled so that the
// corner opposite its edge lies at distance 1.
TEST(SoftwareMeshCollision, EdgePlanesAreScaledByTheOppositeCorner)
{
    Reference<SoftwareMesh> soft(new SoftwareMesh());
    soft->getVertices().resize(3);
    soft->getVertices()[0].position = Vector3<float>(0, 0, 0);
    soft->getVertices()[1].position = Vector3<float>(2, 0, 0);
    soft->getVertices()[2].position = Vector3<float>(0, 2, 0);
    SoftwareMesh::Triangle triangle;
    std::memset(&triangle, 0, sizeof triangle);
    triangle.vertices[0] = 0;
    triangle.vertices[1] = 1;
    triangle.vertices[2] = 2;
    soft->getTriangles().push_back(triangle);
    soft->calculateCollisionInfo();
    const SoftwareMesh::Triangle& t = soft->getTriangles()[0];
    // edges[0] is p1 - p0 = (2, 0, 0), and edges[1] is p2 - p0 = (0, 2, 0).
    EXPECT_FLOAT_EQ(2.0f, t.edges[0].x);
    EXPECT_FLOAT_EQ(2.0f, t.edges[1].y);
    EXPECT_FLOAT_EQ(1.0f, t.plane.c);
    // First edge plane: normal n x e1 = (0, 1, 0), offset +s.p0, divided by its distance of p2.
    EXPECT_FLOAT_EQ(0.5f, t.edgePlanes[0].b);
    EXPECT_FLOAT_EQ(0.0f, t.edgePlanes[0].d);
    EXPECT_FLOAT_EQ(1.0f, distance(t.edgePlanes[0], soft->getVertices()[2].position));
    // Second: normal n x e2 = (-1, 0, 0), offset +t.p1 = -2, divided by its distance of p0 (-2).
    EXPECT_FLOAT_EQ(0.5f, t.edgePlanes[1].a);
    EXPECT_FLOAT_EQ(1.0f, t.edgePlanes[1].d);
    EXPECT_FLOAT_EQ(1.0f, distance(t.edgePlanes[1], soft->getVertices()[0].position));
}
