/*
 * Parses and checks the binary RMSH mesh format. readMeshData resets the MeshData and reads the
 * header and vertex chunk, then the index chunk, then the bin chunk. Each stage depends on the one
 * before: indices are checked against the vertex count, and bins against the index and vertex
 * counts. A ChunkReader wraps the stream, counts the bytes it consumes for the log messages, and
 * reads large blocks in pieces. Each chunk reader writes into the MeshData only after its chunk
 * passes every check.
 */
#include "io/rmshformat.h"

#include "core/assert.h"
#include "core/logger.h"
#include "rend/primitivetype.h"

#include <algorithm>
#include <cstring>
#include <istream>

namespace rmsh
{
namespace
{
// Attribute sizes in file order.
const struct
{
    AttributeFlag flag;
    int bytes;
} ATTRIBUTE_SIZES[ATTRIBUTE_FLAG_COUNT] = {
    {AF_POSITION, 12}, {AF_NORMAL, 12}, {AF_TANGENT, 16}, {AF_TEXCOORD, 8}, {AF_COLOR, 4},
};

// Data blocks are read piecewise, so a count that the stream cannot back
// never makes the reader allocate more than the stream really holds.
const size_t READ_CHUNK = 1u << 20;

// Counts the bytes the stream actually delivered, so a truncation message names the position where
// the data ran out.
class ChunkReader
{
public:
    explicit ChunkReader(std::istream& stream) : m_stream(stream), m_position(0) {}

    bool read(void* data, size_t bytes)
    {
        // Uses gcount rather than the stream state, because it gives the bytes actually read,
        // including on a short read.
        m_stream.read(static_cast<char*>(data), static_cast<std::streamsize>(bytes));
        size_t got = static_cast<size_t>(m_stream.gcount());
        m_position += got;
        return got == bytes;
    }

    bool readBlock(std::vector<uint8_t>& block, uint64_t bytes)
    {
        block.clear();
        // A count that claims 4 GiB from a stream holding 10 KiB allocates one 1 MiB piece, fails
        // on it, and drops the block.
        while (block.size() < bytes)
        {
            size_t piece = static_cast<size_t>(std::min<uint64_t>(READ_CHUNK, bytes - block.size()));
            size_t start = block.size();
            block.resize(start + piece);
            if (!read(block.data() + start, piece))
            {
                block.clear();
                // shrink_to_fit asks to release the allocated pieces, which clear alone keeps as
                // capacity.
                block.shrink_to_fit();
                return false;
            }
        }
        return true;
    }

    uint64_t getPosition() const { return m_position; }

private:
    std::istream& m_stream;
    uint64_t m_position;
};

uint16_t readU16(const uint8_t* p)
{
    // Assembles the value little-endian by byte arithmetic, so the result does not depend on the
    // host's byte order.
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t readU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

bool hasTag(const uint8_t* p, const char* tag)
{
    // Compares four bytes with no terminator, so a tag such as "IDX " includes its trailing space.
    return std::memcmp(p, tag, 4) == 0;
}

void logTruncated(const char* what, const ChunkReader& reader)
{
    Logger::getInstance()->logf("Truncated mesh %s at pos %llu", what,
                                static_cast<unsigned long long>(reader.getPosition()));
}

bool readVertices(ChunkReader& reader, MeshData& mesh)
{
    uint8_t header[16];
    // The 16-byte buffer serves both headers: the file header uses its first 8 bytes and the
    // vertex chunk header uses all 16.
    if (!reader.read(header, 8))
    {
        logTruncated("header", reader);
        return false;
    }
    if (!hasTag(header, "RMSH"))
    {
        Logger::getInstance()->log("Invalid mesh header");
        return false;
    }
    if (readU16(header + 4) != VERSION)
    {
        Logger::getInstance()->log("Invalid mesh header version");
        return false;
    }

    if (!reader.read(header, 16))
    {
        logTruncated("vertex attrib header", reader);
        return false;
    }
    if (!hasTag(header, "VTXA"))
    {
        Logger::getInstance()->log("Invalid vertex attrib header");
        return false;
    }
    if (readU16(header + 4) != VERSION)
    {
        Logger::getInstance()->log("Invalid vertex attrib header version");
        return false;
    }
    uint32_t attributes = readU32(header + 8);
    uint32_t vertexCount = readU32(header + 12);
    // Flags with no known bit give size 0 and are refused. getVertexSize ignores unknown bits that
    // sit next to known ones.
    int vertex_size = getVertexSize(attributes);
    if (vertex_size <= 0)
    {
        Logger::getInstance()->logf("Invalid vertex attrib flags 0x%x", attributes);
        return false;
    }
    std::vector<uint8_t> vertices;
    // The product is taken in 64 bits, so 0xFFFFFFFF vertices of 52 bytes cannot wrap to a small
    // size.
    if (!reader.readBlock(vertices, static_cast<uint64_t>(vertexCount) * static_cast<uint64_t>(vertex_size)))
    {
        logTruncated("vertex data", reader);
        return false;
    }
    mesh.attributes = attributes;
    mesh.vertexCount = vertexCount;
    mesh.vertices.swap(vertices);
    return true;
}

bool readIndices(ChunkReader& reader, MeshData& mesh)
{
    uint8_t header[12];
    if (!reader.read(header, 12))
    {
        logTruncated("index header", reader);
        return false;
    }
    if (!hasTag(header, "IDX "))
    {
        Logger::getInstance()->log("Invalid index header");
        return false;
    }
    if (readU16(header + 4) != VERSION)
    {
        Logger::getInstance()->log("Invalid index header version");
        return false;
    }
    uint16_t indexSize = readU16(header + 6);
    uint32_t indexCount = readU32(header + 8);
    if (indexSize != 2 && indexSize != 4)
    {
        Logger::getInstance()->logf("Invalid index size %u", static_cast<unsigned>(indexSize));
        return false;
    }
    std::vector<uint8_t> indices;
    if (!reader.readBlock(indices, static_cast<uint64_t>(indexCount) * indexSize))
    {
        logTruncated("index data", reader);
        return false;
    }

    // The indices are parsed into a scratch MeshData so getIndex can check them before mesh
    // changes. A bad index leaves mesh with no index data.
    MeshData read;
    read.indexSize = indexSize;
    read.indexCount = indexCount;
    read.indices.swap(indices);
    for (uint32_t i = 0; i < indexCount; ++i)
    {
        uint32_t index = read.getIndex(i);
        // Relies on readVertices having set vertexCount. With 3 vertices, the indices 0 1 3 fail
        // at position 2.
        if (index >= mesh.vertexCount)
        {
            Logger::getInstance()->logf("Invalid mesh index %u at %u (%u vertices)", index, i, mesh.vertexCount);
            return false;
        }
    }
    mesh.indexSize = indexSize;
    mesh.indexCount = indexCount;
    mesh.indices.swap(read.indices);
    return true;
}

bool isValidBin(const IndexBin& bin, const MeshData& mesh)
{
    if (bin.primitiveType < PT_POINTS || bin.primitiveType >= PT_MAX_PRIMITIVE_TYPES)
        return false;
    // The end is summed in 64 bits so two large int32 values cannot overflow. With 9 indices,
    // first 6 count 3 passes and first 7 count 3 fails.
    if (bin.firstIndex < 0 || bin.indexCount < 0 ||
        static_cast<uint64_t>(bin.firstIndex) + static_cast<uint64_t>(bin.indexCount) > mesh.indexCount)
        return false;
    // An empty bin draws nothing, so its vertex range is not checked.
    if (bin.indexCount == 0)
        return true;
    if (bin.minVertex < 0 || bin.minVertex > bin.maxVertex ||
        static_cast<uint64_t>(bin.maxVertex) >= mesh.vertexCount)
        return false;
    // The range is drawn as [minVertex, maxVertex]: every index must lie inside it.
    for (int32_t i = 0; i < bin.indexCount; ++i)
    {
        uint32_t index = mesh.getIndex(static_cast<uint32_t>(bin.firstIndex + i));
        if (index < static_cast<uint32_t>(bin.minVertex) || index > static_cast<uint32_t>(bin.maxVertex))
            return false;
    }
    return true;
}

bool readBins(ChunkReader& reader, MeshData& mesh)
{
    uint8_t header[12];
    if (!reader.read(header, 12))
    {
        logTruncated("index-bin header", reader);
        return false;
    }
    if (!hasTag(header, "IBIN"))
    {
        Logger::getInstance()->logf("Invalid index-bin header at pos %d", static_cast<int>(reader.getPosition()));
        return false;
    }
    if (readU16(header + 4) != VERSION)
    {
        Logger::getInstance()->log("Invalid index-bin header version");
        return false;
    }
    uint32_t binCount = readU32(header + 8);
    std::vector<uint8_t> records;
    if (!reader.readBlock(records, static_cast<uint64_t>(binCount) * sizeof(IndexBin)))
    {
        logTruncated("index-bin data", reader);
        return false;
    }
    std::vector<IndexBin> bins(binCount);
    // On success, records holds exactly binCount * sizeof(IndexBin) bytes, and the raw copy fills
    // bins exactly. binCount 0 skips the copy.
    if (binCount > 0)
        std::memcpy(bins.data(), records.data(), records.size());
    for (uint32_t i = 0; i < binCount; ++i)
    {
        const IndexBin* bin = &bins[i];
        if (!isValidBin(*bin, mesh))
        {
            Logger::getInstance()->logf("Invalid index bin %u: first %d count %d vertices %d..%d primitive %d", i,
                                        bin->firstIndex, bin->indexCount, bin->minVertex, bin->maxVertex,
                                        bin->primitiveType);
            return false;
        }
    }
    // mesh takes the bins only when every record passed, so a bad bin leaves mesh with no bins.
    mesh.bins.swap(bins);
    return true;
}
}

// Sums the sizes of the known flags. All five (0x1F) give 12+12+16+8+4 = 52 bytes.
int getVertexSize(uint32_t flags)
{
    int size = 0;
    for (const auto& attribute : ATTRIBUTE_SIZES)
    {
        if (flags & attribute.flag)
            size += attribute.bytes;
    }
    return size;
}

uint32_t MeshData::getIndex(uint32_t i) const
{
    // Callers keep i below indexCount. Size 2 reads 16-bit values and any other size reads 32-bit
    // values.
    const uint8_t* p = indices.data() + static_cast<size_t>(i) * indexSize;
    return indexSize == 2 ? readU16(p) : readU32(p);
}

ReadStage readMeshData(std::istream& stream, MeshData& mesh)
{
    // Resetting first means a failed read never leaves values from an earlier mesh in the caller's
    // data.
    mesh = MeshData();
    ChunkReader reader(stream);
    if (!readVertices(reader, mesh))
        return RS_NOTHING;
    if (!readIndices(reader, mesh))
        return RS_VERTICES;
    if (!readBins(reader, mesh))
        return RS_INDICES;
    return RS_COMPLETE;
}
}
