/*
 * Small file and environment helpers for tests: whole-file reads (plain or gzip), line splitting,
 * a scratch directory for each process, and a guard that restores one environment variable.
 */
#include "testsupport.h"

#include "core/gzstream.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace testsupport
{
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    // A stream that did not open gives no characters, so a missing file reads as empty.
    ss << in.rdbuf();
    return ss.str();
}

std::string readGzipFile(const std::string& path)
{
    gzifstream in(path.c_str());
    std::stringstream ss;
    if (in.is_open())
        ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream ss(text);
    std::string line;
    while (std::getline(ss, line))
        lines.push_back(line);
    return lines;
}

std::string makeTempDir(const std::string& name)
{
    // The process id in the name keeps parallel runs apart; anything left there by an earlier run
    // with the same id is removed first.
    std::filesystem::path dir = std::filesystem::current_path() / "tmp" / (name + "." + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

EnvironmentVariableGuard::EnvironmentVariableGuard(const char* name)
    : m_name(name)
{
    const char* current = getenv(name);
    m_wasSet = current != nullptr;
    // The value is copied now, because a later setenv or unsetenv may invalidate the pointer
    // getenv returned.
    m_previous = m_wasSet ? current : "";
}

EnvironmentVariableGuard::~EnvironmentVariableGuard()
{
    if (m_wasSet)
        setenv(m_name.c_str(), m_previous.c_str(), 1);
    else
        unsetenv(m_name.c_str());
}
}
