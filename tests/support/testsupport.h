#pragma once

#include <string>
#include <vector>

namespace testsupport
{
// Reads a whole text file; empty when it cannot be opened.
std::string readFile(const std::string& path);
// Reads a whole gzip-compressed (or plain) file; empty when it cannot be opened.
std::string readGzipFile(const std::string& path);
// Splits text into lines without their line ends.
std::vector<std::string> splitLines(const std::string& text);
// A fresh empty directory under the current working directory, private to
// this process (ctest runs the cases of one suite as parallel processes).
std::string makeTempDir(const std::string& name);

// Puts an environment variable back as it was when the scope ends, however it
// ends: a test that returns early must not leave it changed for the tests
// after it in the same process.
class EnvironmentVariableGuard
{
public:
    explicit EnvironmentVariableGuard(const char* name);
    ~EnvironmentVariableGuard();
    EnvironmentVariableGuard(const EnvironmentVariableGuard&) = delete;
    EnvironmentVariableGuard& operator=(const EnvironmentVariableGuard&) = delete;

private:
    std::string m_name;
    bool m_wasSet;
    std::string m_previous;
};
}
