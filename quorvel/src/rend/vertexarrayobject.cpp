/*
 * Wraps an OpenGL vertex array object and builds one from a program and its buffers. The builder
 * creates the object and binds it, binds the vertex buffer, and points each attribute the program
 * reads at the buffer layout. It then binds the index buffer into the object, records its index
 * size and restores the vertex array that was bound before. A program must be set on the builder
 * first; a missing program or vertex buffer gives a created but empty object. The mesh overload
 * also stores the mesh so that its buffers outlive the object.
 */
#include "rend/vertexarrayobject.h"

#include "core/assert.h"
#include "rend/deviceerror.h"
#include "rend/mesh.h"
#include "rend/vertexattributepointer.h"

// The index size is 2 bytes until an index buffer supplies another.
VertexArrayObject::VertexArrayObject() : m_ID(0), m_indexSize(2) {}

VertexArrayObject::~VertexArrayObject()
{
    destroy();
    m_mesh = nullptr;
}

void VertexArrayObject::setMesh(const Reference<Mesh>& mesh)
{
    m_mesh = mesh;
}

bool VertexArrayObject::create()
{
    QV_ASSERT(0 == m_ID);
    // A second call keeps the existing name and reports success.
    if (m_ID)
        return true;
    glGenVertexArrays(1, &m_ID);
    QV_CHECK_GL("VertexArrayObject::create");
    QV_ASSERT(0 != m_ID);
    return m_ID != 0;
}

void VertexArrayObject::destroy()
{
    if (m_ID)
    {
        glDeleteVertexArrays(1, &m_ID);
        QV_CHECK_GL("VertexArrayObject::destroy");
        m_ID = 0;
    }
    // The mesh is released along with the GL name, so it may be freed as soon as the object is
    // destroyed.
    m_mesh = nullptr;
}

bool VertexArrayObject::bind()
{
    QV_ASSERT(0 != m_ID);
    glBindVertexArray(m_ID);
    QV_CHECK_GL("VertexArrayObject::bind");
    return true;
}

void VertexArrayObject::unbind()
{
    QV_ASSERT(0 != m_ID);
    glBindVertexArray(0);
    QV_CHECK_GL("VertexArrayObject::unbind");
}

void VertexArrayObject::setIndexSize(int indexSize)
{
    QV_ASSERT(2 == indexSize || 4 == indexSize);
    // Any other value leaves the previous size, so passing 1 keeps 2.
    if (indexSize == 2 || indexSize == 4)
        m_indexSize = indexSize;
}

VertexArrayObjectBuilder::VertexArrayObjectBuilder() {}

VertexArrayObjectBuilder::~VertexArrayObjectBuilder()
{
    m_program = nullptr;
}

Reference<VertexArrayObject> VertexArrayObjectBuilder::buildVertexArrayObject(const Reference<Mesh>& mesh)
{
    QV_ASSERT(mesh != 0);
    // A null mesh still gives an object, which the three-argument overload returns unfilled
    // because the vertex buffer is null.
    if (mesh == nullptr)
        return buildVertexArrayObject(Reference<VertexBuffer>(), Reference<IndexBuffer>());
    Reference<VertexArrayObject> vao = buildVertexArrayObject(mesh->getVertexBuffer(), mesh->getIndexBuffer());
    vao->setMesh(mesh);
    return vao;
}

Reference<VertexArrayObject> VertexArrayObjectBuilder::buildVertexArrayObject(const Reference<VertexBuffer>& vbo)
{
    return buildVertexArrayObject(vbo, Reference<IndexBuffer>());
}

Reference<VertexArrayObject> VertexArrayObjectBuilder::buildVertexArrayObject(const Reference<VertexBuffer>& vbo,
                                                                              const Reference<IndexBuffer>& ibo)
{
    QV_ASSERT(m_program != 0);
    QV_ASSERT(vbo != 0);
    Reference<VertexArrayObject> vao = new VertexArrayObject();
    vao->create();
    // The object is created before this check, so a missing program or buffer gives an empty
    // object with a name, not null.
    if (m_program == nullptr || vbo == nullptr)
        return vao;
    // Whatever array the caller (the Device) has bound is bound again afterwards.
    GLint previous = 0;
    // Binding the new array changes global GL state, so the current binding is read first in order
    // to restore it.
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previous);
    QV_CHECK_GL("VertexArrayObjectBuilder::buildVertexArrayObject");
    vao->bind();

    vbo->bind();
    const VertexAttribute* attributes = vbo->getAttributes();
    int attrCount = vbo->getAttributeCount();
    int stride = vbo->getStride();

    QV_ASSERT(m_program->getAttributeCount() <= attrCount);
    // Each semantic the program reads must appear in the buffer layout; this loop only asserts and
    // changes no state.
    for (int semantic = VS_POSITION; semantic <= VS_BONE_WEIGHT; ++semantic)
    {
        if (!m_program->haveAttribute(VertexSemantic(semantic)))
            continue;
        bool match = false;
        for (int i = 0; i < attrCount && !match; ++i)
            match = attributes[i].semantic == semantic;
        QV_ASSERT(match);
    }

    // Attributes the program does not read are skipped, and the null base makes each offset count
    // from the start of the bound array buffer.
    for (int i = 0; i < attrCount; ++i)
    {
        if (!m_program->haveAttribute(attributes[i].semantic))
            continue;
        setVertexAttributePointer(m_program->getAttribute(attributes[i].semantic), attributes[i], stride, nullptr,
                                  "VertexArrayObjectBuilder::buildVertexArrayObject");
    }

    if (ibo != nullptr)
    {
        // The element buffer is bound while the new object is bound, so that binding is recorded
        // in it.
        ibo->bind();
        vao->setIndexSize(ibo->getIndexSize());
    }

    // The arrays were enabled inside the new object only. The element binding
    // belongs to the vertex array object, so it is not reset after the switch
    // back (that would clear the element buffer of the array bound again).
    glBindVertexArray(GLuint(previous));
    QV_CHECK_GL("VertexArrayObjectBuilder::buildVertexArrayObject");
    // The array buffer binding is not part of vertex array state, and the attribute pointers have
    // already captured it, so it can be unbound after the switch back.
    vbo->unbind();
    return vao;
}
