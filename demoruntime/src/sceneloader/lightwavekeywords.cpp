/*
 * Maps keyword rows to their text and finds the row a scene line belongs to by plain substring
 * search over one table kept in enum order.
 */
#include "lightwavekeywords.h"

#include "core/assert.h"

#include <cstring>

namespace
{
const char* const KEYWORDS[] = {
    "AddNullObject ",
    "AddBone",
    "BoneName",
    "BoneRestPosition",
    "BoneRestDirection",
    "BoneRestLength",
    "ScaleBoneStrength",
    "BoneStrength",
    "AddLight",
    "LightName",
    "ShadowType",
    "LightColor",
    "LightIntensity (envelope)",
    "LightIntensity",
    "LightType",
    "LightFalloffType",
    "LightRange",
    "LightConeAngle",
    "LightEdgeAngle",
    "LightProjImage",
    "AddCamera",
    "ObjectDissolve (envelope)",
    "LoadObjectLayer ",
    "NumChannels ",
    "Channel ",
    "TargetItem",
    "ParentItem",
    "PivotPosition ",
};
// Fails the build when the table and the enum disagree in length, since rows are looked up by enum
// value.
QV_STATIC_ASSERT_TABLE_SIZE(LK_MAX_KEYWORDS, KEYWORDS);
}

const char* const LIGHTWAVE_ENVELOPE_BEGIN = "{ Envelope";
const char* const LIGHTWAVE_ENVELOPE_KEY = "Key ";
const char* const LIGHTWAVE_ENVELOPE_BEHAVIORS = "Behaviors ";

const char* getLightwaveKeyword(int keyword)
{
    // Out-of-range rows, including LK_NONE, return an empty string instead of reading past the
    // table.
    if (keyword < 0 || keyword >= LK_MAX_KEYWORDS)
        return "";
    return KEYWORDS[keyword];
}

int findLightwaveKeyword(const char* line, bool haveCurrent, int* position)
{
    if (line == nullptr)
        return LK_NONE;
    for (int i = 0; i < LK_MAX_KEYWORDS; ++i)
    {
        // Skipping this row lets a line mentioning "LightColor" before any item fall through to
        // later rows or to LK_NONE.
        if (i == LK_LIGHT_COLOR && !haveCurrent)
            continue;
        // The keyword may stand anywhere in the line, so indentation is ignored and position
        // reports its offset.
        const char* found = std::strstr(line, KEYWORDS[i]);
        if (found != nullptr)
        {
            if (position != nullptr)
                *position = static_cast<int>(found - line);
            return i;
        }
    }
    return LK_NONE;
}
