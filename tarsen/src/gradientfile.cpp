/*
 * Reads a 768-byte RGB gradient into a buffer that starts all zero. A short file therefore leaves
 * its missing entries black. A file that cannot be opened, or is refused, is replaced by a grey
 * ramp instead.
 */
#include "gradientfile.h"

#include "core/logger.h"
#include "core/regularfile.h"

#include <fstream>

std::vector<unsigned char> loadGradient(const std::string& path)
{
    std::vector<unsigned char> buffer(GRADIENT_BYTES, 0);
    // Anything but a regular file counts as a missing one.
    std::ifstream file;
    // A refused path leaves the stream closed, which sends it down the grey-ramp path.
    if (!refuseNonRegularFile(path))
        file.open(path, std::ios::binary);
    if (file.is_open())
    {
        file.read(reinterpret_cast<char*>(buffer.data()), GRADIENT_BYTES);
        std::streamsize read = file.gcount();
        // For example, 600 bytes fill entries 0 to 199, and entries 200 to 255 stay black.
        if (read < GRADIENT_BYTES)
            Logger::getInstance()->logf("Gradient file %s holds %d of %d bytes: the entries after them are black",
                                        path.c_str(), static_cast<int>(read), GRADIENT_BYTES);
        else if (file.peek() != std::char_traits<char>::eof())
            Logger::getInstance()->logf("Gradient file %s is longer than %d bytes: the rest is left unread",
                                        path.c_str(), GRADIENT_BYTES);
        return buffer;
    }
    Logger::getInstance()->logf("Gradient file %s cannot be opened: a grey ramp takes its place", path.c_str());
    for (int i = 0; i < GRADIENT_ENTRIES; ++i)
        buffer[i * 3 + 0] = buffer[i * 3 + 1] = buffer[i * 3 + 2] = static_cast<unsigned char>(i);
    return buffer;
}
