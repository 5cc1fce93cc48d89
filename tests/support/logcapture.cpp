/*
 * Sends the logger singleton to a file in a fresh temporary directory for the object's lifetime
 * and reads it back line by line. The destructor destroys the logger again.
 */
#include "logcapture.h"

#include "core/logger.h"
#include "testsupport.h"

namespace testsupport
{
LogCapture::LogCapture(const std::string& name)
{
    m_path = makeTempDir(name) + "/log.txt";
    Logger::destroyInstance();
    Logger::getInstance()->open(m_path);
}

LogCapture::~LogCapture()
{
    Logger::destroyInstance();
}

std::vector<std::string> LogCapture::lines() const
{
    return splitLines(readFile(m_path));
}

bool LogCapture::hasLine(const std::string& text) const
{
    for (const std::string& line : lines())
    {
        // Leading tabs are skipped; a line that is empty or all tabs never matches. compare
        // returning 0 means the rest of the line equals text exactly.
        size_t start = line.find_first_not_of('\t');
        if (start != std::string::npos && line.compare(start, std::string::npos, text) == 0)
            return true;
    }
    return false;
}

bool LogCapture::contains(const std::string& text) const
{
    for (const std::string& line : lines())
    {
        if (line.find(text) != std::string::npos)
            return true;
    }
    return false;
}
}
