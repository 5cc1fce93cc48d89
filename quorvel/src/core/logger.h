#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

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

    // A line held back by a LogHold: its depth below the indentation it
    // will be written at, and its text.
    struct HeldLine
    {
        int depth;
        std::string text;
    };
    // Writes held lines at the current indentation, in their order.
    void replay(const std::vector<HeldLine>& lines);

private:
    Logger();
    ~Logger();

    void writeLine(const std::string& text, int indent);
    // True when the calling thread holds its lines (and this one was kept).
    bool hold(const std::string& text, int depth);

    int m_indent;
    FILE* m_file;
    std::recursive_mutex m_mutex;

    static Logger* s_instance;
};

// While alive, holds back every line logged on the thread that made it, so
// that work done ahead of time on another thread can have its lines written
// later, where the work would have stood. Holds nest; the innermost keeps the lines.
class LogHold
{
public:
    LogHold();
    ~LogHold();
    LogHold(const LogHold&) = delete;
    LogHold& operator=(const LogHold&) = delete;

    // The lines held so far; the hold goes on keeping new ones.
    std::vector<Logger::HeldLine> take();

private:
    friend class Logger;
    std::vector<Logger::HeldLine> m_lines;
    int m_depth;
    LogHold* m_outer;
};
