/*
 * Turns separate attribute arrays into the interleaved RMSH mesh layout and writes it out.
 * buildMeshData checks a MeshSource and fills an rmsh::MeshData. serialize emits the RMSH header
 * and the VTXA, IDX and IBIN chunks through the little-endian helpers below. write and writeFile
 * send those bytes on to a stream or a file.
 */
#include "rmshwriter.h"

#include "filewriter.h"

#include <algorithm>
#include <cstring>
#include <ostream>

namespace rmshwriter
{
namespace
{
void putU16(std::string& out, uint16_t v)
{
    // Low byte first, so the output is little-endian whatever the host's byte order.
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
}

void putU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

void putBytes(std::string& out, const void* data, size_t bytes)
{
    out.append(static_cast<const char*>(data), bytes);
}

// Stores the message only when the caller passed somewhere to keep it, and always yields false so
// checks can return it.
bool fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}
}

IndexBin makeIndexBin(const std::vector<uint32_t>& indices, int first, int count, int primitiveType)
{
    IndexBin bin;
    bin.firstIndex = first;
    // A bin of 3 indices from 6 runs 6 to 8. A count of 0, or a range outside the indices, keeps
    // the vertex range at 0 to 0.
    bin.lastIndex = first + count - 1;
    bin.indexCount = count;
    bin.minVertex = 0;
    bin.maxVertex = 0;
    bin.primitiveType = primitiveType;
    if (count > 0 && first >= 0 && static_cast<size_t>(first) + static_cast<size_t>(count) <= indices.size())
    {
        auto range = std::minmax_element(indices.begin() + first, indices.begin() + first + count);
        bin.minVertex = static_cast<int32_t>(*range.first);
        bin.maxVertex = static_cast<int32_t>(*range.second);
    }
    return bin;
}

bool buildMeshData(const MeshSource& source, rmsh::MeshData& mesh, std::string* error)
{
    // The streams are listed in the order their attributes are interleaved in each vertex. Colour
    // lengths are already in bytes; the others are float counts times sizeof(float).
    struct Stream
    {
        rmsh::AttributeFlag flag;
        const uint8_t* data;
        size_t elementBytes;
        size_t totalBytes;
    } streams[rmsh::ATTRIBUTE_FLAG_COUNT] = {
        {rmsh::AF_POSITION, reinterpret_cast<const uint8_t*>(source.positions.data()), 12,
         source.positions.size() * sizeof(float)},
        {rmsh::AF_NORMAL, reinterpret_cast<const uint8_t*>(source.normals.data()), 12,
         source.normals.size() * sizeof(float)},
        {rmsh::AF_TANGENT, reinterpret_cast<const uint8_t*>(source.tangents.data()), 16,
         source.tangents.size() * sizeof(float)},
        {rmsh::AF_TEXCOORD, reinterpret_cast<const uint8_t*>(source.texcoords.data()), 8,
         source.texcoords.size() * sizeof(float)},
        {rmsh::AF_COLOR, source.colors.data(), 4, source.colors.size()},
    };

    uint32_t flags = 0;
    size_t vertexCount = 0;
    bool haveCount = false;
    for (const Stream& s : streams)
    {
        if (s.totalBytes == 0)
            continue;
        if (s.totalBytes % s.elementBytes != 0)
            return fail(error, "attribute array length is not a whole number of vertices");
        // 9 position floats make 36 bytes, 3 vertices; 6 normal floats would make 2, so the build
        // fails.
        size_t count = s.totalBytes / s.elementBytes;
        if (haveCount && count != vertexCount)
            return fail(error, "attribute arrays disagree on the vertex count");
        vertexCount = count;
        haveCount = true;
        flags |= s.flag;
    }
    if (flags == 0)
        return fail(error, "a mesh needs at least one vertex attribute");
    if (vertexCount > 0xffffffffu)
        return fail(error, "too many vertices");

    rmsh::MeshData out;
    out.attributes = flags;
    out.vertexCount = static_cast<uint32_t>(vertexCount);
    size_t vertexSize = static_cast<size_t>(rmsh::getVertexSize(flags));
    out.vertices.resize(vertexCount * vertexSize);
    // With positions, normals and texcoords, each vertex takes 12 + 12 + 8 = 32 bytes, copied in
    // stream order.
    for (size_t v = 0; v < vertexCount; ++v)
    {
        uint8_t* dst = out.vertices.data() + v * vertexSize;
        for (const Stream& s : streams)
        {
            if (!(flags & s.flag))
                continue;
            std::memcpy(dst, s.data + v * s.elementBytes, s.elementBytes);
            dst += s.elementBytes;
        }
    }

    // All indices are checked before any is stored, and mesh is only assigned at the end, so a
    // failure leaves it untouched.
    for (uint32_t index : source.indices)
    {
        if (index >= vertexCount)
            return fail(error, "an index refers past the last vertex");
    }
    // 65536 vertices are numbered 0 to 65535 and fit 16 bits; 65537 need 4-byte indices, stored
    // low byte first.
    out.indexSize = vertexCount <= 0x10000 ? 2 : 4;
    out.indexCount = static_cast<uint32_t>(source.indices.size());
    out.indices.resize(source.indices.size() * out.indexSize);
    for (size_t i = 0; i < source.indices.size(); ++i)
    {
        uint32_t index = source.indices[i];
        for (int b = 0; b < out.indexSize; ++b)
            out.indices[i * out.indexSize + b] = static_cast<uint8_t>((index >> (8 * b)) & 0xff);
    }

    for (const IndexBin& bin : source.bins)
    {
        if (bin.firstIndex < 0 || bin.indexCount < 0 ||
            static_cast<size_t>(bin.firstIndex) + static_cast<size_t>(bin.indexCount) > source.indices.size())
            return fail(error, "an index bin reaches past the indices");
    }
    // Bins are only checked, not recomputed, so their vertex ranges are kept as given.
    out.bins = source.bins;
    mesh = std::move(out);
    return true;
}

std::string serialize(const rmsh::MeshData& mesh)
{
    // Each chunk starts with a four-byte tag, the 16-bit version and a 16-bit field that only IDX
    // fills, with its index size. The header takes 8 bytes, VTXA 16 plus the vertices, IDX 16 plus
    // the indices, and IBIN 12 plus 24 per bin.
    std::string out;
    putBytes(out, "RMSH", 4);
    putU16(out, rmsh::VERSION);
    putU16(out, 0);

    putBytes(out, "VTXA", 4);
    putU16(out, rmsh::VERSION);
    putU16(out, 0);
    putU32(out, mesh.attributes);
    putU32(out, mesh.vertexCount);
    putBytes(out, mesh.vertices.data(), mesh.vertices.size());

    putBytes(out, "IDX ", 4);
    putU16(out, rmsh::VERSION);
    putU16(out, mesh.indexSize);
    putU32(out, mesh.indexCount);
    putBytes(out, mesh.indices.data(), mesh.indices.size());

    putBytes(out, "IBIN", 4);
    putU16(out, rmsh::VERSION);
    putU16(out, 0);
    putU32(out, static_cast<uint32_t>(mesh.bins.size()));
    for (const IndexBin& bin : mesh.bins)
    {
        const int32_t fields[6] = {bin.firstIndex, bin.lastIndex, bin.indexCount,
                                   bin.minVertex,  bin.maxVertex, bin.primitiveType};
        for (int32_t field : fields)
            putU32(out, static_cast<uint32_t>(field));
    }
    return out;
}

bool write(std::ostream& stream, const rmsh::MeshData& mesh)
{
    std::string bytes = serialize(mesh);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // True only while the stream shows no error after the write.
    return static_cast<bool>(stream);
}

bool writeFile(const std::string& path, const rmsh::MeshData& mesh)
{
    std::string bytes = serialize(mesh);
    // ".rmzh" anywhere in the path turns compression on, not only as the suffix.
    return writeBinaryFile(path, bytes.data(), bytes.size(), path.find(".rmzh") != std::string::npos);
}
}
