/*
 * Tests that a vertex array object links a vertex buffer's declared layout to a shader program's
 * inputs. Each test fills a vertex buffer, compiles a program, and builds the object with
 * buildVertexArray or VertexArrayObjectBuilder. It then draws into the fixture's target and reads
 * pixels back, or queries the GL attribute state recorded in the object. The fixture's helpers
 * bind the object only for the length of one draw or query and unbind it afterwards. An empty log
 * after a test means no assertion was reported while building or drawing.
 */
#include "rend/mesh.h"
#include "rend/vertexarrayobject.h"

#include "glcontext.h"
#include "programsource.h"
#include "rendtestbuffers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using rendtest::buildVertexArray;
using rendtest::makeIndexBuffer;
using rendtest::makeVertexBuffer;
using testsupport::RGBA;

namespace
{
// Fixture over the GL test base, which supplies m_target and the logText/logContains helpers used
// throughout.
class VertexArrayTest : public testsupport::GLTest
{
protected:
    // Draws count vertices of the object with the program into the target.
    void draw(const Reference<Program>& program, const Reference<VertexArrayObject>& vao, GLenum mode, int count)
    {
        // Clearing to transparent black first means any non-zero pixel read later came from this
        // draw.
        m_target.clear(0, 0, 0, 0);
        m_target.bind();
        program->bind();
        vao->bind();
        // Starts at vertex 0, so the draw reads the first count vertices through the pointers
        // recorded in the bound object.
        glDrawArrays(mode, 0, count);
        // Unbinding the object and program leaves no state behind for the test's later GL queries
        // or draws.
        vao->unbind();
        program->unbind();
    }

    // Attribute enable state belongs to the bound array object, so the object is bound around the
    // query; any non-zero answer counts as enabled.
    bool arrayEnabled(const Reference<VertexArrayObject>& vao, GLuint location)
    {
        vao->bind();
        GLint enabled = 0;
        glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        vao->unbind();
        return enabled != 0;
    }

    // Pass-through fragment shader shared by every test whose vertex shader writes the `color`
    // output.
    static const char* fragmentSource()
    {
        return "#version 330 core\nin vec4 color;\nout vec4 fragColor;\nvoid main() { fragColor = color; }\n";
    }
};

// A triangle that covers the centre of the target.
const float TRIANGLE[3][3] = {{-1.0f, -1.0f, 0.0f}, {3.0f, -1.0f, 0.0f}, {-1.0f, 3.0f, 0.0f}};
}

TEST_F(VertexArrayTest, FloatColourTriangleReachesTheFramebuffer)
{
    // Six floats make 24 bytes, matching the stride of 24 and the colour offset of 12 given to
    // makeVertexBuffer.
    struct Vertex
    {
        float position[3];
        float color[3];
    };
    Vertex vertices[3];
    for (int i = 0; i < 3; ++i)
    {
        std::memcpy(vertices[i].position, TRIANGLE[i], sizeof(TRIANGLE[i]));
        vertices[i].color[0] = 0.0f;
        vertices[i].color[1] = 1.0f;
        // A colour of (0, 1, 0.5) with alpha 1 from the shader becomes about (0, 255, 128, 255);
        // 0.5 × 255 = 127.5, hence nearColor rather than exact equality.
        vertices[i].color[2] = 0.5f;
    }
    // The light buffer's layout: colour as three floats.
    Reference<VertexBuffer> vb =
        makeVertexBuffer(24, {{VS_POSITION, 0, 3, VAT_FLOAT}, {VS_COLOR, 12, 3, VAT_FLOAT}}, vertices, sizeof(vertices));
    Reference<Program> program = testsupport::makeProgram(
        "#version 330 core\nin vec3 POSITION;\nin vec3 COLOR;\nout vec4 color;\n"
        "void main() { color = vec4(COLOR, 1.0); gl_Position = vec4(POSITION, 1.0); }\n",
        fragmentSource());
    ASSERT_TRUE(program != nullptr);
    Reference<VertexArrayObject> vao = buildVertexArray(program, vb);
    ASSERT_TRUE(vao != nullptr);
    draw(program, vao, GL_TRIANGLES, 3);
    // The triangle's long edge lies on x + y = 2, outside the clip square, so every pixel of the
    // target is covered.
    EXPECT_TRUE(testsupport::nearColor(RGBA{0, 255, 128, 255}, m_target.pixel(16, 16))) << m_target.pixel(16, 16);
    EXPECT_EQ("", logText());
}

TEST_F(VertexArrayTest, MeshByteColourIsReadAsNormalisedBytes)
{
    // The mesh file vertex: position (3 floats) then colour (4 unsigned bytes).
    struct Vertex
    {
        float position[3];
        unsigned char color[4];
    };
    // 12 bytes of position plus 4 colour bytes give 16 with no padding, matching the stride and
    // the colour offset of 12.
    static_assert(sizeof(Vertex) == 16, "mesh vertex layout");
    Vertex vertices[3];
    for (int i = 0; i < 3; ++i)
    {
        std::memcpy(vertices[i].position, TRIANGLE[i], sizeof(TRIANGLE[i]));
        const unsigned char color[4] = {255, 128, 0, 255};
        std::memcpy(vertices[i].color, color, 4);
    }
    // The buffer is built by hand, and the colour attribute is added with no type. The GL queries
    // below show the object recording it as normalised unsigned bytes.
    Reference<VertexBuffer> vb = new VertexBuffer();
    vb->setStride(16);
    vb->addAttribute(VS_POSITION, 0, 3);
    vb->addAttribute(VS_COLOR, 12, 4);
    vb->create();
    vb->bind();
    vb->bufferData(sizeof(vertices), vertices, BU_STATIC_DRAW);
    vb->unbind();

    Reference<Program> program = testsupport::makeColorProgram();
    ASSERT_TRUE(program != nullptr);
    // The shader input is a float vec4, so the bytes reach it only through normalisation: 255
    // becomes 1.0 and 128 becomes about 0.5.
    EXPECT_EQ(GLenum(GL_FLOAT), program->getAttribute(VS_COLOR).type);
    EXPECT_EQ(4, program->getAttribute(VS_COLOR).components);
    Reference<VertexArrayObject> vao = buildVertexArray(program, vb);
    draw(program, vao, GL_TRIANGLES, 3);
    EXPECT_TRUE(testsupport::nearColor(RGBA{255, 128, 0, 255}, m_target.pixel(16, 16))) << m_target.pixel(16, 16);

    // Binding the object makes the queries on the colour location read the pointer format it
    // recorded.
    vao->bind();
    GLint type = 0, normalized = 0, size = 0;
    glGetVertexAttribiv(GLuint(program->getAttribute(VS_COLOR).location), GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
    glGetVertexAttribiv(GLuint(program->getAttribute(VS_COLOR).location), GL_VERTEX_ATTRIB_ARRAY_NORMALIZED,
                        &normalized);
    glGetVertexAttribiv(GLuint(program->getAttribute(VS_COLOR).location), GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
    vao->unbind();
    EXPECT_EQ(GL_UNSIGNED_BYTE, type);
    EXPECT_EQ(GL_TRUE, normalized);
    EXPECT_EQ(4, size);
    EXPECT_EQ("", logText());
}

TEST_F(VertexArrayTest, WiderInputThanTheLayoutGetsDefaultComponents)
{
    // Position (3 floats) followed by a zero: a vec4 input must see w = 1, not the zero.
    const float vertices[3][4] = {{-1, -1, 0, 0}, {3, -1, 0, 0}, {-1, 3, 0, 0}};
    // The stride is 16, but the layout declares only 3 components. GL fills the missing w with 1,
    // so the stored zero is never read and red comes out as 255.
    Reference<VertexBuffer> vb = makeVertexBuffer(16, {{VS_POSITION, 0, 3, VAT_FLOAT}}, vertices, sizeof(vertices));
    Reference<Program> program = testsupport::makeProgram(
        "#version 330 core\nin vec4 POSITION;\nout vec4 color;\n"
        "void main() { color = vec4(POSITION.w, 0.0, 0.0, 1.0); gl_Position = vec4(POSITION.xyz, 1.0); }\n",
        fragmentSource());
    ASSERT_TRUE(program != nullptr);
    Reference<VertexArrayObject> vao = buildVertexArray(program, vb);
    draw(program, vao, GL_TRIANGLES, 3);
    // A w of exactly 1.0 gives exactly 255, so exact equality is used.
    EXPECT_EQ((RGBA{255, 0, 0, 255}), m_target.pixel(16, 16));
}

TEST_F(VertexArrayTest, OnlyTheDeclaredSemanticsAreEnabled)
{
    // 24 zero floats are 96 bytes, which at a stride of 32 is three vertices; nothing is drawn.
    const float vertices[8 * 3] = {};
    // The buffer also carries a normal that the program has no input for, so that array must stay
    // disabled.
    Reference<VertexBuffer> vb = makeVertexBuffer(
        32, {{VS_POSITION, 0, 3, VAT_FLOAT}, {VS_NORMAL, 12, 3, VAT_FLOAT}, {VS_TEXCOORD, 24, 2, VAT_FLOAT}}, vertices,
        sizeof(vertices));
    Reference<Program> program = testsupport::makeProgram(
        "#version 330 core\nin vec3 POSITION;\nin vec2 TEXCOORD;\nout vec4 color;\n"
        "void main() { color = vec4(TEXCOORD, 0.0, 1.0); gl_Position = vec4(POSITION, 1.0); }\n",
        fragmentSource());
    ASSERT_TRUE(program != nullptr);
    // Semantic inputs sit at the semantic's value.
    EXPECT_EQ(0, program->getAttribute(VS_POSITION).location);
    EXPECT_EQ(4, program->getAttribute(VS_TEXCOORD).location);
    Reference<VertexArrayObject> vao = buildVertexArray(program, vb);
    int enabled = 0;
    // Counts the enabled arrays at locations 0 to 7; only the program's two inputs may be on.
    for (GLuint location = 0; location < 8; ++location)
        enabled += arrayEnabled(vao, location) ? 1 : 0;
    EXPECT_EQ(2, enabled);
    EXPECT_TRUE(arrayEnabled(vao, 0));
    EXPECT_TRUE(arrayEnabled(vao, 4));
    EXPECT_FALSE(arrayEnabled(vao, 1));
    EXPECT_EQ("", logText());
}

TEST_F(VertexArrayTest, MissingSemanticInTheBufferReportsMatch)
{
    const float vertices[3 * 3] = {};
    // The buffer lacks the TEXCOORD input that the program declares.
    Reference<VertexBuffer> vb = makeVertexBuffer(12, {{VS_POSITION, 0, 3, VAT_FLOAT}}, vertices, sizeof(vertices));
    Reference<Program> program = testsupport::makeProgram(
        "#version 330 core\nin vec3 POSITION;\nin vec2 TEXCOORD;\nout vec4 color;\n"
        "void main() { color = vec4(TEXCOORD, 0.0, 1.0); gl_Position = vec4(POSITION, 1.0); }\n",
        fragmentSource());
    ASSERT_TRUE(program != nullptr);
    Reference<VertexArrayObject> vao = buildVertexArray(program, vb);
    ASSERT_TRUE(vao != nullptr);
    // The builder reports the mismatch but still returns an object with position enabled.
    EXPECT_TRUE(logContains("\tm_program->getAttributeCount() <= attrCount")) << logText();
    EXPECT_TRUE(logContains("\tmatch")) << logText();
    EXPECT_TRUE(arrayEnabled(vao, 0));
}

TEST_F(VertexArrayTest, IndexBufferIsRecordedWithItsSize)
{
    const float quad[4][3] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    const unsigned int indices[6] = {0, 1, 2, 2, 3, 0};
    Reference<VertexBuffer> vb = makeVertexBuffer(12, {{VS_POSITION, 0, 3, VAT_FLOAT}}, quad, sizeof(quad));
    // Six 4-byte indices form two triangles over the four corners of the quad.
    Reference<IndexBuffer> ib = makeIndexBuffer(4, indices, sizeof(indices));
    Reference<Program> program = testsupport::makeProgram(
        "#version 330 core\nin vec3 POSITION;\nout vec4 color;\n"
        "void main() { color = vec4(0.0, 0.0, 1.0, 1.0); gl_Position = vec4(POSITION, 1.0); }\n",
        fragmentSource());
    ASSERT_TRUE(program != nullptr);

    // The builder puts back whatever array object was bound before.
    GLuint outer = 0;
    // A separate object is bound before building, to check that it is bound again afterwards.
    glGenVertexArrays(1, &outer);
    glBindVertexArray(outer);
    Reference<VertexArrayObject> vao = buildVertexArray(program, vb, ib);
    GLint bound = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &bound);
    EXPECT_EQ(GLint(outer), bound);
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &outer);

    // The size is taken from the index buffer given to the builder.
    EXPECT_EQ(4, vao->getIndexSize());
    m_target.clear(0, 0, 0, 0);
    m_target.bind();
    program->bind();
    vao->bind();
    // GL_UNSIGNED_INT matches the 4-byte size. The element buffer comes from the bound object, so
    // a null pointer means offset 0.
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
    vao->unbind();
    program->unbind();
    // Opposite corners of the target are checked, both inside the full-screen quad.
    EXPECT_EQ((RGBA{0, 0, 255, 255}), m_target.pixel(2, 2));
    EXPECT_EQ((RGBA{0, 0, 255, 255}), m_target.pixel(29, 29));
    EXPECT_EQ("", logText());
}

TEST_F(VertexArrayTest, IndexSizeOtherThanTwoOrFourIsRefused)
{
    // Built on the stack with no GL object until create is called.
    VertexArrayObject vao;
    vao.setIndexSize(4);
    // 3 is refused: the earlier 4 is kept and the assertion text is logged.
    vao.setIndexSize(3);
    EXPECT_EQ(4, vao.getIndexSize());
    EXPECT_TRUE(logContains("\t2 == indexSize || 4 == indexSize"));
    EXPECT_TRUE(vao.create());
    GLuint id = vao.getID();
    EXPECT_NE(0u, id);
    // destroy zeroes the stored ID and deletes the GL name, so glIsVertexArray no longer
    // recognises it.
    vao.destroy();
    EXPECT_EQ(0u, vao.getID());
    EXPECT_FALSE(glIsVertexArray(id));
}

TEST_F(VertexArrayTest, ObjectBuiltFromAMeshKeepsItAlive)
{
    const float quad[4][3] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    // Unsigned shorts, so the index buffer is made with size 2.
    const unsigned short indices[6] = {0, 1, 2, 2, 3, 0};
    Reference<Mesh> mesh = new Mesh();
    mesh->setVertexBuffer(makeVertexBuffer(12, {{VS_POSITION, 0, 3, VAT_FLOAT}}, quad, sizeof(quad)));
    mesh->setIndexBuffer(makeIndexBuffer(2, indices, sizeof(indices)));
    Reference<Program> program = testsupport::makeProgram(
        "#version 330 core\nin vec3 POSITION;\nout vec4 color;\n"
        "void main() { color = vec4(1.0, 1.0, 0.0, 1.0); gl_Position = vec4(POSITION, 1.0); }\n",
        fragmentSource());
    ASSERT_TRUE(program != nullptr);
    VertexArrayObjectBuilder builder;
    builder.setProgram(program);
    // With a mesh, the builder takes both buffers from it, and the index size of 2 comes from the
    // mesh's index buffer.
    Reference<VertexArrayObject> vao = builder.buildVertexArrayObject(mesh);
    EXPECT_EQ(2, vao->getIndexSize());
    // Two references: the local one and the one the object holds.
    EXPECT_EQ(2, mesh->getReferenceCount());
    Mesh* raw = mesh.get();
    // Dropping the local reference leaves the mesh alive through the object alone, with a count of
    // 1.
    mesh = nullptr;
    EXPECT_EQ(1, raw->getReferenceCount());

    m_target.clear(0, 0, 0, 0);
    m_target.bind();
    program->bind();
    vao->bind();
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
    vao->unbind();
    program->unbind();
    EXPECT_EQ((RGBA{255, 255, 0, 255}), m_target.pixel(30, 1));
    // After destroy there are fewer live Object instances, showing that destroy releases what the
    // object held.
    int before = Object::getNumObjects();
    vao->destroy();
    EXPECT_LT(Object::getNumObjects(), before);
    EXPECT_EQ("", logText());
}
