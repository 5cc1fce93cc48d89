/*
 * Maps the content list's texts onto render enums by their position in fixed tables, and reads its
 * sizes and yes/no values. Each table lists names in the order of the enum it serves, so the index
 * findName returns is cast straight to that enum, and a miss comes back as the table's count. The
 * size readers change values the caller has preset and leave them alone when the text cannot be
 * read.
 */
#include "contentnames.h"

#include "core/assert.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace
{
// Entry i must name the filter mode whose value is i, because parseMode casts the position
// straight to the mode.
const char* const FILTER_NAMES[] = {
    "nearest",
    "linear",
    "nearest mipmap nearest",
    "linear mipmap nearest",
    "nearest mipmap linear",
    "linear mipmap linear",
};
QV_STATIC_ASSERT_TABLE_SIZE(MAX_FILTER_MODES, FILTER_NAMES);

const char* const WRAP_NAMES[] = {
    "edge",
    "repeat",
    "border",
    "mirrored repeat",
};
QV_STATIC_ASSERT_TABLE_SIZE(MAX_WRAP_MODES, WRAP_NAMES);

// Null where a format has no name in the content list.
const char* const PIXEL_FORMAT_NAMES[] = {
    "red_8",
    "red_green_88",
    "rgb_888",
    "rgba_8888",
    "depth_16",
    "depth_24",
    "depth_32",
    "depth_stencil_24_8",
    "red_fp16",
    "red_fp32",
    "depth_fp32",
    "rgba_fp16",
    "rgba_fp32",
    nullptr, // PF_RGB_FP32
    "depth_stencil_fp32_8",
    nullptr, // PF_DXT1
    nullptr, // PF_DXT3
    nullptr, // PF_DXT5
};
// With one entry per format before PF_UNKNOWN, a miss in this table returns PF_UNKNOWN itself.
QV_STATIC_ASSERT_TABLE_SIZE(PF_UNKNOWN, PIXEL_FORMAT_NAMES);

const char* const ATTACHMENT_NAMES[] = {
    "color0", "color1", "color2", "color3", "color4", "color5", "color6", "color7", "depth", "stencil", "depth_stencil",
};
QV_STATIC_ASSERT_TABLE_SIZE(MAX_ATTACHMENTS, ATTACHMENT_NAMES);

// Position of text in a table of count names, or count.
int findName(const char* text, const char* const* names, int count)
{
    if (text == nullptr)
        return count;
    for (int i = 0; i < count; ++i)
    {
        // Null entries never match, so a format without a name can never be chosen; if a name
        // appears twice, the first position wins.
        if (names[i] != nullptr && std::strcmp(text, names[i]) == 0)
            return i;
    }
    return count;
}

template <typename Mode>
void parseMode(const char* text, const char* const* names, int count, Mode& mode)
{
    int found = findName(text, names, count);
    // On a miss, found equals count and mode keeps its earlier value.
    if (found < count)
        mode = static_cast<Mode>(found);
}

// A decimal integer at the start of text (blanks skipped), held within int.
bool readInteger(const char* text, int& value)
{
    char* end = nullptr;
    long read = std::strtol(text, &end, 10);
    if (end == text)
        return false;
    // long may be wider than int: on a 64-bit long, "99999999999" is clamped to INT_MAX instead of
    // wrapping.
    if (read > INT_MAX)
        read = INT_MAX;
    if (read < INT_MIN)
        read = INT_MIN;
    value = static_cast<int>(read);
    return true;
}

void parseOneSize(const char* text, int& value)
{
    if (text == nullptr)
        return;
    // "screen" may stand anywhere in the text, and the divisor follows the text's first slash. For
    // example, with value preset to 1280, "screen/4" gives 320, while "screen" or "screen/x" keep
    // 1280.
    if (std::strstr(text, "screen") != nullptr)
    {
        const char* slash = std::strchr(text, '/');
        int divisor = 1;
        if (slash == nullptr || !readInteger(slash + 1, divisor))
            divisor = 1;
        value = divisor == 0 ? 0 : value / divisor;
        return;
    }
    // strtol stops at the first non-digit, so "512px" reads as 512; a text without digits leaves
    // the preset.
    readInteger(text, value);
}
}

void parseFilterModes(const char* mag, const char* min, TextureState& state)
{
    parseMode(mag, FILTER_NAMES, MAX_FILTER_MODES, state.magFilter);
    parseMode(min, FILTER_NAMES, MAX_FILTER_MODES, state.minFilter);
}

void parseWrapModes(const char* s, const char* t, const char* r, TextureState& state)
{
    parseMode(s, WRAP_NAMES, MAX_WRAP_MODES, state.wrapS);
    parseMode(t, WRAP_NAMES, MAX_WRAP_MODES, state.wrapT);
    parseMode(r, WRAP_NAMES, MAX_WRAP_MODES, state.wrapR);
}

PixelFormat parsePixelFormat(const char* text)
{
    return static_cast<PixelFormat>(findName(text, PIXEL_FORMAT_NAMES, PF_UNKNOWN));
}

int parseAttachmentType(const char* text)
{
    return findName(text, ATTACHMENT_NAMES, MAX_ATTACHMENTS);
}

VaryingBufferMode parseVaryingBufferMode(const char* text)
{
    if (text != nullptr && std::strcmp(text, "separate") == 0)
        return VBM_SEPARATE_ATTRIBS;
    return VBM_INTERLEAVED_ATTRIBS;
}

void parseSize(const char* widthText, const char* heightText, int& width, int& height)
{
    parseOneSize(widthText, width);
    parseOneSize(heightText, height);
}

bool parseBoolean(const char* text)
{
    if (text == nullptr)
        return false;
    // These are prefix tests: "TRUE", "Yes please" and "10" are all true, while "on" is false.
    return strncasecmp(text, "true", 4) == 0 || strncasecmp(text, "yes", 3) == 0 || text[0] == '1';
}
