#pragma once

// Meshes for small deferred test scenes: a floor, boxes, and a drawable that
// draws one mesh with its own material under the "deferred/geometry" program.

#include "core/reference.h"
#include "math/vector3.h"
#include "math/vector4.h"
#include "rend/device.h"
#include "rend/indexbuffer.h"
#include "rend/program.h"
#include "rend/vertexarrayobject.h"
#include "rend/vertexbuffer.h"
#include "scenegraph/drawable.h"

#include <vector>

namespace deferredtest
{
// Triangles with positions and normals, indexed.
struct MeshData
{
    std::vector<float> vertices; // x y z nx ny nz per vertex
    std::vector<unsigned short> indices;
    void addQuad(const Vector3<float>& a, const Vector3<float>& b, const Vector3<float>& c, const Vector3<float>& d,
                 const Vector3<float>& normal);
};
// The floor: a square of the given half size at height 0, facing up.
MeshData makeFloor(float halfSize);
// A box with its base centred at base, faces outwards, counter-clockwise seen from outside.
MeshData makeBox(const Vector3<float>& base, float halfSize, float height);

// A drawable of one mesh with its own material (albedo, specular level) for
// the "deferred/geometry" program; it binds its own vertex array.
class MeshDrawable : public Drawable
{
public:
    MeshDrawable(const MeshData& mesh, const Reference<Program>& program, const Vector4<float>& material);
    ~MeshDrawable() override;
    void onDraw(Reference<Device>& device, float time) override;

private:
    Reference<VertexBuffer> m_vertexBuffer;
    Reference<IndexBuffer> m_indexBuffer;
    Reference<VertexArrayObject> m_vao;
    int m_indexCount;
    Vector4<float> m_material;
};
}
