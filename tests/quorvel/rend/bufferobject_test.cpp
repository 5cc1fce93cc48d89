/*
 * Checks the buffer-object family on a live GL context from testsupport::GLTest, whose log helpers
 * expose failed-assertion text. It covers VertexBuffer attribute layout rules, creating, mapping
 * and reading back storage, IndexBuffer sub-data and range maps, UniformBuffer block ranges, and
 * BufferIterator stepping. The working order is create, bind, bufferData, then map or mapRange,
 * write or read through a BufferIterator, unmap and unbind. Calls made before create fail and log
 * instead.
 */
#include "core/reference.h"
#include "rend/bufferiterator.h"
#include "rend/bufferobject.h"
#include "rend/indexbuffer.h"
#include "rend/uniformbuffer.h"
#include "rend/vertexbuffer.h"

#include "glcontext.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// An empty subclass, so these tests run with the GL fixture's context and log checks.
class BufferTest : public testsupport::GLTest
{
};

// The 32-byte vertex of swept meshes: position, normal, texture coordinate.
struct SweptVertex
{
    // Offsets 0, 12 and 24, in bytes.
    float position[3];
    float normal[3];
    float texcoord[2];
};
static_assert(sizeof(SweptVertex) == 32, "swept vertex layout");

// The 48-byte particle record: four vectors, position first.
struct ParticleRecord
{
    // Twelve floats with no padding, read as four three-float vectors.
    float values[12];
};
static_assert(sizeof(ParticleRecord) == 48, "particle layout");
}

TEST_F(BufferTest, AttributesMustLieInsideTheStride)
{
    VertexBuffer vb;
    vb.setStride(32);
    // Position at 0 and normal at 12 take 12 bytes each; texcoord at 24 takes 8, ending exactly at
    // the 32-byte stride.
    EXPECT_TRUE(vb.addAttribute(VS_POSITION, 0, 3));
    EXPECT_TRUE(vb.addAttribute(VS_NORMAL, 12, 3));
    EXPECT_TRUE(vb.addAttribute(VS_TEXCOORD, 24, 2));
    // Offset 32 starts at the stride and -4 starts before the vertex. Both are refused without
    // logging, leaving three attributes.
    EXPECT_FALSE(vb.addAttribute(VS_COLOR, 32, 4));
    EXPECT_FALSE(vb.addAttribute(VS_COLOR, -4, 4));
    EXPECT_EQ(3, vb.getAttributeCount());
    EXPECT_EQ(24, vb.getAttributes()[2].offset);
    EXPECT_EQ("", logText());
}

TEST_F(BufferTest, EighthAttributeIsRefusedAfterTheAssertion)
{
    VertexBuffer vb;
    vb.setStride(64);
    // Each attribute has its own semantic and a 4-byte slot, all inside the 64-byte stride.
    for (int i = 0; i < MAX_VERTEX_ATTRIBUTES; ++i)
        EXPECT_TRUE(vb.addAttribute(VertexSemantic(i), i * 4, 1));
    // One past the limit is refused: the count stays at the limit and the assertion text is
    // logged.
    EXPECT_FALSE(vb.addAttribute(VS_UNKNOWN, 40, 1));
    EXPECT_EQ(MAX_VERTEX_ATTRIBUTES, vb.getAttributeCount());
    EXPECT_TRUE(logContains("\tm_attributeCount < MAX_VERTEX_ATTRIBUTES"));
}

TEST_F(BufferTest, ColourOfFourComponentsIsStoredAsBytes)
{
    VertexBuffer vb;
    vb.setStride(48);
    vb.addAttribute(VS_COLOR, 0, 4);
    vb.addAttribute(VS_COLOR, 4, 3);
    vb.addAttribute(VS_TANGENT, 16, 4);
    vb.addAttribute(VS_COLOR, 32, 4, VAT_FLOAT);
    // Only a four-component colour with the default type becomes normalised unsigned bytes. Three
    // components, a tangent, or an explicit VAT_FLOAT all stay float.
    EXPECT_EQ(VAT_UNSIGNED_BYTE_NORMALIZED, vb.getAttributes()[0].type);
    EXPECT_EQ(VAT_FLOAT, vb.getAttributes()[1].type);
    EXPECT_EQ(VAT_FLOAT, vb.getAttributes()[2].type);
    EXPECT_EQ(VAT_FLOAT, vb.getAttributes()[3].type);
}

TEST_F(BufferTest, SortAttributesOrdersBySemantic)
{
    VertexBuffer vb;
    vb.setStride(32);
    vb.addAttribute(VS_TEXCOORD, 24, 2);
    vb.addAttribute(VS_POSITION, 0, 3);
    vb.addAttribute(VS_NORMAL, 12, 3);
    // Sorting orders by semantic and moves each offset with its attribute.
    vb.sortAttributes();
    EXPECT_EQ(VS_POSITION, vb.getAttributes()[0].semantic);
    EXPECT_EQ(VS_NORMAL, vb.getAttributes()[1].semantic);
    EXPECT_EQ(VS_TEXCOORD, vb.getAttributes()[2].semantic);
    EXPECT_EQ(24, vb.getAttributes()[2].offset);
}

TEST_F(BufferTest, CreateTwiceKeepsTheFirstObject)
{
    Reference<VertexBuffer> vb = new VertexBuffer();
    EXPECT_TRUE(vb->create());
    GLuint id = vb->getID();
    EXPECT_NE(0u, id);
    // A second create returns false and keeps the existing ID.
    EXPECT_FALSE(vb->create());
    EXPECT_EQ(id, vb->getID());
    // GL treats a generated name as a buffer only after its first bind, so the bind comes before
    // glIsBuffer.
    vb->bind();
    EXPECT_TRUE(glIsBuffer(id));
    vb->unbind();
    // Dropping the last reference deletes the GL buffer.
    vb = nullptr;
    EXPECT_FALSE(glIsBuffer(id));
    EXPECT_EQ("", logText());
}

TEST_F(BufferTest, OperationsWithoutAnObjectFailAndReportTheAssertion)
{
    Reference<VertexBuffer> vb = new VertexBuffer();
    EXPECT_EQ(nullptr, vb->map(BA_WRITE_ONLY));
    EXPECT_FALSE(vb->bind());
    EXPECT_FALSE(vb->bufferData(16, nullptr, BU_STATIC_DRAW));
    EXPECT_FALSE(vb->bindRange(0, 0, 16));
    std::vector<std::string> lines = logLines();
    // Four failing calls log two lines each: a header, then the failed condition \tm_objectID on
    // every odd line. usage reads BU_STATIC_DRAW after the refused bufferData.
    ASSERT_EQ(8u, lines.size()) << logText();
    for (size_t i = 1; i < lines.size(); i += 2)
        EXPECT_EQ("\tm_objectID", lines[i]);
    EXPECT_EQ(BU_STATIC_DRAW, vb->getUsage());
}

TEST_F(BufferTest, FillMapAndWalkWithIterator)
{
    const int count = 5;
    Reference<VertexBuffer> vb = new VertexBuffer();
    vb->setStride(32);
    vb->addAttribute(VS_POSITION, 0, 3);
    vb->addAttribute(VS_NORMAL, 12, 3);
    vb->addAttribute(VS_TEXCOORD, 24, 2);
    ASSERT_TRUE(vb->create());
    ASSERT_TRUE(vb->bind());
    // Five vertices take 5 × 32 = 160 bytes, with no initial data.
    ASSERT_TRUE(vb->bufferData(count * sizeof(SweptVertex), nullptr, BU_DYNAMIC_DRAW));
    EXPECT_EQ(BU_DYNAMIC_DRAW, vb->getUsage());

    BufferIterator<SweptVertex> it(vb->map(BA_WRITE_ONLY));
    ASSERT_NE(nullptr, it.get());
    EXPECT_EQ(BA_WRITE_ONLY, vb->getAccess());
    EXPECT_EQ(MF_NONE, vb->getMapFlag());
    // The iterator steps by sizeof(SweptVertex), so it + count points one past the fifth vertex.
    BufferIterator<SweptVertex> end = it + count;
    for (int i = 0; it != end; ++it, ++i)
    {
        it->position[0] = float(i);
        it->position[1] = float(i) * 2.0f;
        it->position[2] = 0.5f;
        it->normal[0] = it->normal[1] = 0.0f;
        it->normal[2] = 1.0f;
        it->texcoord[0] = float(i) / 10.0f;
        it->texcoord[1] = 1.0f;
    }
    // The iterator is set to null before unmap, after which the mapped pointer must not be used.
    it = static_cast<SweptVertex*>(nullptr);
    vb->unmap();

    SweptVertex back[count];
    ASSERT_TRUE(vb->getBufferSubData(0, sizeof(back), back));
    for (int i = 0; i < count; ++i)
    {
        EXPECT_EQ(float(i), back[i].position[0]);
        EXPECT_EQ(float(i) * 2.0f, back[i].position[1]);
        EXPECT_EQ(1.0f, back[i].normal[2]);
        EXPECT_FLOAT_EQ(float(i) / 10.0f, back[i].texcoord[0]);
    }

    // Read it back through a read-only map as 48-byte records are read elsewhere.
    BufferIterator<float> floats(vb->map(BA_READ_ONLY));
    ASSERT_NE(nullptr, floats.get());
    // At eight floats per vertex, float 32 is vertex 4's position[0] (4) and float 33 is its
    // position[1] (8).
    EXPECT_EQ(4.0f, floats[8 * 4]);
    EXPECT_EQ(8.0f, (floats + 8 * 4 + 1)[0]);
    vb->unmap();
    vb->unbind();
    EXPECT_EQ("", logText());
}

TEST_F(BufferTest, SubDataAndRangeMap)
{
    Reference<IndexBuffer> ib = new IndexBuffer();
    EXPECT_EQ(2, ib->getIndexSize());
    ib->setIndexSize(4);
    // Index size 4 maps to GL_UNSIGNED_INT.
    EXPECT_EQ(GLenum(GL_UNSIGNED_INT), ib->getNativeIndexType());
    ASSERT_TRUE(ib->create());
    ASSERT_TRUE(ib->bind());
    const unsigned int indices[6] = {0, 1, 2, 2, 3, 0};
    ASSERT_TRUE(ib->bufferData(sizeof(indices), indices, BU_STATIC_DRAW));
    const unsigned int patch[2] = {7, 9};
    // The patch overwrites bytes 8–15, which are indices 2 and 3, so the buffer becomes {0, 1, 7,
    // 9, 3, 0}.
    ASSERT_TRUE(ib->bufferSubData(8, sizeof(patch), patch));

    // 16 bytes from byte 8 start at index 2 and cover 7, 9, 3 and 0.
    BufferIterator<unsigned int> range(ib->mapRange(8, 16, BA_READ_ONLY, MF_NONE));
    ASSERT_NE(nullptr, range.get());
    EXPECT_EQ(BA_READ_ONLY, ib->getAccess());
    EXPECT_EQ(7u, range[0]);
    EXPECT_EQ(9u, range[1]);
    EXPECT_EQ(3u, range[2]);
    ib->unmap();
    ib->unbind();
    EXPECT_EQ("", logText());
}

TEST_F(BufferTest, FailedMapIsLoggedAndReturnsNull)
{
    Reference<VertexBuffer> vb = new VertexBuffer();
    ASSERT_TRUE(vb->create());
    vb->bind();
    // No storage yet: mapping a range of it is refused.
    EXPECT_EQ(nullptr, vb->mapRange(0, 64, BA_WRITE_ONLY, MF_INVALIDATE_BUFFER));
    // The requested map flag is recorded even though the map failed.
    EXPECT_EQ(MF_INVALIDATE_BUFFER, vb->getMapFlag());
    vb->unbind();
    EXPECT_TRUE(logContains("BufferObject::mapRange  +")) << logText();
}

TEST_F(BufferTest, UniformBlockRangeBindsTheCurrentBlock)
{
    Reference<UniformBuffer> ub = new UniformBuffer();
    // Four blocks of 256 bytes fill the 1024 bytes allocated below.
    ub->setBlocks(256, 4);
    ASSERT_TRUE(ub->create());
    ub->bind();
    ub->bufferData(1024, nullptr, BU_STREAM_DRAW);
    for (int i = 0; i < 3; ++i)
        ub->nextBlock();
    int offset = -1, size = -1;
    ub->getCurrentBlockRange(offset, size);
    // After three nextBlock calls the current block is block 3, at offset 3 × 256 = 768.
    EXPECT_EQ(768, offset);
    EXPECT_EQ(256, size);
    EXPECT_TRUE(ub->bindRange(2, size_t(offset), size_t(size)));
    GLint64 boundStart = -1, boundSize = -1;
    // These read back what bindRange set on binding point 2.
    glGetInteger64i_v(GL_UNIFORM_BUFFER_START, 2, &boundStart);
    glGetInteger64i_v(GL_UNIFORM_BUFFER_SIZE, 2, &boundSize);
    EXPECT_EQ(768, boundStart);
    EXPECT_EQ(256, boundSize);
    ub->nextBlock();
    ub->getCurrentBlockRange(offset, size);
    // A fourth step wraps back to block 0.
    EXPECT_EQ(0, offset);
    ub->unbind();
    EXPECT_EQ("", logText());
}

TEST(BufferIteratorTest, StepsInUnitsOfItsElement)
{
    unsigned short data[8] = {10, 11, 12, 13, 14, 15, 16, 17};
    BufferIterator<unsigned short> it(static_cast<void*>(data));
    // Indexing counts elements, not bytes.
    EXPECT_EQ(12, it[2]);
    EXPECT_TRUE(it == data);
    BufferIterator<unsigned short> copy(it);
    it += 3;
    EXPECT_TRUE(it == data + 3);
    EXPECT_TRUE(copy != it);
    // Three unsigned shorts move the pointer 6 bytes.
    EXPECT_EQ(reinterpret_cast<char*>(data) + 6, reinterpret_cast<char*>(it.get()));
    // it + 2 returns a new iterator and leaves it at element 3.
    BufferIterator<unsigned short> later = it + 2;
    EXPECT_EQ(15, later[0]);
    EXPECT_TRUE(it == data + 3);
    ++later;
    EXPECT_EQ(16, later[0]);

    ParticleRecord particles[3] = {};
    particles[2].values[0] = 42.0f;
    BufferIterator<ParticleRecord> p(static_cast<void*>(particles));
    p += 2;
    EXPECT_EQ(42.0f, p->values[0]);
    // Two 48-byte records make 96 bytes.
    EXPECT_EQ(reinterpret_cast<char*>(particles) + 96, reinterpret_cast<char*>(p.get()));
    BufferIterator<ParticleRecord> none;
    // A default-constructed iterator holds null.
    EXPECT_TRUE(none == static_cast<ParticleRecord*>(nullptr));
}
