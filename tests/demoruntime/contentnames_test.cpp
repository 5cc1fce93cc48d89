/*
 * Checks the small text parsers that turn content-list attribute values into numbers and enums:
 * window-relative sizes, pixel formats, attachment types, feedback modes, filter and wrap names,
 * and yes/no flags. Each test runs a table of inputs, including null pointers, empty strings, near
 * misses and overflowing numbers, against the expected result. The filter and wrap tests also
 * check that a name that is absent or not known leaves its TextureState field unchanged.
 */
#include "contentnames.h"

#include <gtest/gtest.h>

namespace
{
// Returns a TextureState filled by setDefaultTextureState, so that each use starts from the same
// known values.
TextureState defaults()
{
    TextureState state;
    setDefaultTextureState(state);
    return state;
}
}

TEST(ContentNamesTest, SizesFollowTheWindowOrAreReadAsIntegers)
{
    struct Case
    {
        const char* width;
        const char* height;
        int expectedWidth, expectedHeight;
    };
    // The loop below starts each case at the 1280x720 window size. "screen/N" gives the window
    // size divided by N, so "screen/4" of 720 gives 180 and "screen / 3" gives 240. Leading spaces
    // are skipped, and "32px" is read as its leading number 32. Negative values are kept, as -8
    // and screen/-2 (giving -640) show. A number too big for int becomes 2147483647, and a huge
    // divisor gives 0.
    const Case cases[] = {
        {"screen", "screen", 1280, 720},
        {"screen/2", "screen/2", 640, 360},
        {"screen", "screen/4", 1280, 180},
        {"512", "256", 512, 256},
        {"  64", "32px", 64, 32},
        {"fullscreen", "screen / 3", 1280, 240},
        {"screen/abc", "screen/", 1280, 720},
        {"abc", "", 1280, 720},
        {"0", "-8", 0, -8},
        // A divisor of 0 gives no usable size instead of a division by zero.
        {"screen/0", "screen/0", 0, 0},
        {"screen/-2", "screen/3", -640, 240},
        {nullptr, nullptr, 1280, 720},
        {"99999999999999", "screen/99999999999", 2147483647, 0},
    };
    for (const Case& c : cases)
    {
        // Because each case starts from the window size, a text that cannot be read, such as "abc"
        // or "", gives the same result as "screen" in this table.
        int width = 1280, height = 720;
        parseSize(c.width, c.height, width, height);
        EXPECT_EQ(c.expectedWidth, width) << (c.width ? c.width : "null");
        EXPECT_EQ(c.expectedHeight, height) << (c.height ? c.height : "null");
    }
}

TEST(ContentNamesTest, PixelFormatNamesAreExactAndSkipTheUnnamedFormats)
{
    struct Case
    {
        const char* name;
        PixelFormat format;
    };
    // Names must match exactly. Capitals, a trailing space, a name that is not listed (such as
    // rgb_fp32), an empty string and null all give PF_UNKNOWN.
    const Case cases[] = {
        {"red_8", PF_RED_8},
        {"red_green_88", PF_RED_GREEN_88},
        {"rgb_888", PF_RGB_888},
        {"rgba_8888", PF_RGBA_8888},
        {"depth_16", PF_DEPTH_16},
        {"depth_24", PF_DEPTH_24},
        {"depth_32", PF_DEPTH_32},
        {"depth_stencil_24_8", PF_DEPTH_STENCIL_24_8},
        {"red_fp16", PF_RED_FP16},
        {"red_fp32", PF_RED_FP32},
        {"depth_fp32", PF_DEPTH_FP32},
        {"rgba_fp16", PF_RGBA_FP16},
        {"rgba_fp32", PF_RGBA_FP32},
        {"depth_stencil_fp32_8", PF_DEPTH_STENCIL_FP32_8},
        {"rgb_fp32", PF_UNKNOWN},
        {"RGBA_8888", PF_UNKNOWN},
        {"rgba_8888 ", PF_UNKNOWN},
        {"dxt1", PF_UNKNOWN},
        {"", PF_UNKNOWN},
        {nullptr, PF_UNKNOWN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.format, parsePixelFormat(c.name)) << (c.name ? c.name : "null");
}

TEST(ContentNamesTest, AttachmentTypesAndFeedbackModes)
{
    const char* names[] = {"color0", "color1", "color2", "color3", "color4", "color5",
                           "color6", "color7", "depth", "stencil", "depth_stencil"};
    // The eleven names map to 0 through 10 in table order, so the loop index is also the expected
    // value. Any name that is unknown, differently cased or null gives 11.
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(i, parseAttachmentType(names[i]));
    EXPECT_EQ(11, parseAttachmentType("color8"));
    EXPECT_EQ(11, parseAttachmentType("Depth"));
    EXPECT_EQ(11, parseAttachmentType(nullptr));

    // Only the exact text "separate" selects separate attributes. Anything else, including
    // "Separate" and null, falls back to interleaved.
    EXPECT_EQ(VBM_INTERLEAVED_ATTRIBS, parseVaryingBufferMode("interleaved"));
    EXPECT_EQ(VBM_SEPARATE_ATTRIBS, parseVaryingBufferMode("separate"));
    EXPECT_EQ(VBM_INTERLEAVED_ATTRIBS, parseVaryingBufferMode("Separate"));
    EXPECT_EQ(VBM_INTERLEAVED_ATTRIBS, parseVaryingBufferMode(nullptr));
}

TEST(ContentNamesTest, FilterAndWrapNamesChangeOnlyWhatTheyName)
{
    TextureState state = defaults();
    state.magFilter = NEAREST;
    state.minFilter = NEAREST;
    // "trilinear" is not a min-filter name, so minFilter keeps NEAREST while magFilter becomes
    // LINEAR.
    parseFilterModes("linear", "trilinear", state);
    EXPECT_EQ(LINEAR, state.magFilter);
    EXPECT_EQ(NEAREST, state.minFilter);
    // A null mag name leaves magFilter at LINEAR, and the min name is still applied.
    parseFilterModes(nullptr, "linear mipmap nearest", state);
    EXPECT_EQ(LINEAR, state.magFilter);
    EXPECT_EQ(LINEAR_MIPMAP_NEAREST, state.minFilter);
    const char* filters[] = {"nearest", "linear", "nearest mipmap nearest", "linear mipmap nearest",
                             "nearest mipmap linear", "linear mipmap linear"};
    // The six min-filter names, in this order, equal the enum values 0 to 5, which is why the
    // index can be compared with minFilter.
    for (int i = 0; i < 6; ++i)
    {
        parseFilterModes(nullptr, filters[i], state);
        EXPECT_EQ(i, state.minFilter);
    }

    state = defaults();
    parseWrapModes("edge", "mirrored repeat", "border", state);
    EXPECT_EQ(CLAMP_TO_EDGE, state.wrapS);
    EXPECT_EQ(MIRRORED_REPEAT, state.wrapT);
    EXPECT_EQ(CLAMP_TO_BORDER, state.wrapR);
    // "clamp" is not a wrap name and the R name is null, so T and R keep the mirrored-repeat and
    // border values set by the call above.
    parseWrapModes("repeat", "clamp", nullptr, state);
    EXPECT_EQ(REPEAT, state.wrapS);
    EXPECT_EQ(MIRRORED_REPEAT, state.wrapT);
    EXPECT_EQ(CLAMP_TO_BORDER, state.wrapR);
}

TEST(ContentNamesTest, YesNoTexts)
{
    // The table shows that the check looks at how the text starts and ignores case: "yes please"
    // and "10" count as true, while " yes", "y" and "on" do not.
    const char* yes[] = {"true", "TRUE", "Yes", "yes please", "1", "10"};
    const char* no[] = {"false", "no", "0", "on", "", "y", " yes"};
    for (const char* text : yes)
        EXPECT_TRUE(parseBoolean(text)) << text;
    for (const char* text : no)
        EXPECT_FALSE(parseBoolean(text)) << text;
    EXPECT_FALSE(parseBoolean(nullptr));
}
