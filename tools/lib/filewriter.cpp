/*
 * Writes a byte buffer as a whole file, through gzofstream when compressed is set and a truncating
 * binary std::ofstream otherwise. A shared template checks that the file opened, writes, closes
 * and reports stream failure. The caller then prints the path on error.
 */
#include "filewriter.h"

#include "core/gzstream.h"

#include <cstdio>
#include <fstream>

namespace
{
template <typename File>
bool writeAndClose(File& file, const void* data, size_t size)
{
    if (!file.is_open())
        return false;
    file.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    file.close();
    return !file.fail();
}
}

bool writeBinaryFile(const std::string& path, const void* data, size_t size, bool compressed)
{
    bool ok;
    if (compressed)
    {
        gzofstream file(path.c_str());
        ok = writeAndClose(file, data, size);
    }
    else
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        ok = writeAndClose(file, data, size);
    }
    if (!ok)
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return ok;
}
