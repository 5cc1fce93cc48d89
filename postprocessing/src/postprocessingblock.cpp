/*
 * Reads and writes the settings block as the blit record, then blur, glow, light streaks, ambient
 * occlusion, motion blur and radial blur, in that fixed order.
 */
#include "postprocessingblock.h"

#include "core/logger.h"

namespace
{
template <typename Record>
bool readRecord(std::istream& stream, Record& record)
{
    if (record.read(stream))
        return true;
    // Only the first record that fails is logged, since the chain in readPostProcessingBlock stops
    // there.
    Logger::getInstance()->logf("BlitEngine::readFromStream() unable to read the %s record", Record::TAG);
    return false;
}
}

bool readPostProcessingBlock(std::istream& stream, PostProcessingSettings& settings)
{
    // Records go into a copy, so a block that ends early leaves settings unchanged.
    PostProcessingSettings read;
    bool complete = readBlitRecord(stream, read.blit) && readRecord(stream, read.blur) &&
                    readRecord(stream, read.glow) && readRecord(stream, read.lightStreaks) &&
                    readRecord(stream, read.mssao) && readRecord(stream, read.motionBlur) &&
                    readRecord(stream, read.radialBlur);
    if (!complete)
        return false;
    settings = read;
    return true;
}

bool writePostProcessingBlock(std::ostream& stream, const PostProcessingSettings& settings)
{
    return writeBlitRecord(stream, settings.blit) && settings.blur.write(stream) && settings.glow.write(stream) &&
           settings.lightStreaks.write(stream) && settings.mssao.write(stream) &&
           settings.motionBlur.write(stream) && settings.radialBlur.write(stream);
}
