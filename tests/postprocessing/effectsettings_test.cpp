/*
 * Checks the binary records of the effect settings: each starts with a four-byte tag, followed by
 * raw floats in the records that have fields, and is read back only when complete and under its
 * own tag. written and floatAt turn a record into bytes and pick floats out by byte offset;
 * checkRecordFrame holds the rules common to every record type, and the layout tests pin which
 * field sits at which offset. The last test shows records of different types following each other
 * in one stream.
 */
#include "effectsettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

namespace
{
// Asserts that write succeeded and returns exactly the bytes written, so sizes and offsets can be
// compared directly.
template <typename Settings>
std::string written(const Settings& settings)
{
    std::ostringstream out(std::ios::binary);
    EXPECT_TRUE(settings.write(out));
    return out.str();
}

// memcpy copies the four bytes whatever their alignment in the string; the offset counts from the
// record's first byte, tag included.
float floatAt(const std::string& bytes, size_t offset)
{
    float value = 0.0f;
    std::memcpy(&value, bytes.data() + offset, sizeof(float));
    return value;
}

// Size, tag, and a reader that rejects the record under any other tag and
// when it ends early, keeping what it had.
template <typename Settings>
void checkRecordFrame(const Settings& changed)
{
    SCOPED_TRACE(Settings::TAG);
    const std::string bytes = written(Settings());
    // The default object fixes size and tag, and its bytes are the reference for "nothing changed"
    // in the cases below.
    ASSERT_EQ(size_t(Settings::RECORD_SIZE), bytes.size());
    EXPECT_EQ(std::string(Settings::TAG), bytes.substr(0, 4));

    // Round trip of changed values into defaults.
    {
        std::istringstream in(written(changed), std::ios::binary);
        Settings read;
        EXPECT_TRUE(read.read(in));
        EXPECT_EQ(written(changed), written(read));
        // tellg equal to RECORD_SIZE shows the reader consumed the whole record and nothing past
        // it.
        EXPECT_EQ(Settings::RECORD_SIZE, int(in.tellg()));
    }
    // Another tag: refused, nothing changed.
    {
        std::string other = written(changed);
        // Flipping the fourth tag byte between 'X' and 'Y' makes it differ from the original
        // whatever that byte was.
        other[3] = other[3] == 'X' ? 'Y' : 'X';
        std::istringstream in(other, std::ios::binary);
        Settings read;
        EXPECT_FALSE(read.read(in));
        EXPECT_EQ(bytes, written(read));
    }
    // Cut anywhere inside the record: refused, nothing changed.
    for (int length = 0; length < Settings::RECORD_SIZE; ++length)
    {
        // Lengths 0 to RECORD_SIZE - 1: for the 20-byte glow record that is an empty stream, part
        // of the tag, the tag alone and every cut inside the colour floats.
        std::istringstream in(written(changed).substr(0, size_t(length)), std::ios::binary);
        Settings read;
        EXPECT_FALSE(read.read(in)) << "record cut to " << length << " bytes";
        EXPECT_EQ(bytes, written(read)) << "record cut to " << length << " bytes";
    }
}
}

TEST(EffectSettings, TagOnlyRecordsFrameAndReject)
{
    checkRecordFrame(BlurSettings());
    checkRecordFrame(MotionBlurSettings());
    checkRecordFrame(EdgeDetectionSettings());
    checkRecordFrame(MLAASettings());
}

TEST(EffectSettings, GlowRecordDefaultsAndLayout)
{
    GlowSettings defaults;
    std::string bytes = written(defaults);
    // Tag at bytes 0 to 3, then the colour floats at 4, 8, 12 and 16.
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(0.5f, floatAt(bytes, 4 + 4 * i));

    GlowSettings changed;
    changed.color.set(1.0f, 0.25f, -2.0f, 8.0f);
    bytes = written(changed);
    EXPECT_FLOAT_EQ(1.0f, floatAt(bytes, 4));
    // z at 12 and w at 16 pin the x, y, z, w order of the colour.
    EXPECT_FLOAT_EQ(-2.0f, floatAt(bytes, 12));
    EXPECT_FLOAT_EQ(8.0f, floatAt(bytes, 16));
    checkRecordFrame(changed);
}

TEST(EffectSettings, LightStreaksRecordDefaultsAndLayout)
{
    const std::string bytes = written(LightStreaksSettings());
    const float expected[16] = {0.5f,  0.5f,    0.5f,   2.0f,  1.0f, 1.0f,    -1.0f,  1.0f,
                                0.25f, 0.1875f, 0.125f, 0.06f, 0.25f, 0.1875f, 0.125f, 0.06f};
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(expected[i], floatAt(bytes, size_t(4 + 4 * i))) << "field float " << i;

    LightStreaksSettings changed;
    changed.color.set(0.1f, 0.2f, 0.3f, 0.4f);
    changed.directions[0].set(2.0f, 0.0f);
    changed.directions[1].set(0.0f, -3.0f);
    changed.weights[0].set(1.0f, 2.0f, 3.0f, 4.0f);
    changed.weights[1].set(5.0f, 6.0f, 7.0f, 8.0f);
    const std::string changedBytes = written(changed);
    // Colour at 4 to 19, directions[0] at 20, directions[1] at 28 so its y sits at 32, weights[0]
    // at 36, weights[1] at 52 with w at 64: 68 bytes in all.
    EXPECT_FLOAT_EQ(-3.0f, floatAt(changedBytes, 32));
    EXPECT_FLOAT_EQ(5.0f, floatAt(changedBytes, 52));
    EXPECT_FLOAT_EQ(8.0f, floatAt(changedBytes, 64));
    checkRecordFrame(changed);
}

TEST(EffectSettings, RadialBlurRecordDefaultsAndLayout)
{
    const std::string bytes = written(RadialBlurSettings());
    const float expected[8] = {0.5f, 0.5f, 0.5f, 2.0f, 0.5f, 0.5f, 0.0f, 1.0f};
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(expected[i], floatAt(bytes, size_t(4 + 4 * i))) << "field float " << i;

    RadialBlurSettings changed;
    changed.color.set(0.9f, 0.8f, 0.7f, 0.6f);
    changed.origin.set(0.25f, 0.75f);
    changed.params.set(0.1f, 0.5f);
    const std::string changedBytes = written(changed);
    // Colour at 4 to 19, origin at 20 and params at 28, so params.y is at 32 and the record is 36
    // bytes.
    EXPECT_FLOAT_EQ(0.25f, floatAt(changedBytes, 20));
    EXPECT_FLOAT_EQ(0.5f, floatAt(changedBytes, 32));
    checkRecordFrame(changed);
}

TEST(EffectSettings, RecordsFollowEachOtherInOneStream)
{
    GlowSettings glow;
    glow.color.set(1.0f, 1.0f, 1.0f, 1.0f);
    RadialBlurSettings radial;
    radial.origin.set(0.1f, 0.9f);
    std::ostringstream out(std::ios::binary);
    ASSERT_TRUE(BlurSettings().write(out));
    ASSERT_TRUE(glow.write(out));
    ASSERT_TRUE(radial.write(out));
    // Blur is tag only (4 bytes), glow tag plus four floats (20), radial blur tag plus eight
    // floats (36).
    EXPECT_EQ(size_t(4 + 20 + 36), out.str().size());

    std::istringstream in(out.str(), std::ios::binary);
    BlurSettings blur;
    GlowSettings glowRead;
    RadialBlurSettings radialRead;
    EXPECT_TRUE(blur.read(in));
    EXPECT_TRUE(glowRead.read(in));
    EXPECT_TRUE(radialRead.read(in));
    EXPECT_FLOAT_EQ(1.0f, glowRead.color.w);
    EXPECT_FLOAT_EQ(0.9f, radialRead.origin.y);
    // Read in the wrong order, the second record is refused.
    std::istringstream swapped(out.str(), std::ios::binary);
    EXPECT_TRUE(blur.read(swapped));
    // After blur's four bytes the stream stands at glow's tag, which the radial blur reader
    // refuses.
    EXPECT_FALSE(radialRead.read(swapped));
}
