#pragma once

#include "rmshwriter.h"

#include "math/vector3.h"

#include <string>

// The intro's meshes, built in code: ground, pyramids with shrubs and decal
// quads, letters, aeroplane, cube clouds, the walkers and the cracks.
namespace intromeshes
{
typedef Vector3<float> V3;

// Accumulates triangles into index bins; vertices are not shared between faces.
class MeshBuilder
{
public:
    void beginBin();
    void endBin();
    int getBinCount() const { return int(m_source.bins.size()); }

    int addVertex(const V3& position, const V3& normal, float u, float v);
    void addTriangle(int a, int b, int c);
    // A quad a b c d counter-clockwise seen from the side the normal faces,
    // texture coordinates from the two edge lengths divided by texelSize.
    void addQuad(const V3& a, const V3& b, const V3& c, const V3& d, float texelSize);
    // An axis-aligned box from min to max, faces outwards; bottom face only with withBottom.
    void addBox(const V3& min, const V3& max, float texelSize, bool withBottom = false);
    // The cube attribute (centre and phase) of the vertices added from now on.
    void setCubeAttribute(const V3& centre, float phase);
    void enableCubeAttribute() { m_cubeAttribute = true; }

    rmshwriter::MeshSource& source() { return m_source; }
    int getTriangleCount() const { return int(m_source.indices.size() / 3); }

private:
    rmshwriter::MeshSource m_source;
    int m_binStart = 0;
    bool m_cubeAttribute = false;
    float m_cube[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

MeshBuilder buildGround();
MeshBuilder buildPyramids();
MeshBuilder buildIntroText();
MeshBuilder buildAeroplane();
MeshBuilder buildClouds();
MeshBuilder buildTextOutlines();
MeshBuilder buildWalker();
MeshBuilder buildCracks();

// Writes the mesh as directory/<name>.rmsh; false with a message on stderr
// when it cannot be built or written.
bool writeMeshFile(const std::string& directory, const std::string& name, MeshBuilder& mesh);

// Writes every mesh as dataDirectory/models/<name>.rmsh. False on the first
// mesh that cannot be built or written.
bool writeIntroMeshes(const std::string& dataDirectory);
}
