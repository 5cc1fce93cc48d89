/*
 * Implements the singleton log, created on first use under its own mutex. Each line goes either to
 * the calling thread's innermost LogHold, without locking, or to the file under the recursive
 * mutex at m_indent tabs. Holds on a thread form a stack through m_outer. Sections opened under a
 * hold change the hold's depth rather than m_indent, and replay later writes the held lines, or
 * holds them again if the replaying thread has a hold of its own.
 */
#include "core/logger.h"

#include <cstdarg>

Logger* Logger::s_instance = nullptr;

namespace
{
std::mutex& instanceMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The calling thread's innermost hold, if any.
thread_local LogHold* t_hold = nullptr;
}

// Pushes this hold onto the thread's stack; holds on one thread must end in reverse order of
// creation, since each destructor restores its outer hold.
LogHold::LogHold() : m_depth(0), m_outer(t_hold)
{
    t_hold = this;
}

LogHold::~LogHold()
{
    t_hold = m_outer;
}

std::vector<Logger::HeldLine> LogHold::take()
{
    std::vector<Logger::HeldLine> lines;
    lines.swap(m_lines);
    return lines;
}

bool Logger::hold(const std::string& text, int depth)
{
    if (t_hold == nullptr)
        return false;
    // The stored depth is the hold's current section depth plus the extra depth asked for.
    t_hold->m_lines.push_back(HeldLine{t_hold->m_depth + depth, text});
    return true;
}

void Logger::replay(const std::vector<HeldLine>& lines)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (const HeldLine& line : lines)
        if (!hold(line.text, line.depth))
            writeLine(line.text, m_indent + line.depth);
}

Logger* Logger::getInstance()
{
    std::lock_guard<std::mutex> lock(instanceMutex());
    if (!s_instance)
        s_instance = new Logger();
    return s_instance;
}

void Logger::destroyInstance()
{
    std::lock_guard<std::mutex> lock(instanceMutex());
    delete s_instance;
    s_instance = nullptr;
}

Logger::Logger() : m_indent(0), m_file(nullptr) {}

Logger::~Logger()
{
    close();
}

void Logger::open()
{
    open("log.txt");
}

void Logger::open(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Reopening closes the previous file, and "w" truncates the new one; if fopen fails, m_file is
    // null and writeLine drops every line.
    if (m_file)
        fclose(m_file);
    m_file = fopen(path.c_str(), "w");
}

void Logger::close()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_file)
        fclose(m_file);
    m_file = nullptr;
}

void Logger::writeLine(const std::string& text, int indent)
{
    if (!m_file)
        return;
    for (int i = 0; i < indent; ++i)
        fputc('\t', m_file);
    fputs(text.c_str(), m_file);
    fputc('\n', m_file);
    fflush(m_file);
}

void Logger::beginSection(const std::string& name)
{
    if (t_hold != nullptr)
    {
        hold("[" + name + "]", 0);
        // The opening line stays at the outer depth and the contents go one deeper; endSection
        // decrements first, so the closing line aligns with the opening one.
        ++t_hold->m_depth;
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    writeLine("[" + name + "]", m_indent);
    ++m_indent;
}

void Logger::endSection(const std::string& name)
{
    if (t_hold != nullptr)
    {
        --t_hold->m_depth;
        hold("[" + name + "]", 0);
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    --m_indent;
    writeLine("[" + name + "]", m_indent);
}

void Logger::log(const std::string& text)
{
    if (hold(text, 0))
        return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    writeLine(text, m_indent);
}

void Logger::logError(const char* file, const char* function, int line, const std::string& message)
{
    std::string where =
        std::string(file ? file : "") + " : " + (function ? function : "") + " +" + std::to_string(line);
    if (hold(where, 0))
    {
        // The message goes one level below its location line, as in the unheld path.
        hold(message, 1);
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    writeLine(where, m_indent);
    writeLine(message, m_indent + 1);
}

void Logger::logf(const char* format, ...)
{
    char buffer[2048];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 2047 characters.
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    log(buffer);
}
