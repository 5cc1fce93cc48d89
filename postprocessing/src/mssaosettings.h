#pragma once

#include <istream>
#include <ostream>

// The stored settings of the ambient occlusion: the "MSAO" record, a
// four-character tag and three raw little-endian floats.
//
// read() takes the record into a copy and keeps it only when the tag matches
// and every field arrived; otherwise the settings stay as they were.
struct MSSAOSettings
{
    static constexpr const char* TAG = "MSAO";
    static constexpr int RECORD_SIZE = 16;

    MSSAOSettings();
    bool read(std::istream& stream);
    bool write(std::ostream& stream) const;

    float dMax;    // world distance within which geometry occludes
    float rMax;    // largest sampling radius in texels of a level
    float aoPower; // exponent of the visibility
};
