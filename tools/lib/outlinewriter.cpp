/*
 * Lays out outline shapes in the ".ol" format and writes them to disk. serializeOutlines appends
 * every count and float to one string through the helpers below. writeOutlineFile hands that
 * string to writeBinaryFile with the last flag false; the parameter files pass true there.
 */
#include "outlinewriter.h"

#include "filewriter.h"

#include <cstdint>
#include <cstring>

namespace
{
void appendBytes(std::string& out, const void* data, size_t size)
{
    // The file is little-endian, as is every platform the demo runs on.
    out.append(static_cast<const char*>(data), size);
}

void appendInt(std::string& out, int32_t value)
{
    appendBytes(out, &value, sizeof(value));
}

void appendFloat(std::string& out, float value)
{
    appendBytes(out, &value, sizeof(value));
}
}

std::string serializeOutlines(const std::vector<OutlineShape>& shapes)
{
    std::string out;
    // One shape of three points takes 4 + 4 + 3 * 16 = 56 bytes.
    appendInt(out, int32_t(shapes.size()));
    for (const OutlineShape& shape : shapes)
    {
        appendInt(out, int32_t(shape.size()));
        for (const OutlinePoint& point : shape)
        {
            appendFloat(out, point.x);
            appendFloat(out, point.y);
            appendFloat(out, point.nx);
            appendFloat(out, point.ny);
        }
    }
    return out;
}

bool writeOutlineFile(const std::string& path, const std::vector<OutlineShape>& shapes)
{
    std::string bytes = serializeOutlines(shapes);
    return writeBinaryFile(path, bytes.data(), bytes.size(), false);
}
