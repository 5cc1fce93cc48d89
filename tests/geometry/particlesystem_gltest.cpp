/*
 * Tests ParticleSystem against a live GL context. setCount sizes both the particle array and a
 * stream-draw vertex buffer of 48 bytes per particle, and updateVBO copies the particles into that
 * buffer. writeToStream and readFromStream round-trip a record made of a "PSYS" tag, a 32-bit
 * count and the raw particles. The fixture's helpers bind a buffer, query or read it, then unbind
 * it again. fill gives each particle values derived from its index, so a readback can tell which
 * vertex and field each value came from. The failure tests check that a rejected count or record
 * leaves the count, the particle data and the buffer reference as they were.
 */
#include "particlesystem.h"

#include "glcontext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace
{
class ParticleSystemTest : public testsupport::GLTest
{
protected:
    // Reports the buffer's size in bytes. The query reads whatever is bound to GL_ARRAY_BUFFER, so
    // the buffer is bound first and unbound afterwards so that no binding leaks into the next
    // call.
    static GLint bufferSize(VertexBuffer& buffer)
    {
        GLint size = 0;
        buffer.bind();
        glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
        buffer.unbind();
        return size;
    }

    static std::vector<float> readBack(VertexBuffer& buffer, int particles)
    {
        // Twelve floats per particle: position, vector1 and vector2 at three floats each, then
        // value0..2. That is 48 bytes, the stride the tests expect.
        std::vector<float> values(static_cast<size_t>(particles) * 12);
        buffer.bind();
        // EXPECT rather than ASSERT, because gtest's ASSERT cannot return from a function that
        // returns a value. A failed read leaves the vector zero-filled.
        EXPECT_TRUE(buffer.getBufferSubData(0, values.size() * sizeof(float), values.data()));
        buffer.unbind();
        return values;
    }

    // Each field is derived from the index i, so a particle or field landing in the wrong place
    // shows up in a readback. For example, particle 3 gets position (3, 3.5, -3), vector1.z 6 and
    // value2 6.
    static void fill(ParticleSystem& system)
    {
        Array<ParticleSystem::Particle>& particles = system.getParticles();
        // Loops over the array's own size rather than the system's count, so after the array is
        // grown to 4000 all 4000 particles are filled.
        for (unsigned int i = 0; i < particles.getSize(); ++i)
        {
            float f = static_cast<float>(i);
            ParticleSystem::Particle& p = particles[static_cast<int>(i)];
            p.position.set(f, f + 0.5f, -f);
            p.vector1.set(0.0f, 1.0f, f * 2.0f);
            p.vector2.set(0.25f, 0.5f, 0.75f);
            p.value0 = 1.0f;
            p.value1 = 2.0f;
            p.value2 = 3.0f + f;
        }
    }

    static std::string write(const ParticleSystem& system)
    {
        // Binary mode keeps the stream from translating any bytes of the record.
        std::ostringstream out(std::ios::binary);
        EXPECT_TRUE(system.writeToStream(out));
        return out.str();
    }
};

void putInt(std::string& s, int32_t v)
{
    // Appends the four bytes of v in host byte order. This lets a test build a record header by
    // hand: the tag followed by a count, as in the 8-byte header of a written record.
    s.append(reinterpret_cast<const char*>(&v), 4);
}
}

TEST_F(ParticleSystemTest, SetCountSizesArrayAndBuffer)
{
    ParticleSystem system;
    ASSERT_TRUE(system.setCount(2048));
    EXPECT_EQ(2048u, system.getParticles().getSize());
    EXPECT_EQ(2048, system.getCount());
    Reference<VertexBuffer>& vb = system.getVertexBuffer();
    ASSERT_NE(nullptr, vb.get());
    // 4 attributes × 3 floats × 4 bytes = 48 bytes per vertex.
    EXPECT_EQ(48, vb->getStride());
    // 2048 particles × 48 bytes = 98304 bytes.
    EXPECT_EQ(98304, bufferSize(*vb));
    EXPECT_EQ(BU_STREAM_DRAW, vb->getUsage());
    ASSERT_EQ(4, vb->getAttributeCount());
    const VertexSemantic semantics[] = {VS_POSITION, VS_NORMAL, VS_COLOR, VS_TANGENT};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(semantics[i], vb->getAttributes()[i].semantic);
        // The attributes follow one another, at byte offsets 0, 12, 24 and 36.
        EXPECT_EQ(12 * i, vb->getAttributes()[i].offset);
        EXPECT_EQ(3, vb->getAttributes()[i].components);
        EXPECT_EQ(VAT_FLOAT, vb->getAttributes()[i].type);
    }
    // New particles are zeroed.
    EXPECT_EQ(0.0f, system.getParticles()[2047].value2);
    EXPECT_EQ(0.0f, system.getParticles()[0].position.x);
}

TEST_F(ParticleSystemTest, UpdateCopiesEveryParticleIntoItsVertex)
{
    ParticleSystem system;
    ASSERT_TRUE(system.setCount(16));
    fill(system);
    system.updateVBO();
    // The upload must leave no GL error pending.
    EXPECT_EQ(0, testsupport::drainGLErrors());
    std::vector<float> values = readBack(*system.getVertexBuffer(), 16);
    for (int i = 0; i < 16; ++i)
    {
        // v points at vertex i's twelve floats: v[0..2] position, v[3..5] vector1, v[6..8]
        // vector2.
        const float* v = &values[static_cast<size_t>(i) * 12];
        float f = static_cast<float>(i);
        EXPECT_EQ(f, v[0]);
        EXPECT_EQ(-f, v[2]);
        EXPECT_EQ(f * 2.0f, v[5]);
        EXPECT_EQ(0.75f, v[8]);
        // value0..2 are the TANGENT attribute at byte 36.
        EXPECT_EQ(1.0f, v[9]);
        EXPECT_EQ(2.0f, v[10]);
        EXPECT_EQ(3.0f + f, v[11]);
    }
}

TEST_F(ParticleSystemTest, ZeroCountFailsAndKeepsTheOldBuffer)
{
    ParticleSystem system;
    // On a fresh system a zero count fails and creates no buffer.
    EXPECT_FALSE(system.setCount(0));
    EXPECT_EQ(nullptr, system.getVertexBuffer().get());
    ASSERT_TRUE(system.setCount(4));
    Reference<VertexBuffer> first = system.getVertexBuffer();
    // After a buffer exists, zero and negative counts still fail. They empty the array but keep
    // the earlier buffer reference.
    EXPECT_FALSE(system.setCount(0));
    EXPECT_FALSE(system.setCount(-3));
    EXPECT_EQ(0u, system.getParticles().getSize());
    EXPECT_EQ(first, system.getVertexBuffer());
    // Uploading an empty array into the old 4-particle buffer must not fail the test.
    system.updateVBO();
    ASSERT_TRUE(system.setCount(10));
    EXPECT_NE(first, system.getVertexBuffer());
    // A successful setCount replaces the buffer: 10 × 48 = 480 bytes.
    EXPECT_EQ(480, bufferSize(*system.getVertexBuffer()));
    // An array grown behind the system's back is uploaded only as far as the buffer goes.
    system.getParticles().allocate(4000, 4000);
    fill(system);
    system.updateVBO();
    EXPECT_EQ(0, testsupport::drainGLErrors());
    // Particle 9's position.x is 9, so the first 10 of the 4000 particles were uploaded. No GL
    // error means the copy stopped at the buffer's 480 bytes.
    EXPECT_EQ(9.0f, readBack(*system.getVertexBuffer(), 10)[9 * 12]);
    // clear drops both the count and the buffer.
    system.clear();
    EXPECT_EQ(0, system.getCount());
    EXPECT_EQ(nullptr, system.getVertexBuffer().get());
}

TEST_F(ParticleSystemTest, RecordRoundTripGivesSameParticlesAndBuffer)
{
    ParticleSystem source;
    ASSERT_TRUE(source.setCount(5));
    fill(source);
    std::string bytes = write(source);
    // 4 tag bytes + 4 count bytes + 5 particles × 48 bytes = 248 bytes.
    ASSERT_EQ(8u + 5u * 48u, bytes.size());
    EXPECT_EQ("PSYS", bytes.substr(0, 4));
    // Two writes of one system are the same bytes.
    EXPECT_EQ(bytes, write(source));

    ParticleSystem copy;
    std::istringstream in(bytes, std::ios::binary);
    ASSERT_TRUE(copy.readFromStream(in));
    ASSERT_EQ(5, copy.getCount());
    // Compares raw particle memory over 5 × 48 bytes, so the read must restore every byte of each
    // particle.
    EXPECT_EQ(0, std::memcmp(source.getParticles().getData(), copy.getParticles().getData(), 5 * 48));
    ASSERT_NE(nullptr, copy.getVertexBuffer().get());
    // The copy gets its own buffer sized for the count it read: 5 × 48 = 240 bytes.
    EXPECT_EQ(240, bufferSize(*copy.getVertexBuffer()));

    // An empty record reads as false and leaves no buffer.
    std::string empty = "PSYS";
    putInt(empty, 0);
    std::istringstream emptyIn(empty, std::ios::binary);
    EXPECT_FALSE(copy.readFromStream(emptyIn));
    EXPECT_EQ(0, copy.getCount());
    EXPECT_EQ(nullptr, copy.getVertexBuffer().get());
}

TEST_F(ParticleSystemTest, BadRecordsFailAndLeaveTheSystemAsItWas)
{
    ParticleSystem source;
    ASSERT_TRUE(source.setCount(3));
    fill(source);
    std::string good = write(source);

    std::string wrongTag = good;
    // Changes only the tag's last byte; the count and the data stay valid.
    wrongTag[3] = 'Z';
    std::string huge = "PSYS";
    // The count claims 0x7fffffff particles, but only the first particle's 48 bytes follow. The
    // read must fail on the short data rather than keep what it managed to read.
    putInt(huge, 0x7fffffff);
    huge += good.substr(8, 48);
    std::string negative = "PSYS";
    // A negative count with no particle data after it.
    putInt(negative, -2);
    struct Case
    {
        const char* name;
        std::string bytes;
    } cases[] = {{"wrong tag", wrongTag},
                 {"empty", ""},
                 {"no count", "PSYS"},
                 {"count beyond the data", huge},
                 {"negative count", negative},
                 {"cut inside a particle", good.substr(0, good.size() - 5)}};
    for (const Case& c : cases)
    {
        ParticleSystem target;
        // Each target starts with 2 particles, a marked value and its own buffer, so every case
        // can check that none of them was replaced.
        ASSERT_TRUE(target.setCount(2));
        Reference<VertexBuffer> buffer = target.getVertexBuffer();
        target.getParticles()[1].value1 = 42.0f;
        std::istringstream in(c.bytes, std::ios::binary);
        EXPECT_FALSE(target.readFromStream(in)) << c.name;
        EXPECT_EQ(2, target.getCount()) << c.name;
        EXPECT_EQ(42.0f, target.getParticles()[1].value1) << c.name;
        EXPECT_EQ(buffer, target.getVertexBuffer()) << c.name;
    }
    // At least one of the rejections logs a message that quotes the expected tag.
    EXPECT_TRUE(logContains("\"PSYS\""));
}
