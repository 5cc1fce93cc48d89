#pragma once

#include "core/array.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>
#include <vector>

// Building blocks of the tagged binary records: values as their raw
// little-endian memory image, counted element lists (a 32-bit count, then the
// raw records) and four-character tags. A short read shows in the stream's
// failure flags; the target keeps the bytes that were not read.

template <typename T>
inline std::istream& readRaw(std::istream& stream, T& value)
{
    return stream.read(reinterpret_cast<char*>(&value), sizeof(T));
}

template <typename T>
inline std::ostream& writeRaw(std::ostream& stream, const T& value)
{
    return stream.write(reinterpret_cast<const char*>(&value), sizeof(T));
}

// A bool is one byte in the stream; any non-zero byte reads as true (a raw
// copy of another byte value would not be a valid bool).
inline std::istream& readRaw(std::istream& stream, bool& value)
{
    unsigned char byte = 0;
    if (stream.read(reinterpret_cast<char*>(&byte), 1))
        value = byte != 0;
    return stream;
}

template <size_t N>
inline std::istream& readRaw(std::istream& stream, bool (&values)[N])
{
    unsigned char bytes[N];
    stream.read(reinterpret_cast<char*>(bytes), N);
    std::streamsize got = stream.gcount();
    for (std::streamsize i = 0; i < got; ++i)
        values[i] = bytes[i] != 0;
    return stream;
}

namespace streamhelpers
{
// Counts come from files: storage is reserved up front only up to this many
// elements, the rest grows as records actually arrive.
const uint32_t MAX_RESERVE = 4096;
}

// Reads a count and that many records. Only whole records are kept: when the
// stream ends early the list holds the records read so far and the stream is failed.
template <typename T>
inline std::istream& readVector(std::istream& stream, std::vector<T>& values)
{
    uint32_t count = 0;
    values.clear();
    if (!readRaw(stream, count))
        return stream;
    values.reserve(count < streamhelpers::MAX_RESERVE ? count : streamhelpers::MAX_RESERVE);
    for (uint32_t i = 0; i < count; ++i)
    {
        T value;
        if (!readRaw(stream, value))
            break;
        values.push_back(value);
    }
    return stream;
}

template <typename T>
inline std::ostream& writeVector(std::ostream& stream, const std::vector<T>& values)
{
    uint32_t count = static_cast<uint32_t>(values.size());
    writeRaw(stream, count);
    for (const T& value : values)
        writeRaw(stream, value);
    return stream;
}

// Reads a count and that many records into a freshly reserved array (the old
// elements are deleted). After a short read the array holds the whole records
// read so far and the stream is failed.
template <typename T>
inline std::istream& readArray(std::istream& stream, Array<T>& array)
{
    uint32_t count = 0;
    if (!readRaw(stream, count))
    {
        array.clear();
        return stream;
    }
    if (count <= streamhelpers::MAX_RESERVE)
    {
        array.reserve(count);
        array.setSize(count);
        uint32_t i = 0;
        for (; i < count; ++i)
            if (!readRaw(stream, array[static_cast<int>(i)]))
                break;
        if (i < count)
            array.setSize(i);
        return stream;
    }
    // A large count is only believed as far as the data goes.
    std::vector<T> staged;
    staged.reserve(streamhelpers::MAX_RESERVE);
    for (uint32_t i = 0; i < count; ++i)
    {
        T value;
        if (!readRaw(stream, value))
            break;
        staged.push_back(value);
    }
    array.reserve(static_cast<unsigned int>(staged.size()));
    array.setSize(static_cast<unsigned int>(staged.size()));
    for (size_t i = 0; i < staged.size(); ++i)
        array[static_cast<int>(i)] = staged[i];
    return stream;
}

template <typename T>
inline std::ostream& writeArray(std::ostream& stream, const Array<T>& array)
{
    uint32_t count = array.getSize();
    writeRaw(stream, count);
    for (uint32_t i = 0; i < count; ++i)
        writeRaw(stream, array[static_cast<int>(i)]);
    return stream;
}

// Reads four bytes and compares them with the expected characters; false on
// any difference or when the stream ends first. The bytes are consumed either way.
bool readTag(std::istream& stream, const char tag[4]);
std::ostream& writeTag(std::ostream& stream, const char tag[4]);
