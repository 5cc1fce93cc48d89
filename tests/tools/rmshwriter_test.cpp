/*
 * Tests for rmshwriter, which turns a MeshSource's separate per-attribute float arrays, indices
 * and bins into an rmsh::MeshData, then serializes it or writes it to disk. buildMeshData
 * interleaves the attributes per vertex in file order rather than declaration order, picks the
 * index width from the vertex count, and fails with a message on inconsistent sources.
 * makeIndexBin derives a bin's vertex range from the indices it covers. serialize yields the raw
 * bytes, and writeFile compresses them with gzip when the path contains "rmzh".
 */
#include "rmshwriter.h"

#include "testsupport.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{
// Copies the four bytes rather than casting the pointer, since vertex offsets need not be
// float-aligned; reads them in native byte order.
float floatAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    float f;
    std::memcpy(&f, bytes.data() + offset, sizeof f);
    return f;
}
}

TEST(RmshWriter, InterleavesAttributesInFileOrder)
{
    rmshwriter::MeshSource source;
    source.colors = {1, 2, 3, 4, 5, 6, 7, 8};
    source.positions = {1, 2, 3, 4, 5, 6};
    source.texcoords = {0.25f, 0.5f, 0.75f, 1};
    rmsh::MeshData mesh;
    ASSERT_TRUE(rmshwriter::buildMeshData(source, mesh));
    // The colours are assigned first in the source, yet the mesh stores them after positions and
    // texcoords.
    EXPECT_EQ(unsigned(rmsh::AF_POSITION | rmsh::AF_TEXCOORD | rmsh::AF_COLOR), mesh.attributes);
    EXPECT_EQ(2u, mesh.vertexCount);
    // Eight colour bytes, six position floats and four texcoord floats all give two vertices, so
    // each vertex is 12 + 8 + 4 = 24 bytes.
    ASSERT_EQ(2u * 24u, mesh.vertices.size());
    // Second vertex: position at 24, texcoord at 36, colour at 44.
    EXPECT_EQ(4.0f, floatAt(mesh.vertices, 24));
    // Offset 32 is the second vertex's third position float, position element 6 of the source.
    EXPECT_EQ(6.0f, floatAt(mesh.vertices, 32));
    EXPECT_EQ(0.75f, floatAt(mesh.vertices, 36));
    EXPECT_EQ(1.0f, floatAt(mesh.vertices, 40));
    // The four colour bytes 5..8 are copied as bytes, not converted to floats.
    EXPECT_EQ(5, mesh.vertices[44]);
    EXPECT_EQ(8, mesh.vertices[47]);
}

TEST(RmshWriter, IndexSizeFollowsTheVertexCount)
{
    // 65536 vertices still fit a 16-bit index (the largest is 65535); 65537 needs index 65536 and
    // so four bytes.
    for (size_t vertices : {size_t(3), size_t(65536), size_t(65537)})
    {
        rmshwriter::MeshSource source;
        source.positions.assign(vertices * 3, 0.0f);
        source.indices = {0, 1, static_cast<uint32_t>(vertices - 1)};
        rmsh::MeshData mesh;
        ASSERT_TRUE(rmshwriter::buildMeshData(source, mesh));
        EXPECT_EQ(vertices <= 65536 ? 2 : 4, mesh.indexSize) << vertices;
        // Reading the largest index back proves it was stored at the chosen width without
        // truncation.
        EXPECT_EQ(static_cast<uint32_t>(vertices - 1), mesh.getIndex(2));
    }
}

TEST(RmshWriter, BinRangeIsComputedFromItsIndices)
{
    std::vector<uint32_t> indices = {9, 4, 7, 5, 2, 8};
    // Covers indices[1..3] = 4, 7, 5, so the minimum vertex is 4, the maximum is 7 and lastIndex
    // is 1 + 3 - 1 = 3; the primitive type is passed through unchanged.
    IndexBin bin = rmshwriter::makeIndexBin(indices, 1, 3, 4);
    EXPECT_EQ(1, bin.firstIndex);
    EXPECT_EQ(3, bin.lastIndex);
    EXPECT_EQ(3, bin.indexCount);
    EXPECT_EQ(4, bin.minVertex);
    EXPECT_EQ(7, bin.maxVertex);
    EXPECT_EQ(4, bin.primitiveType);
}

TEST(RmshWriter, RefusesInconsistentSources)
{
    struct Case
    {
        const char* what;
        rmshwriter::MeshSource source;
    };
    // In order: no attribute at all, two positions against one normal, two floats short of a
    // position, index 1 with a single vertex, and a bin of two indices over one.
    std::vector<Case> cases(5);
    cases[0].what = "no attribute";
    cases[1].what = "counts differ";
    cases[1].source.positions = {0, 0, 0, 1, 1, 1};
    cases[1].source.normals = {0, 0, 1};
    cases[2].what = "partial vertex";
    cases[2].source.positions = {0, 0};
    cases[3].what = "index past vertices";
    cases[3].source.positions = {0, 0, 0};
    cases[3].source.indices = {1};
    cases[4].what = "bin past indices";
    cases[4].source.positions = {0, 0, 0};
    cases[4].source.indices = {0};
    cases[4].source.bins = {rmshwriter::makeIndexBin(cases[4].source.indices, 0, 2, 4)};
    for (const Case& c : cases)
    {
        rmsh::MeshData mesh;
        std::string error;
        EXPECT_FALSE(rmshwriter::buildMeshData(c.source, mesh, &error)) << c.what;
        // A refusal must also fill the optional error string.
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(RmshWriter, FileHeaderBytes)
{
    rmshwriter::MeshSource source;
    source.positions = {0, 0, 0};
    source.indices = {0};
    rmsh::MeshData mesh;
    ASSERT_TRUE(rmshwriter::buildMeshData(source, mesh));
    std::string bytes = rmshwriter::serialize(mesh);
    // 8 + 16 + 12 vertex bytes + 12 + 2 index bytes + 12, no bins.
    ASSERT_EQ(62u, bytes.size());
    // Offsets follow from the sizes: the index chunk starts at 8 + 16 + 12 = 36 and the bin chunk
    // at 36 + 14 = 50.
    EXPECT_EQ(std::string("RMSH\x01\x01\0\0VTXA\x01\x01\0\0\x01\0\0\0\x01\0\0\0", 24), bytes.substr(0, 24));
    EXPECT_EQ(std::string("IDX \x01\x01\x02\0\x01\0\0\0\0\0", 14), bytes.substr(36, 14));
    EXPECT_EQ(std::string("IBIN\x01\x01\0\0\0\0\0\0", 12), bytes.substr(50, 12));
}

TEST(RmshWriter, GzipWhenTheNameContainsRmzh)
{
    std::string dir = testsupport::makeTempDir("rmshwriter");
    rmshwriter::MeshSource source;
    source.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    source.indices = {0, 1, 2};
    source.bins = {rmshwriter::makeIndexBin(source.indices, 0, 3, 4)};
    rmsh::MeshData mesh;
    ASSERT_TRUE(rmshwriter::buildMeshData(source, mesh));
    std::string expected = rmshwriter::serialize(mesh);

    ASSERT_TRUE(rmshwriter::writeFile(dir + "/plain.rmsh", mesh));
    EXPECT_EQ(expected, testsupport::readFile(dir + "/plain.rmsh"));

    // The second name shows that "rmzh" anywhere in the path selects gzip, not only as the
    // extension.
    for (const char* name : {"/packed.rmzh", "/packed.rmzh.old"})
    {
        ASSERT_TRUE(rmshwriter::writeFile(dir + name, mesh));
        std::string raw = testsupport::readFile(dir + name);
        ASSERT_GE(raw.size(), 2u);
        // 0x1f 0x8b is the gzip magic number; the decompressed content must equal serialize's
        // output.
        EXPECT_EQ('\x1f', raw[0]);
        EXPECT_EQ('\x8b', raw[1]);
        EXPECT_EQ(expected, testsupport::readGzipFile(dir + name));
    }
    // Failing to open the file is reported as false rather than thrown.
    EXPECT_FALSE(rmshwriter::writeFile(dir + "/no/such/dir/x.rmsh", mesh));
}
