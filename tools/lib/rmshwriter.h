#pragma once

#include "io/rmshformat.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

// Writing "RMSH" meshes, for the content builder and the tests.
namespace rmshwriter
{
// Geometry as separate arrays; an empty array leaves its attribute out.
struct MeshSource
{
    std::vector<float> positions; // 3 per vertex
    std::vector<float> normals;   // 3 per vertex
    std::vector<float> tangents;  // 4 per vertex
    std::vector<float> texcoords; // 2 per vertex
    std::vector<uint8_t> colors;  // 4 per vertex (red, green, blue, alpha)
    std::vector<uint32_t> indices;
    std::vector<IndexBin> bins;
};

// A bin over indices [first, first + count) with its vertex range computed.
IndexBin makeIndexBin(const std::vector<uint32_t>& indices, int first, int count, int primitiveType);

// Interleaves the arrays into file layout. Indices are stored in 16 bits when
// every vertex number fits, else in 32. False, with the reason in *error,
// when the arrays disagree on the vertex count or an index or bin does not fit.
bool buildMeshData(const MeshSource& source, rmsh::MeshData& mesh, std::string* error = nullptr);

// The file bytes of a mesh.
std::string serialize(const rmsh::MeshData& mesh);

bool write(std::ostream& stream, const rmsh::MeshData& mesh);

// Writes the file; gzip-compressed when the name contains ".rmzh".
bool writeFile(const std::string& path, const rmsh::MeshData& mesh);
}
