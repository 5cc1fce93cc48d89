#pragma once

#include "core/object.h"
#include "core/reference.h"
#include "rend/indexbuffer.h"
#include "rend/program.h"
#include "rend/vertexbuffer.h"

#include <GL/glew.h>

class Mesh;

// Records once how one vertex buffer feeds a program and which element buffer
// supplies the indices. It holds no reference to the buffers: their owner keeps
// them alive while it draws with the object.
class VertexArrayObject : public Object
{
public:
    VertexArrayObject();
    ~VertexArrayObject() override;

    bool create();
    void destroy();
    bool bind();
    void unbind();

    // Bytes per index of the recorded element buffer: 2 or 4 (other values are refused).
    void setIndexSize(int indexSize);
    int getIndexSize() const { return m_indexSize; }
    GLuint getID() const { return m_ID; }

    // Keeps the mesh the object was built from alive as long as the object.
    void setMesh(const Reference<Mesh>& mesh);

private:
    GLuint m_ID;
    int m_indexSize;
    Reference<Mesh> m_mesh;
};

// Builds vertex array objects for one program by matching its attributes to a
// buffer's layout by semantic.
class VertexArrayObjectBuilder
{
public:
    VertexArrayObjectBuilder();
    ~VertexArrayObjectBuilder();

    void setProgram(const Reference<Program>& program) { m_program = program; }
    const Reference<Program>& getProgram() const { return m_program; }

    Reference<VertexArrayObject> buildVertexArrayObject(const Reference<VertexBuffer>& vbo,
                                                        const Reference<IndexBuffer>& ibo);
    Reference<VertexArrayObject> buildVertexArrayObject(const Reference<VertexBuffer>& vbo);
    // From the mesh's vertex and index buffers; the object keeps the mesh alive.
    Reference<VertexArrayObject> buildVertexArrayObject(const Reference<Mesh>& mesh);

private:
    Reference<Program> m_program;
};
