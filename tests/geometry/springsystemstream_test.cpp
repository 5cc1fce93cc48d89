/*
 * Checks the binary record that SpringSystem writes and reads: a four-byte "SSYS" tag, a 32-bit
 * particle count, one 52-byte record per particle, a 32-bit edge count and one 12-byte record per
 * edge. The helpers build a system with three particles and two edges and capture its bytes. The
 * tests round-trip that system, compare two writes byte for byte, corrupt or cut the bytes in many
 * ways, and round-trip an empty system. A failed read must leave the target system as it was, and
 * a successful one replaces whatever the target held.
 */
#include "springsystem.h"

#include "core/streamhelpers.h"
#include "logcapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

namespace
{
// Bytes per particle record; the tests expect the two fixed flags at offsets 48 and 49 and zero
// padding at 50 and 51.
const size_t SPRING_RECORD = 52;
// Bytes per edge record; the corrupting cases below treat its first two 32-bit fields as the
// indices of the edge's two particles.
const size_t EDGE_RECORD = 12;

// Three particles with only the first one fixed, joined by two edges. The first edge gets -1 as
// its rest length, and the round-trip test expects 1 back, which is the distance between the first
// two rest positions.
void fillSystem(SpringSystem& system)
{
    system.addParticle(Vector3<float>(0.0f, 1.0f, 2.0f), true);
    system.addParticle(Vector3<float>(1.0f, 1.0f, 2.0f), false);
    system.addParticle(Vector3<float>(2.0f, 1.5f, 2.0f), false);
    system.addEdge(0, 1, -1.0f);
    system.addEdge(1, 2, 0.75f);
}

// Fails the calling test if the write reports failure, but still returns whatever bytes reached
// the stream.
std::string write(const SpringSystem& system)
{
    std::ostringstream out(std::ios::binary);
    EXPECT_TRUE(system.writeToStream(out));
    return out.str();
}

// Appends v in the machine's own byte order, the same order the memcpy patches below use.
void putInt(std::string& s, int32_t v)
{
    s.append(reinterpret_cast<const char*>(&v), 4);
}
}

TEST(SpringSystemRecord, RoundTripRestsEveryParticleAtItsRestPosition)
{
    SpringSystem source;
    fillSystem(source);
    // Five steps under gravity move the two free particles off their rest positions, so the checks
    // below can show that the read does not carry those moved positions over.
    source.setForceFunc(new DefaultSpringForceFunc(Vector3<float>(0.0f, -9.81f, 0.0f)));
    source.setConstraintFunc(new DefaultSpringConstraintFunc());
    for (int i = 0; i < 5; ++i)
        source.update(0.02f);
    std::string bytes = write(source);
    // 4 + 4 + 156 + 4 + 24 = 192 bytes for three particles and two edges.
    ASSERT_EQ(4 + 4 + 3 * SPRING_RECORD + 4 + 2 * EDGE_RECORD, bytes.size());
    EXPECT_EQ("SSYS", bytes.substr(0, 4));

    SpringSystem copy;
    // The particle already in the target must be replaced, not kept: the count below is 3, not 4.
    copy.addParticle(Vector3<float>(9.0f, 9.0f, 9.0f), false);
    std::istringstream in(bytes, std::ios::binary);
    ASSERT_TRUE(copy.readFromStream(in));
    ASSERT_EQ(3, copy.getParticleCount());
    ASSERT_EQ(2, copy.getEdgeCount());
    for (int i = 0; i < 3; ++i)
    {
        const SpringSystem::Spring& a = source.getSpring(i);
        const SpringSystem::Spring& b = copy.getSpring(i);
        EXPECT_EQ(a.restPosition.x, b.restPosition.x);
        EXPECT_EQ(a.restPosition.y, b.restPosition.y);
        // After the read, both current and previous positions sit at the rest position, even
        // though the source had moved.
        EXPECT_EQ(a.restPosition.y, b.position.y);
        EXPECT_EQ(a.restPosition.y, b.previousPosition.y);
        EXPECT_EQ(a.acceleration.y, b.acceleration.y);
        EXPECT_EQ(a.fixed, b.fixed);
        EXPECT_EQ(a.initiallyFixed, b.initiallyFixed);
    }
    EXPECT_EQ(1, copy.getEdge(1).particleA);
    EXPECT_EQ(2, copy.getEdge(1).particleB);
    EXPECT_EQ(0.75f, copy.getEdge(1).restLength);
    // Given as -1 in fillSystem, so the value is compared with a float tolerance rather than
    // exactly.
    EXPECT_FLOAT_EQ(1.0f, copy.getEdge(0).restLength);
}

TEST(SpringSystemRecord, TwoWritesAreByteIdenticalWithZeroPadding)
{
    // Two systems built the same way in different memory write the same bytes.
    SpringSystem first;
    fillSystem(first);
    std::string a = write(first);
    std::string b;
    {
        // This 0x5a-filled buffer is alive while the second system is built, so padding bytes that
        // were never zeroed would be unlikely to match the first write.
        std::vector<char> garbage(4096, '\x5a');
        SpringSystem second;
        fillSystem(second);
        b = write(second);
    }
    EXPECT_EQ(a, b);
    for (int i = 0; i < 3; ++i)
    {
        // Particle records start after the 8-byte header; for example, particle 2 starts at 8 +
        // 104 = 112.
        size_t record = 8 + i * SPRING_RECORD;
        EXPECT_EQ(0, a[record + 50]) << "particle " << i;
        EXPECT_EQ(0, a[record + 51]) << "particle " << i;
        // fixed, initiallyFixed as bytes 0 or 1
        EXPECT_EQ(i == 0 ? 1 : 0, a[record + 48]);
        EXPECT_EQ(i == 0 ? 1 : 0, a[record + 49]);
    }
}

TEST(SpringSystemRecord, BadRecordsFailAndLeaveTheSystemAsItWas)
{
    testsupport::LogCapture log("ssys_bad");
    SpringSystem source;
    fillSystem(source);
    std::string good = write(source);

    std::string wrongTag = good;
    wrongTag[0] = 'X';

    // A count far beyond the data: must be refused by what arrives, not allocated.
    std::string hugeCount = "SSYS";
    // A count of 0x7fffffff followed by a single particle record.
    putInt(hugeCount, 0x7fffffff);
    hugeCount += good.substr(8, SPRING_RECORD);

    std::string negativeCount = "SSYS";
    // A count of -5 with no records after it.
    putInt(negativeCount, -5);

    std::string hugeEdgeCount = good.substr(0, 8 + 3 * SPRING_RECORD);
    // All three particles are intact, then an edge count of 0x40000000 follows with no edge bytes.
    putInt(hugeEdgeCount, 0x40000000);

    std::string negativeEdgeCount = good.substr(0, 8 + 3 * SPRING_RECORD);
    putInt(negativeEdgeCount, -1);

    std::string badEdge = good;
    int32_t missing = 3;
    // Overwrites the second index of the first edge with 3, one past the last particle.
    std::memcpy(&badEdge[8 + 3 * SPRING_RECORD + 4 + 4], &missing, 4);

    std::string negativeEdge = good;
    int32_t negative = -1;
    // Sets the first index of the first edge to -1.
    std::memcpy(&negativeEdge[8 + 3 * SPRING_RECORD + 4], &negative, 4);

    struct Case
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"wrong tag", wrongTag},
        {"empty", ""},
        {"tag only", "SSYS"},
        {"huge particle count", hugeCount},
        {"negative particle count", negativeCount},
        {"cut inside a particle", good.substr(0, 8 + SPRING_RECORD + 10)},
        {"no edge count", good.substr(0, 8 + 3 * SPRING_RECORD)},
        {"huge edge count", hugeEdgeCount},
        {"negative edge count", negativeEdgeCount},
        {"cut inside an edge", good.substr(0, good.size() - 3)},
        {"edge to a missing particle", badEdge},
        {"edge from a negative index", negativeEdge},
    };
    for (const Case& c : cases)
    {
        SpringSystem target;
        // Each target starts with two particles and one edge of length 2, and every case must
        // leave them as they are.
        target.addParticle(Vector3<float>(7.0f, 7.0f, 7.0f), true);
        target.addParticle(Vector3<float>(8.0f, 7.0f, 7.0f), false);
        target.addEdge(0, 1, 2.0f);
        std::istringstream in(c.bytes, std::ios::binary);
        EXPECT_FALSE(target.readFromStream(in)) << c.name;
        ASSERT_EQ(2, target.getParticleCount()) << c.name;
        EXPECT_EQ(7.0f, target.getParticlePosition(0).x) << c.name;
        ASSERT_EQ(1, target.getEdgeCount()) << c.name;
        EXPECT_EQ(2.0f, target.getEdge(0).restLength) << c.name;
    }
    // At least one failure message quotes the expected tag.
    EXPECT_TRUE(log.contains("\"SSYS\""));
}

TEST(SpringSystemRecord, EmptySystemRoundTrips)
{
    SpringSystem empty;
    std::string bytes = write(empty);
    // 12 bytes: the tag and two zero counts.
    EXPECT_EQ(12u, bytes.size());
    SpringSystem target;
    // This particle must be gone after the read of the empty record.
    target.addParticle(Vector3<float>(1.0f, 0.0f, 0.0f), false);
    std::istringstream in(bytes, std::ios::binary);
    EXPECT_TRUE(target.readFromStream(in));
    EXPECT_EQ(0, target.getParticleCount());
    EXPECT_EQ(0, target.getEdgeCount());
}
