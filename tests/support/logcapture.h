#pragma once

#include <string>
#include <vector>

namespace testsupport
{
// Points the process log at a private file for the lifetime of the object,
// so a test can read back what the code under test logged.
class LogCapture
{
public:
    explicit LogCapture(const std::string& name = "log");
    ~LogCapture();

    std::vector<std::string> lines() const;
    // True when some line, without its indenting tabs, equals the text.
    bool hasLine(const std::string& text) const;
    // True when some line contains the text.
    bool contains(const std::string& text) const;
    const std::string& getPath() const { return m_path; }

private:
    std::string m_path;
};
}
