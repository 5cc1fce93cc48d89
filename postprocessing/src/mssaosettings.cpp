/*
 * Stores the settings record as its tag, then dMax, rMax and aoPower, in the same order for
 * reading and writing.
 */
#include "mssaosettings.h"

#include "core/streamhelpers.h"

MSSAOSettings::MSSAOSettings() : dMax(2.5f), rMax(7.0f), aoPower(1.0f) {}

bool MSSAOSettings::read(std::istream& stream)
{
    if (!readTag(stream, TAG))
        return false;
    MSSAOSettings read;
    if (!readRaw(stream, read.dMax) || !readRaw(stream, read.rMax) || !readRaw(stream, read.aoPower))
        return false;
    *this = read;
    return true;
}

bool MSSAOSettings::write(std::ostream& stream) const
{
    writeTag(stream, TAG);
    writeRaw(stream, dMax);
    writeRaw(stream, rMax);
    writeRaw(stream, aoPower);
    // Only the stream's final state is reported, so a failed tag or field write anywhere leaves
    // this returning false.
    return static_cast<bool>(stream);
}
