/*
 * Checks the motion-file loader against small text files written to temporary directories, and
 * tests its line reader directly. loadMotion fills a vector with one Envelope per channel. The
 * tests cover key fields per span type, pre and post behaviours, Bézier handles and curve shape,
 * malformed and non-finite input, and when a failure empties the output vector. readMotionLine is
 * tested for blank lines, indents, CRLF endings, overlong lines and end of file.
 */
#include "math/envelope.h"
#include "logcapture.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace
{
// Writes text in binary mode, so CRLF endings reach the file unchanged, to motion.mot in a fresh
// temp directory named from name, and returns the path. The stream is closed when out leaves
// scope, before the caller reads the file.
std::string writeText(const std::string& name, const std::string& text)
{
    std::string path = testsupport::makeTempDir("motion_" + name) + "/motion.mot";
    std::ofstream out(path, std::ios::binary);
    out << text;
    return path;
}

// The first channel has LF endings, two ten-field keys and a Behaviors line. The second has CRLF
// endings and one key of only four fields, so both line endings and short keys go through the
// loader.
const char* const TWO_CHANNELS = "LWMO\n"
                                 "3\n"
                                 "\n"
                                 "NumChannels 2\n"
                                 "Channel 0\n"
                                 "{ Envelope\n"
                                 "  2\n"
                                 "  Key 0 0 3 0 0 0 0 0 0 0\n"
                                 "  Key 10 2.5 3 0 0 0 0 0 0 0\n"
                                 "  Behaviors 1 2\n"
                                 "}\n"
                                 "Channel 1\r\n"
                                 "{ Envelope\r\n"
                                 "  1\r\n"
                                 "  Key 4.5 1 0 0.5\r\n"
                                 "}\r\n";
}

TEST(MotionReaderTest, ReadsOneEnvelopePerChannel)
{
    std::vector<Reference<Envelope>> envelopes;
    ASSERT_TRUE(loadMotion(writeText("good", TWO_CHANNELS), envelopes));
    ASSERT_EQ(2u, envelopes.size());
    EXPECT_EQ(2, envelopes[0]->getNumKeys());
    // "Behaviors 1 2" maps to EB_CONSTANT before the first key and EB_REPEAT after the last.
    EXPECT_EQ(Envelope::EB_CONSTANT, envelopes[0]->getPreBehavior());
    EXPECT_EQ(Envelope::EB_REPEAT, envelopes[0]->getPostBehavior());
    // Times as read, no unit conversion.
    EXPECT_EQ(2.5f, envelopes[0]->getEndTime());
    // The keys have value 0 at time 0 and value 10 at time 2.5, with span type 3. Halfway, at t =
    // 1.25, the envelope evaluates to 5.
    EXPECT_FLOAT_EQ(5.0f, envelopes[0]->evaluate(1.25f));

    EnvelopeKey* key = envelopes[1]->getFirstKey();
    ASSERT_NE(nullptr, key);
    // Channel 1's line "Key 4.5 1 0 0.5" gives value 4.5, time 1 and span type 0 (ST_TCB). For
    // this span type the fourth field lands in tension.
    EXPECT_EQ(4.5f, key->m_value);
    EXPECT_EQ(1.0f, key->m_time);
    EXPECT_EQ(EnvelopeKey::ST_TCB, key->m_spantype);
    EXPECT_EQ(0.5f, key->m_tension);
    // Fields missing from the line keep their defaults.
    EXPECT_EQ(0.0f, key->m_continuity);
    EXPECT_EQ(0.0f, key->m_params[3]);
}

TEST(MotionReaderTest, BezierKeysHoldTheirHandlesInTheFirstFourParameters)
{
    // Handles a third of the way along straight spans, (0, 0) to (3, 3) to
    // (4.5, -1.5): the curve is those straight lines.
    std::vector<Reference<Envelope>> envelopes;
    // Each key reads value, time, span type 5 (ST_BEZIER2), then handle numbers. Taken as time and
    // value offsets, the middle key's pairs (-1, -1) and (0.5, -1.5) point from (3, 3) to (2, 2)
    // and (3.5, 1.5). Those points lie a third of the way back to (0, 0) and a third of the way on
    // to (4.5, -1.5).
    ASSERT_TRUE(loadMotion(writeText("bezier", "LWMO\n3\n\nNumChannels 1\nChannel 0\n{ Envelope\n  3\n"
                                               "  Key 0 0 5 0 0 1 1 0 0\n"
                                               "  Key 3 3 5 -1 -1 0.5 -1.5 0 0\n"
                                               "  Key -1.5 4.5 5 -0.5 1.5 0 0 0 0\n"
                                               "  Behaviors 1 1\n}\n"),
                           envelopes));
    ASSERT_EQ(1u, envelopes.size());
    const EnvelopeKey* middle = envelopes[0]->getKey(1);
    ASSERT_NE(nullptr, middle);
    EXPECT_EQ(EnvelopeKey::ST_BEZIER2, middle->m_spantype);
    const float handles[4] = {-1.0f, -1.0f, 0.5f, -1.5f};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(handles[i], middle->m_params[i]) << i;
    // For a Bézier key the handle numbers fill the parameters, so tension, continuity and bias
    // stay at zero.
    EXPECT_EQ(0.0f, middle->m_tension);
    EXPECT_EQ(0.0f, middle->m_continuity);
    EXPECT_EQ(0.0f, middle->m_bias);
    // There are 37 samples at steps of 0.125, from 0 to 4.5 inclusive; every step is exact in
    // binary.
    for (float t = 0.0f; t <= 4.5f; t += 0.125f)
    {
        // Slope 1 up to (3, 3), then slope -3 down to -1.5 at t = 4.5.
        float line = t <= 3.0f ? t : 3.0f - 3.0f * (t - 3.0f);
        // The evaluator finds the curve's time to within 1e-4.
        EXPECT_NEAR(line, envelopes[0]->evaluate(t), 1e-3f) << "at " << t;
    }
}

TEST(MotionReaderTest, MalformedFilesFailWithoutHanging)
{
    // The truncated cases below cut this text in three places. Before "Behaviors" the first
    // envelope is never closed. Before "  2" the key count is missing. Three bytes from the end
    // drops the final "}\r\n".
    std::string full(TWO_CHANNELS);
    // Failures inside a channel leave the list empty; earlier ones leave it alone.
    struct Case
    {
        const char* name;
        std::string text;
        // True when the failure comes after the channel count, where the vector ends up empty.
        // False when the vector keeps its one placeholder entry. "fewer channels than counted"
        // declares 3 but holds 1, so it fails inside the channels.
        bool insideChannels;
    } cases[] = {
        {"empty", "", false},
        {"no header", "LWSC\nNumChannels 1\n", false},
        {"no channel count", "LWMO\n3\nChannel 0\n", false},
        {"count on the last line", "LWMO\nNumChannels 0\n", false},
        {"missing Channel line", "LWMO\nNumChannels 1\n{ Envelope\n1\nKey 1 0\n}\n", true},
        {"missing Envelope line", "LWMO\nNumChannels 1\nChannel 0\n1\nKey 1 0\n}\n", true},
        {"ends inside the first envelope", full.substr(0, full.find("Behaviors")), true},
        {"ends before the key count", full.substr(0, full.find("  2\n")), true},
        {"ends inside the last envelope", full.substr(0, full.size() - 3), true},
        {"fewer channels than counted", "LWMO\nNumChannels 3\nChannel 0\n{ Envelope\n1\nKey 1 0\n}\n", true},
        {"empty first line", "\nLWMO\n", false},
    };
    for (const Case& c : cases)
    {
        std::vector<Reference<Envelope>> envelopes;
        // The single placeholder shows whether a failure cleared the vector or left it as it was.
        envelopes.push_back(new Envelope());
        EXPECT_FALSE(loadMotion(writeText("bad", c.text), envelopes)) << c.name;
        EXPECT_EQ(c.insideChannels ? 0u : 1u, envelopes.size()) << c.name;
    }
    std::vector<Reference<Envelope>> envelopes;
    // A path that cannot be opened also returns false.
    EXPECT_FALSE(loadMotion("no/such/file.mot", envelopes));
}

TEST(MotionReaderTest, KeysWithANumberThatIsNotFiniteAreRefusedWithTheirField)
{
    struct Case
    {
        const char* key;
        const char* what;
    };
    const Case cases[] = {
        {"Key nan 1 3 0 0 0 0 0 0 0", "value"},     {"Key inf 1 3 0 0 0 0 0 0 0", "value"},
        {"Key -inf 1 3 0 0 0 0 0 0 0", "value"},    {"Key 0 nan 3 0 0 0 0 0 0 0", "time"},
        {"Key 0 1 0 nan 0 0 0 0 0 0", "parameter"}, {"Key 0 1 0 0 0 inf 0 0 0 0", "parameter"},
        {"Key 0 1 5 0 0 0 nan 0 0 0", "parameter"},
    };
    for (const Case& c : cases)
    {
        testsupport::LogCapture log("motion-not-finite");
        // The first key is valid and only the second carries the bad number, so the check must
        // cover keys after the first.
        std::string path = writeText("notfinite", std::string("LWMO\nNumChannels 1\nChannel 0\n{ Envelope\n  2\n"
                                                              "  Key 0 0 3 0 0 0 0 0 0 0\n  ") +
                                                      c.key + "\n}\n");
        std::vector<Reference<Envelope>> envelopes;
        EXPECT_FALSE(loadMotion(path, envelopes)) << c.key;
        // A refused key leaves the vector empty, as other failures inside the channels do.
        EXPECT_TRUE(envelopes.empty()) << c.key;
        // The log line names the path, channel 0 and the field: value, time, or parameter. The
        // fourth field of a span-type-0 key also counts as a parameter here.
        EXPECT_TRUE(log.hasLine("Motion file " + path + ": channel 0 has a key whose " + c.what +
                                " is not a finite number"))
            << c.key;
    }
}

TEST(MotionReaderTest, HugeChannelCountFailsWithoutReservingIt)
{
    std::vector<Reference<Envelope>> envelopes;
    // One case counts two billion channels against the single one present; the other counts -4.
    // Both must return false.
    EXPECT_FALSE(loadMotion(writeText("huge", "LWMO\nNumChannels 2000000000\nChannel 0\n"), envelopes));
    EXPECT_FALSE(loadMotion(writeText("negative", "LWMO\nNumChannels -4\nChannel 0\n"), envelopes));
}

TEST(MotionReaderTest, LineReading)
{
    std::string longLine(400, 'a');
    // The file holds "first" with CRLF, two blank lines, an indented line, 400 'a's, and a last
    // line with no newline.
    std::string path = writeText("lines", "first\r\n\n\n   second line\n" + longLine + "\nlast");
    FILE* file = std::fopen(path.c_str(), "r");
    ASSERT_NE(nullptr, file);
    char buffer[256];
    // A null buffer or a zero size returns 0 without consuming a line: the next call still gets
    // "first".
    EXPECT_EQ(0, readMotionLine(file, nullptr, 256));
    EXPECT_EQ(0, readMotionLine(file, buffer, 0));
    // The length is measured before the carriage return is cut.
    EXPECT_EQ(6, readMotionLine(file, buffer, 256));
    EXPECT_STREQ("first", buffer);
    // Blank lines and the next line's indent are skipped.
    EXPECT_EQ(11, readMotionLine(file, buffer, 256));
    EXPECT_STREQ("second line", buffer);
    // An overlong line is cut to the buffer and its rest skipped.
    EXPECT_EQ(255, readMotionLine(file, buffer, 256));
    EXPECT_EQ(longLine.substr(0, 255), buffer);
    // A final line without a newline is still returned, with length 4.
    EXPECT_EQ(4, readMotionLine(file, buffer, 256));
    EXPECT_STREQ("last", buffer);
    // At end of file the result is -1 and the buffer holds an empty string.
    EXPECT_EQ(-1, readMotionLine(file, buffer, 256));
    EXPECT_STREQ("", buffer);
    std::fclose(file);
}
