#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

// Index of the chain's enable flags and pass counts.
enum PostProcessingType
{
    PPT_BLUR = 0,
    PPT_GLOW,
    PPT_LIGHT_STREAKS,
    PPT_SSAO,
    PPT_DOF,
    PPT_MOTION_BLUR,
    PPT_RADIAL_BLUR,
    PPT_COUNT
};

// The blit programs, by blit program index (see selectBlitProgramIndex).
const int BLIT_PROGRAM_COUNT = 8;
const char* getBlitProgramName(int index);

// Bytes of the "BLIT" record and of the whole post-processing block (the
// record and the six engine records behind it).
const int BLIT_RECORD_SIZE = 95;
const int POST_PROCESSING_BLOCK_SIZE = 243;

// The settings of the final blit and the chain's switches: the "BLIT" record
// of a part's parameter file. Defaults are those of a fresh chain.
struct BlitSettings
{
    BlitSettings();

    float lutFade;          // "lut_fade"
    float distortParams[4]; // first three are "distortParams"
    float dofParams[4];     // "DOFParams"; the fourth is third - second when uploaded
    float gammaParams[2];   // (factor, gamma): "gammaParams"
    float noiseParams[3];   // the second is the frame time; the third is the grain
    bool enabled[PPT_COUNT];
    int32_t passes[PPT_COUNT];
};

// The blit program for a set of enable flags: 2 with glow, light streaks or
// radial blur, plus 4 with depth of field. The ambient-occlusion flag does not
// count, so the odd programs are never chosen.
int selectBlitProgramIndex(const bool enabled[PPT_COUNT]);

// Reads a "BLIT" record into settings. Nothing is changed unless the whole
// record reads and every pass count is above zero; a flag byte is true when
// it is not zero. Failures are logged.
bool readBlitRecord(std::istream& stream, BlitSettings& settings);
// Writes the record: tag, the float fields, flags as bytes 0 or 1, the
// pass counts. False when the stream fails.
bool writeBlitRecord(std::ostream& stream, const BlitSettings& settings);
