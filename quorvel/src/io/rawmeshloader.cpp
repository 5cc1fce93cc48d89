/*
 * Turns RMSH mesh data into a GPU mesh or a CPU-side SoftwareMesh. RAWMeshLoader opens the file,
 * gzip or plain, sets the namespace's current stream, calls rmsh::load or rmsh::loadSW, then
 * clears the stream. Both readers parse through readMeshData and lay out vertex bytes by
 * FILE_LAYOUT. load needs a complete read, while loadSW keeps every stage that was read and builds
 * triangles only after a complete read.
 */
#include "io/rawmeshloader.h"

#include "core/assert.h"
#include "core/gzstream.h"
#include "core/logger.h"
#include "core/regularfile.h"
#include "io/rmshformat.h"
#include "rend/primitivetype.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

namespace rmsh
{
namespace
{
// The stream that rmsh::load and rmsh::loadSW read from; it is null outside a
// setStream/clearStream pair.
std::istream* s_stream = nullptr;

struct AttributeLayout
{
    AttributeFlag flag;
    VertexSemantic semantic;
    int components;
};

// Each entry has the same order and bit as the file, so walking the table in order gives each
// attribute's byte offset. The targets array in loadSW relies on this order too.
const AttributeLayout FILE_LAYOUT[ATTRIBUTE_FLAG_COUNT] = {
    {AF_POSITION, VS_POSITION, 3}, {AF_NORMAL, VS_NORMAL, 3},     {AF_TANGENT, VS_TANGENT, 4},
    {AF_TEXCOORD, VS_TEXCOORD, 2}, {AF_COLOR, VS_COLOR, 4},
};

// Returns a new[] copy of the bins for the mesh, or null when the file has none.
IndexBin* copyBins(const MeshData& data)
{
    if (data.bins.empty())
        return nullptr;
    IndexBin* bins = new IndexBin[data.bins.size()];
    std::memcpy(bins, data.bins.data(), data.bins.size() * sizeof(IndexBin));
    return bins;
}

// A run of indices and the primitives they make.
struct TriangleRange
{
    size_t first;
    size_t count;
    int primitiveType;
};

// readBins has already checked that every bin range lies inside the index data, so the returned
// ranges can be read without further bounds tests.
std::vector<TriangleRange> triangleRanges(const MeshData& data)
{
    std::vector<TriangleRange> ranges;
    if (data.bins.empty())
    {
        ranges.push_back({0, data.indexCount, PT_TRIANGLES});
        return ranges;
    }
    for (const IndexBin& bin : data.bins)
    {
        if (bin.primitiveType == PT_TRIANGLES || bin.primitiveType == PT_TRIANGLE_STRIP ||
            bin.primitiveType == PT_TRIANGLE_FAN)
            ranges.push_back({static_cast<size_t>(bin.firstIndex), static_cast<size_t>(bin.indexCount),
                              bin.primitiveType});
    }
    return ranges;
}

// The corners of the range's triangles, three per triangle, each turned as
// drawing it would turn it: every other strip triangle swaps its first two
// corners. The triangles that join strips, with a corner repeated, cover
// nothing and are left out of strips and fans.
void appendTriangleCorners(const TriangleRange& range, const std::vector<uint32_t>& indices,
                           std::vector<uint32_t>& corners)
{
    const uint32_t* in = indices.data() + range.first;
    if (range.primitiveType == PT_TRIANGLES)
    {
        // Indices left over after the last whole triangle make none, as when drawn.
        corners.insert(corners.end(), in, in + range.count / 3 * 3);
        return;
    }
    // With indices 0 1 2 3, a strip gives (0,1,2) and (2,1,3) and a fan gives (0,1,2) and (0,2,3).
    // The strip 0 1 1 2 gives no triangle, because both of its triangles repeat 1.
    for (size_t t = 0; t + 3 <= range.count; ++t)
    {
        const bool fan = range.primitiveType == PT_TRIANGLE_FAN;
        const bool swapped = !fan && t % 2 == 1;
        uint32_t a = fan ? in[0] : in[swapped ? t + 1 : t];
        uint32_t b = in[swapped ? t : t + 1];
        uint32_t c = in[t + 2];
        if (a == b || b == c || a == c)
            continue;
        corners.push_back(a);
        corners.push_back(b);
        corners.push_back(c);
    }
}
bool haveStream()
{
    if (s_stream)
        return true;
    Logger::getInstance()->log("No mesh stream to read from");
    return false;
}
}

void setStream(std::istream* stream)
{
    s_stream = stream;
}

void clearStream()
{
    s_stream = nullptr;
}

// Builds GPU buffers only from an RS_COMPLETE read, so a file that fails any chunk check yields
// null.
Reference<Mesh> load()
{
    if (!haveStream())
        return Reference<Mesh>();
    MeshData data;
    if (readMeshData(*s_stream, data) != RS_COMPLETE)
        return Reference<Mesh>();

    Reference<VertexBuffer> vertexBuffer(new VertexBuffer());
    // Offsets grow in FILE_LAYOUT order. Position with texcoord (flags 0x09) gives offsets 0 and
    // 12 and a stride of 20.
    vertexBuffer->setStride(getVertexSize(data.attributes));
    int offset = 0;
    for (const AttributeLayout& attribute : FILE_LAYOUT)
    {
        if (!(data.attributes & attribute.flag))
            continue;
        vertexBuffer->addAttribute(attribute.semantic, offset, attribute.components);
        offset += getVertexSize(attribute.flag);
    }
    vertexBuffer->create();
    vertexBuffer->bind();
    // The vertex and index blocks are uploaded as the raw bytes read, with their byte counts.
    vertexBuffer->bufferData(data.vertices.size(), data.vertices.data(), BU_STATIC_DRAW);
    vertexBuffer->unbind();

    Reference<IndexBuffer> indexBuffer(new IndexBuffer());
    indexBuffer->setIndexSize(data.indexSize);
    indexBuffer->create();
    indexBuffer->bind();
    indexBuffer->bufferData(data.indices.size(), data.indices.data(), BU_STATIC_DRAW);
    indexBuffer->unbind();

    Reference<Mesh> mesh(new Mesh());
    mesh->setVertexBuffer(vertexBuffer);
    mesh->setIndexBuffer(indexBuffer);
    mesh->setIndexBins(copyBins(data), static_cast<int>(data.bins.size()));
    return mesh;
}

Reference<SoftwareMesh> loadSW()
{
    // The mesh is created before any check, so a failure returns it empty or partly filled instead
    // of null.
    Reference<SoftwareMesh> mesh(new SoftwareMesh());
    if (!haveStream())
        return mesh;
    MeshData data;
    ReadStage stage = readMeshData(*s_stream, data);
    if (stage == RS_NOTHING)
        return mesh;

    unsigned attributes = 0;
    for (const AttributeLayout& attribute : FILE_LAYOUT)
    {
        if (data.attributes & attribute.flag)
            attributes |= 1u << attribute.semantic;
    }
    mesh->setAttributes(attributes);

    const int vertexSize = getVertexSize(data.attributes);
    std::vector<SoftwareMesh::Vertex>& vertices = mesh->getVertices();
    vertices.reserve(data.vertexCount);
    for (uint32_t v = 0; v < data.vertexCount; ++v)
    {
        SoftwareMesh::Vertex vertex;
        // Zeroing first leaves any attribute absent from the file at zero.
        std::memset(&vertex, 0, sizeof vertex);
        const uint8_t* in = data.vertices.data() + static_cast<size_t>(v) * vertexSize;
        // Indexed like FILE_LAYOUT, so the attribute bytes, which are packed in file order, are
        // copied into their fields one after another.
        void* targets[ATTRIBUTE_FLAG_COUNT] = {&vertex.position, &vertex.normal, vertex.tangent, &vertex.texCoord,
                                               vertex.color};
        for (int a = 0; a < ATTRIBUTE_FLAG_COUNT; ++a)
        {
            AttributeFlag flag = FILE_LAYOUT[a].flag;
            if (!(data.attributes & flag))
                continue;
            int bytes = getVertexSize(flag);
            std::memcpy(targets[a], in, bytes);
            in += bytes;
        }
        vertices.push_back(vertex);
    }
    // Each early return keeps the stages already read. After RS_VERTICES the mesh holds vertices
    // only; after RS_INDICES it holds vertices and indices but no bins or triangles.
    if (stage == RS_VERTICES)
        return mesh;

    std::vector<uint32_t>& indices = mesh->getIndices();
    indices.reserve(data.indexCount);
    for (uint32_t i = 0; i < data.indexCount; ++i)
        indices.push_back(data.getIndex(i));
    if (stage == RS_INDICES)
        return mesh;

    mesh->setIndexBins(copyBins(data), static_cast<int>(data.bins.size()));

    // Triangles come from the triangle-list, strip and fan bins; lines and
    // points in other bins make none. A mesh without bins is one triangle list.
    std::vector<uint32_t> corners;
    for (const TriangleRange& range : triangleRanges(data))
        appendTriangleCorners(range, indices, corners);
    std::vector<SoftwareMesh::Triangle>& triangles = mesh->getTriangles();
    triangles.reserve(corners.size() / 3);
    for (size_t t = 0; t + 3 <= corners.size(); t += 3)
    {
        SoftwareMesh::Triangle triangle;
        std::memset(&triangle, 0, sizeof triangle);
        for (size_t corner = 0; corner < 3; ++corner)
            triangle.vertices[corner] = corners[t + corner];
        // readIndices rejected every index at or past vertexCount, so these vertex lookups stay in
        // range.
        triangle.plane.setFromPoints(vertices[triangle.vertices[0]].position,
                                     vertices[triangle.vertices[1]].position,
                                     vertices[triangle.vertices[2]].position);
        triangles.push_back(triangle);
    }
    return mesh;
}
}

namespace
{
// The file's stream: gzip when the name contains ".rmzh", plain otherwise.
std::unique_ptr<std::istream> openMeshFile(const std::string& file)
{
    // Nothing is opened when refuseNonRegularFile returns true.
    if (refuseNonRegularFile(file))
        return nullptr;
    // Looks for ".rmzh" anywhere in the name, not only at its end.
    if (file.find(".rmzh") != std::string::npos)
    {
        std::unique_ptr<gzifstream> stream(new gzifstream(file.c_str()));
        if (!stream->is_open())
            return nullptr;
        return stream;
    }
    std::unique_ptr<std::ifstream> stream(new std::ifstream(file, std::ios::in | std::ios::binary));
    if (!stream->is_open())
        return nullptr;
    return stream;
}
}

RAWMeshLoader::RAWMeshLoader() : MeshLoader("rmsh:rmzh") {}

RAWMeshLoader::~RAWMeshLoader() {}

// Memory blocks are not read, so this always returns null.
Reference<Mesh> RAWMeshLoader::load(const void*, int)
{
    return Reference<Mesh>();
}

Reference<Mesh> RAWMeshLoader::load(std::istream& stream)
{
    // The stream is cleared afterwards so s_stream is not left pointing at a stream the caller may
    // destroy.
    rmsh::setStream(&stream);
    Reference<Mesh> mesh = rmsh::load();
    rmsh::clearStream();
    return mesh;
}

Reference<Mesh> RAWMeshLoader::load(const std::string& file)
{
    // The unique_ptr keeps the file open through the nested load and closes it on return.
    std::unique_ptr<std::istream> stream = openMeshFile(file);
    if (!stream)
        return Reference<Mesh>();
    return load(*stream);
}

// Returns null only when the file cannot be opened; once it is open, loadSW always returns a mesh.
Reference<SoftwareMesh> RAWMeshLoader::loadSoftwareMesh(const std::string& file)
{
    std::unique_ptr<std::istream> stream = openMeshFile(file);
    if (!stream)
        return Reference<SoftwareMesh>();
    rmsh::setStream(stream.get());
    Reference<SoftwareMesh> mesh = rmsh::loadSW();
    rmsh::clearStream();
    return mesh;
}
