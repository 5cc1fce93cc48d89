/*
 * Tests the rmsh mesh reader on byte strings that the test writer produces from one small quad
 * mesh. The helpers build the mesh and compute where each chunk header and body sits once it is
 * serialized. They can then patch little-endian integers at those offsets, so each test spoils one
 * field and reads the result back through an in-memory stream. The checks cover the read stage
 * that is returned, the line that is logged, and which parts of the mesh are kept after a failed
 * read.
 */
#include "io/rmshformat.h"

#include "logcapture.h"
#include "rmshwriter.h"
#include "testsupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sstream>

namespace
{
// Two triangles of a quad in bin 0, one line in bin 1.
rmshwriter::MeshSource quadSource()
{
    rmshwriter::MeshSource source;
    source.positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    source.texcoords = {0, 0, 1, 0, 1, 1, 0, 1};
    source.colors = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 9};
    source.indices = {0, 1, 2, 0, 2, 3, 1, 3};
    source.bins = {rmshwriter::makeIndexBin(source.indices, 0, 6, 4),
                   rmshwriter::makeIndexBin(source.indices, 6, 2, 1)};
    return source;
}

rmsh::MeshData quadMesh()
{
    rmsh::MeshData mesh;
    // EXPECT rather than ASSERT, because gtest's fatal assertions only compile in functions
    // returning void. A failed build is recorded against the calling test, and the partly filled
    // mesh is still returned.
    EXPECT_TRUE(rmshwriter::buildMeshData(quadSource(), mesh));
    return mesh;
}

// Byte offsets of the chunks in the file of a mesh.
struct Layout
{
    // Start offsets within the serialized bytes. end is one past the last bin byte, so resizing
    // the string to end - 1 cuts into the final bin.
    size_t vertexHeader, vertexData, indexHeader, indexData, binHeader, binData, end;
};

Layout layoutOf(const rmsh::MeshData& mesh)
{
    // Header sizes are fixed, while body sizes come from the mesh's own byte buffers, so the
    // offsets follow any change to the quad. For example, field 5 of bin 1 lies at binData + 24 +
    // 20.
    Layout l;
    l.vertexHeader = 8;
    l.vertexData = l.vertexHeader + 16;
    l.indexHeader = l.vertexData + mesh.vertices.size();
    l.indexData = l.indexHeader + 12;
    l.binHeader = l.indexData + mesh.indices.size();
    l.binData = l.binHeader + 12;
    l.end = l.binData + mesh.bins.size() * 24;
    return l;
}

void putU32(std::string& bytes, size_t at, uint32_t v)
{
    // Writes the least significant byte first. The caller must keep at + 4 within the string,
    // since operator[] does no bounds check.
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

void putU16(std::string& bytes, size_t at, uint16_t v)
{
    // Same byte order for the 16-bit fields, such as versions and index size.
    bytes[at] = static_cast<char>(v & 0xff);
    bytes[at + 1] = static_cast<char>(v >> 8);
}

rmsh::ReadStage readBytes(const std::string& bytes, rmsh::MeshData& mesh)
{
    // istringstream keeps its own copy of the bytes, so the caller's string stays as it was
    // whatever the reader consumes.
    std::istringstream stream(bytes);
    return rmsh::readMeshData(stream, mesh);
}
}

TEST(RmshFormat, VertexSizesFollowTheFlags)
{
    // Position plus texture coordinate gives 12 + 8 = 20 bytes. 0x1f sets the five low flag bits
    // and gives 52.
    EXPECT_EQ(20, rmsh::getVertexSize(rmsh::AF_POSITION | rmsh::AF_TEXCOORD));
    EXPECT_EQ(52, rmsh::getVertexSize(0x1f));
    // Unknown bits take no bytes.
    EXPECT_EQ(12, rmsh::getVertexSize(rmsh::AF_POSITION | 0x100));
    EXPECT_EQ(0, rmsh::getVertexSize(0x20));
}

TEST(RmshFormat, WrittenMeshReadsBackIdentical)
{
    testsupport::LogCapture log("rmsh_roundtrip");
    rmsh::MeshData written = quadMesh();
    rmsh::MeshData read;
    ASSERT_EQ(rmsh::RS_COMPLETE, readBytes(rmshwriter::serialize(written), read));
    EXPECT_EQ(written.attributes, read.attributes);
    EXPECT_EQ(written.vertexCount, read.vertexCount);
    EXPECT_EQ(written.vertices, read.vertices);
    EXPECT_EQ(written.indexSize, read.indexSize);
    EXPECT_EQ(written.indexCount, read.indexCount);
    EXPECT_EQ(written.indices, read.indices);
    ASSERT_EQ(written.bins.size(), read.bins.size());
    EXPECT_EQ(0, std::memcmp(written.bins.data(), read.bins.data(), written.bins.size() * sizeof(IndexBin)));
    // Index 7 is the second end of the line, vertex 3.
    EXPECT_EQ(3u, read.getIndex(7));
    // A complete read logs nothing at all.
    EXPECT_TRUE(log.lines().empty());
}

TEST(RmshFormat, WrongIndexBinTagReportsThePositionAfterItsHeader)
{
    testsupport::LogCapture log("rmsh_binpos");
    rmsh::MeshData mesh = quadMesh();
    std::string bytes = rmshwriter::serialize(mesh);
    Layout l = layoutOf(mesh);
    // Only the first byte of the tag is spoiled; version and count stay valid, so only the tag
    // check can fail.
    bytes[l.binHeader] = 'X';
    rmsh::MeshData read;
    EXPECT_EQ(rmsh::RS_INDICES, readBytes(bytes, read));
    // The position reported is binData, 12 bytes past the tag, so the reader takes in the whole
    // bin header before it checks the tag.
    EXPECT_TRUE(log.hasLine("Invalid index-bin header at pos " + std::to_string(l.binData)));
    // What came before the bad chunk is kept.
    EXPECT_EQ(mesh.vertices, read.vertices);
    EXPECT_EQ(mesh.indices, read.indices);
    EXPECT_TRUE(read.bins.empty());
}

namespace
{
// Each case spoils one or two fields of the serialized quad. It states the stage the reader must
// return and how its log line must begin.
struct BadFileCase
{
    const char* name;
    // Spoils the bytes of the quad mesh.
    void (*spoil)(std::string& bytes, const Layout& l);
    rmsh::ReadStage stage;
    const char* message; // the start of the expected log line
};

// gtest looks this overload up to print a parameter, so failure output shows the case name instead
// of raw bytes.
void PrintTo(const BadFileCase& c, std::ostream* os)
{
    *os << c.name;
}

class RmshBadFile : public ::testing::TestWithParam<BadFileCase>
{
};

// Fields are 4-byte slots in the 24-byte bin record. A negative value is stored as its two's
// complement bit pattern, so -1 becomes 0xffffffff.
void setBin(std::string& bytes, const Layout& l, int bin, int field, int32_t value)
{
    putU32(bytes, l.binData + bin * 24 + field * 4, static_cast<uint32_t>(value));
}

// The expected stage follows the spoiled chunk: mesh and vertex faults give RS_NOTHING, index
// faults give RS_VERTICES and bin faults give RS_INDICES. Huge counts are reported as truncated
// data, because the stream holds far fewer bytes than they announce. index_past_vertices sets the
// second 16-bit index to 4, one past the last of the four vertices. Going by their names, the bin
// cases use field 0 as the first index, 2 as the count, 3 and 4 as the minimum and maximum vertex,
// and 5 as the primitive.
const BadFileCase BAD_FILES[] = {
    {"empty", [](std::string& b, const Layout&) { b.clear(); }, rmsh::RS_NOTHING, "Truncated mesh header"},
    {"mesh_tag", [](std::string& b, const Layout&) { b[0] = 'X'; }, rmsh::RS_NOTHING, "Invalid mesh header"},
    {"mesh_version", [](std::string& b, const Layout&) { putU16(b, 4, 0x0100); }, rmsh::RS_NOTHING,
     "Invalid mesh header version"},
    {"vertex_tag", [](std::string& b, const Layout& l) { b[l.vertexHeader + 3] = 'B'; }, rmsh::RS_NOTHING,
     "Invalid vertex attrib header"},
    {"vertex_version", [](std::string& b, const Layout& l) { putU16(b, l.vertexHeader + 4, 0x0102); },
     rmsh::RS_NOTHING, "Invalid vertex attrib header version"},
    {"no_known_attribute", [](std::string& b, const Layout& l) { putU32(b, l.vertexHeader + 8, 0x20); },
     rmsh::RS_NOTHING, "Invalid vertex attrib flags 0x20"},
    {"huge_vertex_count", [](std::string& b, const Layout& l) { putU32(b, l.vertexHeader + 12, 0xffffffffu); },
     rmsh::RS_NOTHING, "Truncated mesh vertex data"},
    {"cut_in_vertices", [](std::string& b, const Layout& l) { b.resize(l.vertexData + 10); }, rmsh::RS_NOTHING,
     "Truncated mesh vertex data"},
    {"index_tag", [](std::string& b, const Layout& l) { b[l.indexHeader] = 'i'; }, rmsh::RS_VERTICES,
     "Invalid index header"},
    {"index_version", [](std::string& b, const Layout& l) { putU16(b, l.indexHeader + 4, 0x0001); },
     rmsh::RS_VERTICES, "Invalid index header version"},
    {"index_size_3", [](std::string& b, const Layout& l) { putU16(b, l.indexHeader + 6, 3); }, rmsh::RS_VERTICES,
     "Invalid index size 3"},
    {"huge_index_count", [](std::string& b, const Layout& l) { putU32(b, l.indexHeader + 8, 0x7fffffffu); },
     rmsh::RS_VERTICES, "Truncated mesh index data"},
    {"cut_in_index_header", [](std::string& b, const Layout& l) { b.resize(l.indexHeader + 5); },
     rmsh::RS_VERTICES, "Truncated mesh index header"},
    {"index_past_vertices", [](std::string& b, const Layout& l) { putU16(b, l.indexData + 2, 4); },
     rmsh::RS_VERTICES, "Invalid mesh index 4 at 1 (4 vertices)"},
    {"bin_version", [](std::string& b, const Layout& l) { putU16(b, l.binHeader + 4, 0x0202); }, rmsh::RS_INDICES,
     "Invalid index-bin header version"},
    {"cut_in_bin_header", [](std::string& b, const Layout& l) { b.resize(l.binHeader + 11); }, rmsh::RS_INDICES,
     "Truncated mesh index-bin header"},
    {"huge_bin_count", [](std::string& b, const Layout& l) { putU32(b, l.binHeader + 8, 0xffffffffu); },
     rmsh::RS_INDICES, "Truncated mesh index-bin data"},
    {"cut_in_bins", [](std::string& b, const Layout& l) { b.resize(l.end - 1); }, rmsh::RS_INDICES,
     "Truncated mesh index-bin data"},
    {"primitive_14", [](std::string& b, const Layout& l) { setBin(b, l, 1, 5, 14); }, rmsh::RS_INDICES,
     "Invalid index bin 1"},
    {"primitive_negative", [](std::string& b, const Layout& l) { setBin(b, l, 0, 5, -1); }, rmsh::RS_INDICES,
     "Invalid index bin 0"},
    {"bin_past_indices", [](std::string& b, const Layout& l) { setBin(b, l, 1, 2, 3); }, rmsh::RS_INDICES,
     "Invalid index bin 1"},
    {"bin_negative_first", [](std::string& b, const Layout& l) { setBin(b, l, 0, 0, -6); }, rmsh::RS_INDICES,
     "Invalid index bin 0"},
    {"bin_overflowing_range",
     [](std::string& b, const Layout& l) {
         // First and count are each 0x7ffffff0, so their sum 0xffffffe0 does not fit in int32_t,
         // and the bin must still be rejected.
         setBin(b, l, 0, 0, 0x7ffffff0);
         setBin(b, l, 0, 2, 0x7ffffff0);
     },
     rmsh::RS_INDICES, "Invalid index bin 0"},
    {"bin_max_past_vertices", [](std::string& b, const Layout& l) { setBin(b, l, 0, 4, 4); }, rmsh::RS_INDICES,
     "Invalid index bin 0"},
    {"bin_min_above_max",
     [](std::string& b, const Layout& l) {
         // Bin 1 gets a minimum of 3 above its maximum of 1.
         setBin(b, l, 1, 3, 3);
         setBin(b, l, 1, 4, 1);
     },
     rmsh::RS_INDICES, "Invalid index bin 1"},
    {"bin_index_outside_range", [](std::string& b, const Layout& l) { setBin(b, l, 0, 4, 2); }, rmsh::RS_INDICES,
     "Invalid index bin 0"},
};
}

TEST_P(RmshBadFile, FailsCleanlyWithAMessage)
{
    const BadFileCase& c = GetParam();
    testsupport::LogCapture log(std::string("rmsh_bad_") + c.name);
    rmsh::MeshData mesh = quadMesh();
    std::string bytes = rmshwriter::serialize(mesh);
    c.spoil(bytes, layoutOf(mesh));
    rmsh::MeshData read;
    EXPECT_EQ(c.stage, readBytes(bytes, read));
    // On failure the whole log file is printed, so the wrong message shows next to the expected
    // one.
    EXPECT_TRUE(log.contains(c.message)) << "log:\n" << testsupport::readFile(log.getPath());
    EXPECT_TRUE(read.bins.empty());
    // Relies on the order RS_NOTHING < RS_VERTICES < RS_INDICES. Vertices are kept from
    // RS_VERTICES on, indices from RS_INDICES on, and bins never survive a failed read.
    EXPECT_EQ(c.stage < rmsh::RS_INDICES, read.indices.empty());
    EXPECT_EQ(c.stage < rmsh::RS_VERTICES, read.vertices.empty());
}

// Each test is named after param.name, so the names must stay unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RmshBadFile, ::testing::ValuesIn(BAD_FILES),
                         [](const ::testing::TestParamInfo<BadFileCase>& info) { return info.param.name; });

TEST(RmshFormat, EmptyBinsAndZeroCountsAreValid)
{
    testsupport::LogCapture log("rmsh_empty");
    rmshwriter::MeshSource source;
    source.positions = {0, 0, 0};
    // A bin of zero indices over an empty index list, with one vertex. The round trip must still
    // complete and keep that bin.
    source.bins = {rmshwriter::makeIndexBin(source.indices, 0, 0, 4)};
    rmsh::MeshData mesh;
    ASSERT_TRUE(rmshwriter::buildMeshData(source, mesh));
    rmsh::MeshData read;
    EXPECT_EQ(rmsh::RS_COMPLETE, readBytes(rmshwriter::serialize(mesh), read));
    EXPECT_EQ(1u, read.bins.size());
    EXPECT_EQ(0u, read.indexCount);
}
