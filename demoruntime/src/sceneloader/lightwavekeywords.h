#pragma once

// The keywords of a LightWave scene file ("LWSC", version 5) that the scene
// loader understands, in the order they are tested. A line belongs to the first
// keyword of this table that occurs anywhere in it, so a longer keyword that
// contains a shorter one comes first ("ScaleBoneStrength" before
// "BoneStrength", "NumChannels " before "Channel "). Trailing blanks are part
// of the keyword.
enum LightwaveKeyword
{
    LK_NONE = -1,
    LK_ADD_NULL_OBJECT = 0,
    LK_ADD_BONE,
    LK_BONE_NAME,
    LK_BONE_REST_POSITION,
    LK_BONE_REST_DIRECTION,
    LK_BONE_REST_LENGTH,
    LK_SCALE_BONE_STRENGTH,
    LK_BONE_STRENGTH,
    LK_ADD_LIGHT,
    LK_LIGHT_NAME,
    LK_SHADOW_TYPE,
    LK_LIGHT_COLOR,
    LK_LIGHT_INTENSITY_ENVELOPE,
    LK_LIGHT_INTENSITY,
    LK_LIGHT_TYPE,
    LK_LIGHT_FALLOFF_TYPE,
    LK_LIGHT_RANGE,
    LK_LIGHT_CONE_ANGLE,
    LK_LIGHT_EDGE_ANGLE,
    LK_LIGHT_PROJ_IMAGE,
    LK_ADD_CAMERA,
    LK_OBJECT_DISSOLVE_ENVELOPE,
    LK_LOAD_OBJECT_LAYER,
    LK_NUM_CHANNELS,
    LK_CHANNEL,
    LK_TARGET_ITEM,
    LK_PARENT_ITEM,
    LK_PIVOT_POSITION,
    LK_MAX_KEYWORDS
};

// The keyword text of a row ("" for LK_NONE and out-of-range values).
const char* getLightwaveKeyword(int keyword);

// The first row whose keyword occurs in line, LK_NONE when there is none.
// The "LightColor" row is only tested when haveCurrent is true (an item has
// been added). When position is not null it receives the offset of the
// keyword in the line.
int findLightwaveKeyword(const char* line, bool haveCurrent, int* position);

// Keywords inside envelope blocks.
extern const char* const LIGHTWAVE_ENVELOPE_BEGIN; // "{ Envelope"
extern const char* const LIGHTWAVE_ENVELOPE_KEY;   // "Key "
extern const char* const LIGHTWAVE_ENVELOPE_BEHAVIORS; // "Behaviors "
