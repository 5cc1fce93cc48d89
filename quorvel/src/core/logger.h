#pragma once

#include <cstdio>
#include <mutex>
#include <string>

// The process-wide text log "log.txt": nested sections indented by tabs,
// every entry flushed at once.
class Logger
{
public:
    static Logger* getInstance();
    static void destroyInstance();

    void open();
    // Opens another file than "log.txt" (tests).
    void open(const std::string& path);
    void close();

    void beginSection(const std::string& name);
    void endSection(const std::string& name);
    void log(const std::string& text);
    void logError(const char* file, const char* function, int line, const std::string& message);
    void logf(const char* format, ...) __attribute__((format(printf, 2, 3)));

    int getIndent() const { return m_indent; }

private:
    Logger();
    ~Logger();

    void writeLine(const std::string& text, int indent);

    int m_indent;
    FILE* m_file;
    std::recursive_mutex m_mutex;

    static Logger* s_instance;
};
