/*
 * Holds the final blit's stored settings: names the eight blit programs, fills a fresh chain's
 * defaults, picks the blit program from the enable flags, and reads and writes the "BLIT" record
 * in one fixed field order, so a written record reads back unchanged.
 */
#include "blitsettings.h"

#include "core/logger.h"
#include "core/streamhelpers.h"

namespace
{
// Bit 0 of the index adds ambient occlusion, bit 1 glow and bit 2 depth of field.
const char* const BLIT_PROGRAM_NAMES[BLIT_PROGRAM_COUNT] = {
    "post/blit",     "post/blit_ssao",     "post/blit_glow",     "post/blit_glow_ssao",
    "post/blit_dof", "post/blit_dof_ssao", "post/blit_dof_glow", "post/blit_dof_glow_ssao"};

const char* const TYPE_NAMES[PPT_COUNT] = {"blur", "glow", "light streaks", "ssao",
                                           "dof",  "motion blur", "radial blur"};

template <size_t N>
bool readFloats(std::istream& stream, float (&values)[N])
{
    for (float& value : values)
        if (!readRaw(stream, value))
            return false;
    return true;
}

template <size_t N>
void writeFloats(std::ostream& stream, const float (&values)[N])
{
    for (float value : values)
        writeRaw(stream, value);
}
}

const char* getBlitProgramName(int index)
{
    return index >= 0 && index < BLIT_PROGRAM_COUNT ? BLIT_PROGRAM_NAMES[index] : nullptr;
}

BlitSettings::BlitSettings() : lutFade(0.0f)
{
    for (float& v : distortParams)
        v = 0.0f;
    // Depth of field is strength 1, sharp up to 1 and fully blurred from 2; the fourth value, 1,
    // is 2 - 1.
    dofParams[0] = 1.0f;
    dofParams[1] = 1.0f;
    dofParams[2] = 2.0f;
    dofParams[3] = 1.0f;
    gammaParams[0] = 1.0f;
    gammaParams[1] = 1.0f;
    for (float& v : noiseParams)
        v = 0.0f;
    for (int i = 0; i < PPT_COUNT; ++i)
    {
        enabled[i] = false;
        passes[i] = 1;
    }
    passes[PPT_BLUR] = 4;
}

int selectBlitProgramIndex(const bool enabled[PPT_COUNT])
{
    int index = 0;
    // Example: glow with depth of field gives 2 + 4 = 6, "post/blit_dof_glow"; light streaks alone
    // gives 2, "post/blit_glow".
    if (enabled[PPT_GLOW] || enabled[PPT_LIGHT_STREAKS] || enabled[PPT_RADIAL_BLUR])
        index = 2;
    if (enabled[PPT_DOF])
        index += 4;
    return index;
}

bool readBlitRecord(std::istream& stream, BlitSettings& settings)
{
    Logger* logger = Logger::getInstance();
    if (!readTag(stream, "BLIT"))
    {
        logger->log("BlitEngine::readFromStream() expected a BLIT record");
        return false;
    }
    BlitSettings read;
    unsigned char flags[PPT_COUNT];
    // The record is 95 bytes: the 4-byte tag, 14 floats (lut fade and 13 parameters) making 56, 7
    // flag bytes, then 7 four-byte pass counts, which are read only if everything before them
    // arrived.
    bool complete = readRaw(stream, read.lutFade) && readFloats(stream, read.distortParams) &&
                    readFloats(stream, read.dofParams) && readFloats(stream, read.gammaParams) &&
                    readFloats(stream, read.noiseParams) &&
                    stream.read(reinterpret_cast<char*>(flags), PPT_COUNT);
    for (int i = 0; complete && i < PPT_COUNT; ++i)
        complete = static_cast<bool>(readRaw(stream, read.passes[i]));
    if (!complete)
    {
        logger->log("BlitEngine::readFromStream() the BLIT record ends early");
        return false;
    }
    for (int i = 0; i < PPT_COUNT; ++i)
    {
        read.enabled[i] = flags[i] != 0;
        // A count of zero or below rejects the whole record, logging for example "0 passes of
        // glow".
        if (read.passes[i] <= 0)
        {
            logger->logf("BlitEngine::readFromStream() %d passes of %s is out of range", read.passes[i],
                         TYPE_NAMES[i]);
            return false;
        }
    }
    settings = read;
    return true;
}

bool writeBlitRecord(std::ostream& stream, const BlitSettings& settings)
{
    writeTag(stream, "BLIT");
    writeRaw(stream, settings.lutFade);
    writeFloats(stream, settings.distortParams);
    writeFloats(stream, settings.dofParams);
    writeFloats(stream, settings.gammaParams);
    writeFloats(stream, settings.noiseParams);
    for (bool on : settings.enabled)
    {
        unsigned char byte = on ? 1 : 0;
        writeRaw(stream, byte);
    }
    for (int32_t count : settings.passes)
        writeRaw(stream, count);
    // Stream failure flags stay set once set, so this one check covers every earlier write.
    return static_cast<bool>(stream);
}
