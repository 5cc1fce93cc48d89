/*
 * Checks the raw binary stream helpers. writeRaw and readRaw copy a value's memory image byte for
 * byte, writeTag and readTag handle four-byte tags, and writeVector/readVector and
 * writeArray/readArray store a 32-bit count followed by the records. The record structs and
 * static_asserts fix the sizes that the expected byte counts are built from. The short-stream
 * tests pin down how much of a truncated input is kept, and that a huge count is believed only as
 * far as the data actually present.
 */
#include "core/streamhelpers.h"
#include "math/vector2.h"
#include "math/vector3.h"
#include "math/vector4.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace
{
// Records of the sizes the engine's users store with these helpers.
struct Oscillator
{
    float amplitude, frequency, phase;
};
struct Spring
{
    Vector3<float> a, b, c, d;
    float k;
};
struct Edge
{
    int first, second;
    float length;
};
struct Particle
{
    Vector3<float> position, velocity, force, colour;
};
// These asserts keep padding from changing the expected lengths; for example, 52 for Spring is
// four 12-byte vectors plus one float.
static_assert(sizeof(Oscillator) == 12, "oscillator record");
static_assert(sizeof(Spring) == 52, "spring record");
static_assert(sizeof(Edge) == 12, "edge record");
static_assert(sizeof(Particle) == 48, "particle record");

template <typename T>
std::string rawBytes(const T& value)
{
    std::ostringstream out;
    writeRaw(out, value);
    return out.str();
}

template <typename T>
void expectRoundTrip(const T& value, size_t expectedSize)
{
    std::string bytes = rawBytes(value);
    ASSERT_EQ(expectedSize, bytes.size());
    // The written bytes must equal the value's own memory, not some converted form.
    EXPECT_EQ(0, std::memcmp(bytes.data(), &value, expectedSize));
    std::istringstream in(bytes);
    T back;
    // Filling the target with 0x5a first makes the comparison fail unless readRaw wrote every
    // byte.
    std::memset(&back, 0x5a, sizeof(back));
    ASSERT_TRUE(readRaw(in, back));
    EXPECT_EQ(0, std::memcmp(&back, &value, expectedSize));
}

Particle particle(float base)
{
    Particle p;
    p.position.set(base, base + 1, base + 2);
    p.velocity.set(base + 3, base + 4, base + 5);
    p.force.set(base + 6, base + 7, base + 8);
    p.colour.set(base + 9, base + 10, base + 11);
    return p;
}
}

TEST(StreamHelpersTest, RawValuesAreTheirMemoryImage)
{
    expectRoundTrip(int(-123456), 4);
    expectRoundTrip(3.25f, 4);
    expectRoundTrip(Vector2<float>(1.5f, -2.0f), 8);
    // The comparison is bytewise, so the sign bit of -0.0f and the exact bits of 1e30f must
    // survive.
    expectRoundTrip(Vector3<float>(0.1f, -0.0f, 1e30f), 12);
    expectRoundTrip(Vector4<float>(1, 2, 3, 4), 16);
    expectRoundTrip(Oscillator{0.5f, 2.0f, 0.25f}, 12);
    float dof[4] = {1, 2, 3, 4};
    expectRoundTrip(dof, 16);
    bool enables[7] = {true, false, true, true, false, false, true};
    // A bool array takes one byte per element, so 7 bools give 7 bytes.
    expectRoundTrip(enables, 7);
    int counts[7] = {1, -2, 3, 4, 5, 6, 0x7fffffff};
    expectRoundTrip(counts, 28);
    Vector2<float> streaks[2] = {{1, 0}, {0, 1}};
    expectRoundTrip(streaks, 16);
    Vector4<float> weights[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    expectRoundTrip(weights, 32);

    // Little-endian on disk.
    EXPECT_EQ(std::string("\x78\x56\x34\x12", 4), rawBytes(int(0x12345678)));
}

TEST(StreamHelpersTest, AnyNonZeroByteReadsAsTrue)
{
    // The first byte, 0x02, goes to one; the next seven fill seven, and their non-zero bytes 0xff,
    // 0x01 and 0x07 read as true.
    std::istringstream in(std::string("\x02\x00\xff\x01\x00\x07\x00\x00", 8));
    bool one = false;
    bool seven[7];
    ASSERT_TRUE(readRaw(in, one));
    EXPECT_TRUE(one);
    ASSERT_TRUE(readRaw(in, seven));
    bool expected[7] = {false, true, true, false, true, false, false};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(expected[i], seven[i]) << i;
}

TEST(StreamHelpersTest, ShortReadFailsTheStreamAndKeepsTheRest)
{
    std::istringstream in(std::string("\x01\x02", 2));
    int value = 0x7f7f7f7f;
    EXPECT_FALSE(readRaw(in, value));
    EXPECT_TRUE(in.fail());
    // The two bytes that arrived are in place; the other two are unchanged.
    EXPECT_EQ(0x7f7f0201, value);
}

TEST(StreamHelpersTest, Tags)
{
    std::ostringstream out;
    writeTag(out, "ENVL");
    writeTag(out, "ENVX");
    EXPECT_EQ("ENVLENVX", out.str());

    std::istringstream in(out.str() + "ENVL");
    EXPECT_TRUE(readTag(in, "ENVL"));
    // This reads the second tag, ENVX, which does not match.
    EXPECT_FALSE(readTag(in, "ENVL"));
    // The mismatching tag has still consumed its four bytes.
    EXPECT_EQ(8, in.tellg());
    EXPECT_TRUE(readTag(in, "ENVL"));

    std::istringstream shortStream("ENV");
    // Only three bytes are present, so the read fails even though they match the start of the
    // expected tag.
    EXPECT_FALSE(readTag(shortStream, "ENV"));
    std::istringstream empty("");
    EXPECT_FALSE(readTag(empty, "\0\0\0\0"));
}

TEST(StreamHelpersTest, CountedVectors)
{
    std::ostringstream out;
    writeVector(out, std::vector<Edge>());
    // An empty vector is stored as its zero count alone: four zero bytes.
    EXPECT_EQ(std::string(4, '\0'), out.str());
    std::istringstream emptyIn(out.str());
    std::vector<Edge> edges(5);
    // Reading replaces the five existing elements, so a count of zero leaves the vector empty.
    ASSERT_TRUE(readVector(emptyIn, edges));
    EXPECT_TRUE(edges.empty());

    std::vector<Spring> springs(3);
    for (int i = 0; i < 3; ++i)
    {
        springs[i].a.set(float(i), 1, 2);
        springs[i].b.set(3, 4, 5);
        springs[i].c.set(6, 7, 8);
        springs[i].d.set(9, 10, float(-i));
        springs[i].k = 0.5f * float(i);
    }
    std::ostringstream springOut;
    writeVector(springOut, springs);
    // 4 count bytes plus 3 records of 52 bytes give 160.
    ASSERT_EQ(4u + 3u * 52u, springOut.str().size());
    std::istringstream springIn(springOut.str());
    std::vector<Spring> back;
    ASSERT_TRUE(readVector(springIn, back));
    ASSERT_EQ(3u, back.size());
    EXPECT_EQ(0, std::memcmp(springs.data(), back.data(), 3 * sizeof(Spring)));
}

TEST(StreamHelpersTest, CountedVectorBelievesALargeCountOnlyAsFarAsTheData)
{
    std::ostringstream out;
    // A count close to 2^32 is followed by two whole Edges and three bytes, too few for another
    // record.
    writeRaw(out, uint32_t(0xFFFFFFF0u));
    Edge e{1, 2, 3.0f};
    writeRaw(out, e);
    writeRaw(out, e);
    out << "xyz";
    std::istringstream in(out.str());
    std::vector<Edge> edges;
    // The read fails, yet the vector holds the two whole Edges that were present, not 0xFFFFFFF0
    // elements.
    EXPECT_FALSE(readVector(in, edges));
    ASSERT_EQ(2u, edges.size());
    EXPECT_EQ(2, edges[1].second);
}

TEST(StreamHelpersTest, ArrayOperations)
{
    Array<Particle> a(4);
    EXPECT_EQ(4u, a.getSize());
    EXPECT_EQ(4u, a.getCapacity());
    // setSize does not grow past the capacity: it returns false and leaves the size at 4.
    EXPECT_FALSE(a.setSize(5));
    EXPECT_EQ(4u, a.getSize());
    EXPECT_TRUE(a.setSize(0));
    EXPECT_EQ(0u, a.getSize());
    // reserve raises the capacity without changing the size, which lets setSize(10) succeed
    // afterwards.
    EXPECT_TRUE(a.reserve(10));
    EXPECT_EQ(0u, a.getSize());
    EXPECT_EQ(10u, a.getCapacity());
    EXPECT_TRUE(a.setSize(10));
    a[9] = particle(1);
    EXPECT_EQ(&a[9], a.getData() + 9);
    // clear releases the storage, leaving null data and a size of zero; a second clear is
    // harmless.
    a.clear();
    EXPECT_EQ(nullptr, a.getData());
    EXPECT_EQ(0u, a.getSize());
    a.clear();
    EXPECT_EQ(0u, a.getCapacity());
}

TEST(StreamHelpersTest, CountedArrayRoundTripReplacesOldContents)
{
    Array<Particle> source(3);
    for (int i = 0; i < 3; ++i)
        source[i] = particle(float(i * 100));
    std::ostringstream out;
    writeArray(out, source);
    // 4 count bytes plus 3 Particles of 48 bytes give 148.
    ASSERT_EQ(4u + 3u * 48u, out.str().size());

    Array<Particle> target(7);
    std::istringstream in(out.str());
    ASSERT_TRUE(readArray(in, target));
    EXPECT_EQ(3u, target.getSize());
    // The seven old elements are replaced, and both size and capacity come out as the stored count
    // of three.
    EXPECT_EQ(3u, target.getCapacity());
    EXPECT_EQ(0, std::memcmp(source.getData(), target.getData(), 3 * sizeof(Particle)));
}

TEST(StreamHelpersTest, CountedArrayKeepsOnlyWholeRecordsOfAShortStream)
{
    struct Case
    {
        uint32_t count;
        int recordsPresent;
    } cases[] = {{3, 2}, {0x7FFFFFFFu, 5}, {0xFFFFFFFFu, 0}};
    for (const Case& c : cases)
    {
        std::ostringstream out;
        writeRaw(out, c.count);
        for (int i = 0; i < c.recordsPresent; ++i)
            writeRaw(out, particle(float(i)));
        out << "partial";
        std::istringstream in(out.str());
        Array<Particle> target(2);
        EXPECT_FALSE(readArray(in, target)) << c.count;
        // The target keeps exactly the whole records that were read, and its two old elements are
        // replaced even though the read fails.
        ASSERT_EQ(unsigned(c.recordsPresent), target.getSize()) << c.count;
        for (int i = 0; i < c.recordsPresent; ++i)
            EXPECT_EQ(float(i), target[i].position.x);
    }
}
