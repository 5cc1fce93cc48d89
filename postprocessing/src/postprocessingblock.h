#pragma once

#include "blitsettings.h"
#include "effectsettings.h"
#include "mssaosettings.h"

#include <istream>
#include <ostream>

// The post-processing block at the head of a part's parameter file: the
// "BLIT" record and, right behind it, the records of the blur, glow, light
// streaks, ambient occlusion, motion blur and radial blur, 243 bytes in all.
// It needs no OpenGL: the content tools write it, and the blit engine reads
// it here before handing the values to its engines.
struct PostProcessingSettings
{
    BlitSettings blit;
    BlurSettings blur;
    GlowSettings glow;
    LightStreaksSettings lightStreaks;
    MSSAOSettings mssao;
    MotionBlurSettings motionBlur;
    RadialBlurSettings radialBlur;
};

// Reads the whole block into settings, all or nothing: when a record is
// missing, cut short or out of range the settings stay as they were and the
// record is named in the log.
bool readPostProcessingBlock(std::istream& stream, PostProcessingSettings& settings);
// Writes the block; false when the stream fails.
bool writePostProcessingBlock(std::ostream& stream, const PostProcessingSettings& settings);
