/*
 * Builds indexed triangle meshes on the CPU and turns them into drawables. addQuad appends four
 * vertices of six floats each plus two triangles; makeFloor and makeBox are made only of such
 * quads. MeshDrawable copies a MeshData into static vertex and index buffers when it is
 * constructed, ties them to the given program in a vertex array, and on each draw sets the
 * material uniform and issues one indexed draw.
 */
#include "deferredmeshes.h"

namespace deferredtest
{
void MeshData::addQuad(const Vector3<float>& a, const Vector3<float>& b, const Vector3<float>& c,
                       const Vector3<float>& d, const Vector3<float>& normal)
{
    // Six floats per vertex, so base is the number of the first new vertex; indices are 16-bit, so
    // vertex numbers must fit in an unsigned short.
    unsigned short base = static_cast<unsigned short>(vertices.size() / 6);
    for (const Vector3<float>* p : {&a, &b, &c, &d})
    {
        vertices.insert(vertices.end(), {p->x, p->y, p->z, normal.x, normal.y, normal.z});
    }
    // Triangles a-b-c and a-c-d share the diagonal a-c and keep the winding of the four points.
    indices.insert(indices.end(), {base, static_cast<unsigned short>(base + 1), static_cast<unsigned short>(base + 2),
                                   base, static_cast<unsigned short>(base + 2), static_cast<unsigned short>(base + 3)});
}

MeshData makeFloor(float h)
{
    MeshData mesh;
    // Counter-clockwise seen from above.
    mesh.addQuad(Vector3<float>(-h, 0, h), Vector3<float>(h, 0, h), Vector3<float>(h, 0, -h),
                 Vector3<float>(-h, 0, -h), Vector3<float>(0, 1, 0));
    return mesh;
}

MeshData makeBox(const Vector3<float>& base, float h, float height)
{
    MeshData mesh;
    // The box spans h on each side of base in x and z, and rises from base.y by height.
    float x0 = base.x - h, x1 = base.x + h, y0 = base.y, y1 = base.y + height, z0 = base.z - h, z1 = base.z + h;
    typedef Vector3<float> V;
    mesh.addQuad(V(x0, y1, z1), V(x1, y1, z1), V(x1, y1, z0), V(x0, y1, z0), V(0, 1, 0));  // top
    mesh.addQuad(V(x0, y0, z0), V(x1, y0, z0), V(x1, y0, z1), V(x0, y0, z1), V(0, -1, 0)); // bottom
    mesh.addQuad(V(x0, y0, z1), V(x1, y0, z1), V(x1, y1, z1), V(x0, y1, z1), V(0, 0, 1));  // front (+z)
    mesh.addQuad(V(x1, y0, z0), V(x0, y0, z0), V(x0, y1, z0), V(x1, y1, z0), V(0, 0, -1)); // back (-z)
    mesh.addQuad(V(x1, y0, z1), V(x1, y0, z0), V(x1, y1, z0), V(x1, y1, z1), V(1, 0, 0));  // right (+x)
    mesh.addQuad(V(x0, y0, z0), V(x0, y0, z1), V(x0, y1, z1), V(x0, y1, z0), V(-1, 0, 0)); // left (-x)
    return mesh;
}

MeshDrawable::MeshDrawable(const MeshData& mesh, const Reference<Program>& program, const Vector4<float>& material)
    : m_vertexBuffer(new VertexBuffer()),
      m_indexBuffer(new IndexBuffer()),
      m_indexCount(static_cast<int>(mesh.indices.size())),
      m_material(material)
{
    // Stride 24 is six floats: position at byte offset 0, normal at 12.
    m_vertexBuffer->setStride(24);
    m_vertexBuffer->addAttribute(VS_POSITION, 0, 3);
    m_vertexBuffer->addAttribute(VS_NORMAL, 12, 3);
    m_vertexBuffer->create();
    m_vertexBuffer->bind();
    m_vertexBuffer->bufferData(mesh.vertices.size() * sizeof(float), mesh.vertices.data(), BU_STATIC_DRAW);
    m_vertexBuffer->unbind();
    m_indexBuffer->setIndexSize(2);
    m_indexBuffer->create();
    m_indexBuffer->bind();
    // Index data size in bytes: two per 16-bit index.
    m_indexBuffer->bufferData(mesh.indices.size() * 2, mesh.indices.data(), BU_STATIC_DRAW);
    m_indexBuffer->unbind();
    VertexArrayObjectBuilder builder;
    builder.setProgram(program);
    // The vertex array is built only after both buffers are filled.
    m_vao = builder.buildVertexArrayObject(m_vertexBuffer, m_indexBuffer);
}

MeshDrawable::~MeshDrawable() {}

void MeshDrawable::onDraw(Reference<Device>& device, float /*time*/)
{
    // Ignored by programs without a material (the shadow pass's).
    const Reference<Program>& program = device->getProgram();
    if (program != nullptr)
        program->setUniform4f("material", m_material.x, m_material.y, m_material.z, m_material.w);
    device->setVertexArrayObject(m_vao);
    device->drawElements(PT_TRIANGLES, m_indexCount, 0);
    // An empty vertex array is set afterwards so later draws do not pick up this mesh's.
    device->setVertexArrayObject(Reference<VertexArrayObject>());
}
}
