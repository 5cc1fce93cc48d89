/*
 * Holds a ':'-separated list of extensions and tests file names against it.
 */
#include "io/loader.h"

Loader::Loader(const std::string& extensions) : m_extensions(extensions) {}

Loader::~Loader() {}

bool Loader::canLoad(const std::string& fileName) const
{
    size_t dot = fileName.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string extension = fileName.substr(dot + 1);

    size_t start = 0;
    // Walks the list one piece at a time. For "a.jpeg" against "jpg:jpeg:jif:jfif", the piece
    // "jpg" (0..3) fails and "jpeg" (4..8) matches.
    while (start < m_extensions.size())
    {
        size_t end = m_extensions.find(':', start);
        if (end == std::string::npos)
            end = m_extensions.size();
        if (m_extensions.compare(start, end - start, extension) == 0 && end - start == extension.size())
            return true;
        start = end + 1;
    }
    return false;
}
