// The post-processing records: each effect record alone, read one after the
// other from the same bytes, and the whole block behind a "BLIT" record.
#include "../fuzzentries.h"

#include "postprocessingblock.h"

#include <sstream>

namespace
{
// Reads one record of the given type into a default-built object that is dropped afterwards, so
// only the read's success is reported.
template <typename Record>
bool readRecord(std::istream& stream)
{
    Record record;
    return record.read(stream);
}
}

bool fuzzEffectRecords(const uint8_t* data, size_t size)
{
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
    // Each call stands on the left of && so every reader runs even after an earlier one failed.
    // Each record starts where the one before it stopped reading, so the order here must match the
    // order the effects seed is written in.
    bool all = true;
    all = readRecord<BlurSettings>(stream) && all;
    all = readRecord<GlowSettings>(stream) && all;
    all = readRecord<LightStreaksSettings>(stream) && all;
    all = readRecord<RadialBlurSettings>(stream) && all;
    all = readRecord<MotionBlurSettings>(stream) && all;
    all = readRecord<EdgeDetectionSettings>(stream) && all;
    all = readRecord<MLAASettings>(stream) && all;
    all = readRecord<MSSAOSettings>(stream) && all;
    return all;
}

bool fuzzBlitBlock(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::istringstream record(bytes);
    BlitSettings blit;
    // The same bytes are read twice through separate streams: once as a lone blit record, once as
    // a whole block. The entry accepts only when both reads succeed.
    bool blitRead = readBlitRecord(record, blit);
    // The enabled flags reach selectBlitProgramIndex only after the record was accepted.
    if (blitRead)
        selectBlitProgramIndex(blit.enabled);

    std::istringstream block(bytes);
    PostProcessingSettings settings;
    return readPostProcessingBlock(block, settings) && blitRead;
}
