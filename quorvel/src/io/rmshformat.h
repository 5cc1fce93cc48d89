#pragma once

#include "rend/indexbin.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

// The binary "RMSH" mesh layout: four chunks in fixed order, little-endian.
//   "RMSH" u16 version u16 reserved
//   "VTXA" u16 version u16 reserved u32 attribute flags u32 vertex count, vertices
//   "IDX " u16 version u16 index size (2|4) u32 index count, indices
//   "IBIN" u16 version u16 reserved u32 bin count, 24-byte IndexBin records
namespace rmsh
{
const uint16_t VERSION = 0x0101;

// Vertex attribute flags; present attributes follow each other in this order.
enum AttributeFlag
{
    AF_POSITION = 0x01, // 3 floats
    AF_NORMAL = 0x02,   // 3 floats
    AF_TANGENT = 0x04,  // 4 floats
    AF_TEXCOORD = 0x08, // 2 floats
    AF_COLOR = 0x10     // 4 unsigned bytes, red green blue alpha
};

const int ATTRIBUTE_FLAG_COUNT = 5;

// Bytes of one vertex for the flags (unknown bits take none).
int getVertexSize(uint32_t flags);

// Everything a file holds, as raw bytes where the file has raw bytes.
struct MeshData
{
    uint32_t attributes = 0;
    uint32_t vertexCount = 0;
    std::vector<uint8_t> vertices; // vertexCount * getVertexSize(attributes) bytes
    uint16_t indexSize = 2;
    uint32_t indexCount = 0;
    std::vector<uint8_t> indices; // indexCount * indexSize bytes
    std::vector<IndexBin> bins;

    // Index i widened to 32 bits.
    uint32_t getIndex(uint32_t i) const;
};

// How far a read got: every chunk before the stage named is complete and valid.
enum ReadStage
{
    RS_NOTHING,  // header or vertex chunk failed
    RS_VERTICES, // vertices read, index chunk failed
    RS_INDICES,  // vertices and indices read, bin chunk failed
    RS_COMPLETE
};

// Reads and checks a whole mesh. Every fault (wrong tag or version, a count
// whose data the stream does not hold, an index size other than 2 or 4, an
// index past the vertices, a bin whose range or primitive type does not fit)
// is logged and ends the read at the stage reached.
// Messages name the byte position in the stream, counted from where the read began.
ReadStage readMeshData(std::istream& stream, MeshData& mesh);
}
