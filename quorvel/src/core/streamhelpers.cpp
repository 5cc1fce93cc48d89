/*
 * Reads and writes the four-byte tags that open records; a read shorter than four bytes never
 * matches.
 */
#include "core/streamhelpers.h"

bool readTag(std::istream& stream, const char tag[4])
{
    char bytes[4] = {0, 0, 0, 0};
    stream.read(bytes, 4);
    if (stream.gcount() != 4)
        return false;
    for (int i = 0; i < 4; ++i)
        if (bytes[i] != tag[i])
            return false;
    return true;
}

std::ostream& writeTag(std::ostream& stream, const char tag[4])
{
    return stream.write(tag, 4);
}
