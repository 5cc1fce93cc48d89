#pragma once

#include "rend/framebuffer.h"
#include "rend/pixelformat.h"
#include "rend/program.h"
#include "rend/texture.h"

// The name tables of the content list. Texts are compared exactly and
// case-sensitively; a null text stands for an absent attribute.

// Sets the filters named by mag and min; unknown names leave a filter as it was.
void parseFilterModes(const char* mag, const char* min, TextureState& state);
// Sets the wraps named by s, t and r; unknown names leave a wrap as it was.
void parseWrapModes(const char* s, const char* t, const char* r, TextureState& state);
// The named format, or PF_UNKNOWN.
PixelFormat parsePixelFormat(const char* text);
// The named slot, or MAX_ATTACHMENTS.
int parseAttachmentType(const char* text);
// "interleaved" or "separate"; anything else is interleaved.
VaryingBufferMode parseVaryingBufferMode(const char* text);
// Sizes of render targets, on values preset to the window size: a text holding
// "screen" keeps the window size divided by the integer after its first "/"
// (0 for a divisor of 0, which no target can have); other texts are read as
// a decimal integer, and a text without one keeps the preset value.
void parseSize(const char* widthText, const char* heightText, int& width, int& height);
// A yes/no text: beginning with "true", "yes" or "1" is true, any letter case.
bool parseBoolean(const char* text);
