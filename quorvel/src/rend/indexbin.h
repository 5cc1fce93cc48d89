#pragma once

#include <cstdint>

// A range of a mesh's indices drawn with one primitive type. The same 24 bytes
// as a record of an "RMSH" file.
struct IndexBin
{
    int32_t firstIndex;    // first index of the range, counted in indices
    int32_t lastIndex;     // firstIndex + indexCount - 1; carried along, not drawn from
    int32_t indexCount;    // indices in the range
    int32_t minVertex;     // smallest vertex number the range refers to
    int32_t maxVertex;     // largest vertex number the range refers to (inclusive)
    int32_t primitiveType; // a PrimitiveType value, kept as a plain int as read from files
};

static_assert(sizeof(IndexBin) == 24, "IndexBin is the 24-byte file record");
