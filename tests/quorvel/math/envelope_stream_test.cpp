/*
 * Tests the binary record of an Envelope. It holds the four-byte tag "ENVL", then four 32-bit
 * header fields (pre behaviour, post behaviour, reserved and key count), then one 40-byte record
 * per key in time order. A round trip must reproduce the bytes exactly and stop at the end of its
 * record. Malformed records must fail and leave the envelope without keys. Gzip streams and failed
 * output streams are checked too.
 */
#include "core/gzstream.h"
#include "core/streamhelpers.h"
#include "math/envelope.h"
#include "logcapture.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>

namespace
{
Reference<Envelope> sampleEnvelope()
{
    Reference<Envelope> env = new Envelope();
    // The arguments are value, time, tension, continuity, bias and four parameters. Its time of 4
    // puts this key second, between the TCB key at 0 and the stepped key at 9.5.
    env->addKey(EnvelopeKey::create(EnvelopeKey::ST_BEZIER2, 1.5f, 4.0f, 0.1f, 0.2f, 0.3f, 1, 2, 3, 4));
    env->addKey(EnvelopeKey::createTCB(-2.0f, 0.0f, 0.5f, -0.25f, 0.125f));
    env->addKey(EnvelopeKey::createStepped(7.0f, 9.5f));
    env->setBehaviors(Envelope::EB_OSCILLATE, Envelope::EB_OFFSET_REPEAT);
    env->setReserved(0x0badf00d);
    return env;
}

std::string record(const Envelope& env)
{
    std::ostringstream out;
    // A failed write fails the calling test, but the bytes written so far are still returned.
    EXPECT_TRUE(env.writeToStream(out));
    return out.str();
}

// memcpy reads a possibly unaligned 4-byte field, in host byte order.
int32_t int32At(const std::string& bytes, size_t offset)
{
    int32_t v;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

float floatAt(const std::string& bytes, size_t offset)
{
    float v;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}
}

TEST(EnvelopeRecordTest, LayoutOfTheRecord)
{
    std::string bytes = record(*sampleEnvelope());
    // 20 bytes of tag and header, plus 3 keys of 40 bytes, make 140.
    ASSERT_EQ(20u + 3u * 40u, bytes.size());
    EXPECT_EQ("ENVL", bytes.substr(0, 4));
    EXPECT_EQ(Envelope::EB_OSCILLATE, int32At(bytes, 4));
    EXPECT_EQ(Envelope::EB_OFFSET_REPEAT, int32At(bytes, 8));
    EXPECT_EQ(0x0badf00d, int32At(bytes, 12));
    EXPECT_EQ(3, int32At(bytes, 16));
    // Keys in list (time) order: the TCB key at time 0 first.
    EXPECT_EQ(-2.0f, floatAt(bytes, 20));
    EXPECT_EQ(0.0f, floatAt(bytes, 24));
    // Within a key record: value at 0, time at 4, span type at 8, then tension, continuity and
    // bias at 12, 16 and 20, and four parameters from 24 to 36.
    EXPECT_EQ(EnvelopeKey::ST_TCB, int32At(bytes, 28));
    EXPECT_EQ(0.5f, floatAt(bytes, 32));
    EXPECT_EQ(-0.25f, floatAt(bytes, 36));
    EXPECT_EQ(0.125f, floatAt(bytes, 40));
    size_t second = 20 + 40;
    EXPECT_EQ(1.5f, floatAt(bytes, second));
    EXPECT_EQ(EnvelopeKey::ST_BEZIER2, int32At(bytes, second + 8));
    EXPECT_EQ(1.0f, floatAt(bytes, second + 24));
    EXPECT_EQ(4.0f, floatAt(bytes, second + 36));
}

TEST(EnvelopeRecordTest, WriteThenReadRoundTripsByteForByte)
{
    Reference<Envelope> source = sampleEnvelope();
    std::string bytes = record(*source);
    // The "NEXT" after the record shows whether readFromStream consumes exactly its 140 bytes.
    std::istringstream in(bytes + "NEXT");
    Reference<Envelope> back = new Envelope();
    ASSERT_TRUE(back->readFromStream(in));
    EXPECT_EQ(3, back->getNumKeys());
    EXPECT_EQ(0x0badf00d, back->getReserved());
    EXPECT_EQ(Envelope::EB_OSCILLATE, back->getPreBehavior());
    EXPECT_EQ(Envelope::EB_OFFSET_REPEAT, back->getPostBehavior());
    // Writing the read envelope again must give the same bytes, which checks every field at once.
    EXPECT_EQ(bytes, record(*back));
    // The reader stops at the end of its record.
    EXPECT_TRUE(readTag(in, "NEXT"));
    for (float t : {-3.0f, 0.0f, 2.0f, 5.0f, 9.5f, 20.0f})
        EXPECT_EQ(source->evaluate(t), back->evaluate(t)) << t;
}

TEST(EnvelopeRecordTest, KeysAreSortedByTimeOnRead)
{
    std::ostringstream out;
    writeTag(out, "ENVL");
    // Pre 1, post 1, reserved 0 and three keys, written by hand so the keys can be out of time
    // order.
    int32_t header[4] = {1, 1, 0, 3};
    writeRaw(out, header);
    EnvelopeKey late, early, alsoLate;
    // setLinear takes value, then time: the keys are value 1 at time 5, value 2 at time 1 and
    // value 3 at time 5. After reading, the key at time 1 comes first, and the two at time 5 keep
    // their file order.
    EnvelopeKey::setLinear(&late, 1.0f, 5.0f);
    EnvelopeKey::setLinear(&early, 2.0f, 1.0f);
    EnvelopeKey::setLinear(&alsoLate, 3.0f, 5.0f);
    late.writeToStream(out);
    early.writeToStream(out);
    alsoLate.writeToStream(out);
    std::istringstream in(out.str());
    Reference<Envelope> env = new Envelope();
    ASSERT_TRUE(env->readFromStream(in));
    EXPECT_EQ(2.0f, env->getKey(0)->m_value);
    EXPECT_EQ(1.0f, env->getKey(1)->m_value);
    EXPECT_EQ(3.0f, env->getKey(2)->m_value);
}

TEST(EnvelopeRecordTest, BadRecordsAreRejected)
{
    std::string good = record(*sampleEnvelope());
    std::string wrongTag = good;
    wrongTag[3] = 'X';
    std::string zeroKeys = good.substr(0, 20);
    // The key count sits in bytes 16 to 19. Zero gives a record with no keys, and all 0xff bytes
    // give -1.
    std::memset(&zeroKeys[16], 0, 4);
    std::string negativeKeys = zeroKeys;
    std::memset(&negativeKeys[16], 0xff, 4);

    struct Case
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"wrong tag", wrongTag},
        {"zero key count", zeroKeys},
        {"negative key count", negativeKeys},
        {"empty stream", ""},
        {"cut inside the tag", good.substr(0, 2)},
        {"cut inside the header", good.substr(0, 14)},
        {"cut after the header", good.substr(0, 20)},
        {"cut inside the first key", good.substr(0, 35)},
        {"cut inside the last key", good.substr(0, good.size() - 1)},
    };
    for (const Case& c : cases)
    {
        std::istringstream in(c.bytes);
        Reference<Envelope> env = new Envelope();
        EXPECT_FALSE(env->readFromStream(in)) << c.name;
        // After any failure the envelope has no keys and evaluates to 0.
        EXPECT_EQ(0, env->getNumKeys()) << c.name;
        EXPECT_EQ(nullptr, env->getFirstKey()) << c.name;
        EXPECT_EQ(0.0f, env->evaluate(1.0f)) << c.name;
    }

    // A wrong tag leaves the envelope untouched.
    std::istringstream in(wrongTag);
    Reference<Envelope> env = new Envelope();
    env->readFromStream(in);
    EXPECT_EQ(Envelope::EB_CONSTANT, env->getPreBehavior());
    EXPECT_EQ(0, env->getReserved());
}

TEST(EnvelopeRecordTest, KeysWithANumberThatIsNotFiniteAreRefusedWithTheirField)
{
    const std::string good = record(*sampleEnvelope());
    // Offsets within the 40-byte key record.
    struct Field
    {
        size_t offset;
        const char* what;
    };
    // Offsets 12 and 20 are tension and bias, and 36 is the last parameter; all three are reported
    // as "parameter". Each field is tried with NaN, +inf and -inf in the second key, hence "key 1"
    // in the message.
    const Field fields[] = {{0, "value"}, {4, "time"}, {12, "parameter"}, {20, "parameter"}, {36, "parameter"}};
    const float numbers[] = {std::nanf(""), INFINITY, -INFINITY};
    for (const Field& field : fields)
    {
        for (float number : numbers)
        {
            std::string bytes = good;
            // 20 bytes of header plus one key record reach the second key.
            std::memcpy(&bytes[20 + EnvelopeKey::RECORD_SIZE + field.offset], &number, 4);
            testsupport::LogCapture log("envelope-not-finite");
            std::istringstream in(bytes);
            Reference<Envelope> env = new Envelope();
            EXPECT_FALSE(env->readFromStream(in)) << field.offset << " " << number;
            EXPECT_EQ(0, env->getNumKeys());
            EXPECT_TRUE(log.hasLine(std::string("Envelope: \"ENVL\" key 1 has a ") + field.what +
                                    " that is not a finite number"))
                << field.offset << " " << number;
        }
    }
}

TEST(EnvelopeRecordTest, HugeKeyCountInAShortRecordFails)
{
    std::string bytes = record(*sampleEnvelope());
    // INT32_MAX keys are announced while only three follow. The read must fail on the missing data
    // and leave no keys.
    int32_t huge = 0x7fffffff;
    std::memcpy(&bytes[16], &huge, 4);
    std::istringstream in(bytes);
    Reference<Envelope> env = new Envelope();
    EXPECT_FALSE(env->readFromStream(in));
    EXPECT_EQ(0, env->getNumKeys());
}

TEST(EnvelopeRecordTest, TruncatedGzipParameterFileIsNotReportedAsLoaded)
{
    std::string dir = testsupport::makeTempDir("envelopegz");
    std::string path = dir + "/part.dat";
    {
        gzofstream out(path.c_str());
        ASSERT_TRUE(sampleEnvelope()->writeToStream(out));
        // Two records sit back to back in one gzip file, and each read must start where the
        // previous one stopped.
        ASSERT_TRUE(sampleEnvelope()->writeToStream(out));
    }
    {
        gzifstream in(path.c_str());
        Reference<Envelope> first = new Envelope(), second = new Envelope();
        EXPECT_TRUE(first->readFromStream(in));
        EXPECT_TRUE(second->readFromStream(in));
    }
    // The same records cut short inside the second envelope, stored plainly.
    std::ostringstream plain;
    sampleEnvelope()->writeToStream(plain);
    sampleEnvelope()->writeToStream(plain);
    std::string cutPath = dir + "/cut.dat";
    {
        gzofstream out(cutPath.c_str());
        // The 2 × 140 = 280 plain bytes are cut to 250, ending 110 bytes into the second record.
        // The cut is made before compressing, so the gzip stream itself is complete.
        std::string bytes = plain.str().substr(0, plain.str().size() - 30);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    gzifstream in(cutPath.c_str());
    Reference<Envelope> first = new Envelope(), second = new Envelope();
    EXPECT_TRUE(first->readFromStream(in));
    // The reader must notice the short read from the decompressing stream and fail, rather than
    // report a partial key list as loaded.
    EXPECT_FALSE(second->readFromStream(in));
}

TEST(EnvelopeRecordTest, WritingToAFailedStreamIsNotReportedAsWritten)
{
    std::ostringstream out;
    // With badbit set every write fails, so the result must come from the stream state.
    out.setstate(std::ios::badbit);
    EXPECT_FALSE(sampleEnvelope()->writeToStream(out));
}
