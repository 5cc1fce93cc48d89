#include "gradientfile.h"

#include <fstream>

std::vector<unsigned char> loadGradient(const std::string& path)
{
    std::vector<unsigned char> buffer(GRADIENT_BYTES, 0);
    std::ifstream file(path, std::ios::binary);
    if (file.is_open())
    {
        file.read(reinterpret_cast<char*>(buffer.data()), GRADIENT_BYTES);
        return buffer;
    }
    for (int i = 0; i < GRADIENT_ENTRIES; ++i)
        buffer[i * 3 + 0] = buffer[i * 3 + 1] = buffer[i * 3 + 2] = static_cast<unsigned char>(i);
    return buffer;
}
