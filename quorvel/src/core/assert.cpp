/*
 * Implements the assertion handler and its helpers. assertionFailed logs the failure and calls any
 * observer set through setAssertionObserver. It then raises SIGTRAP when /proc/self/status shows a
 * tracer, or logs a demangled call stack when no break was asked. qualifiedFunctionName trims
 * pretty signatures for QV_ASSERT, which always asks for a break, so its failures never log the
 * stack.
 */
#include "core/assert.h"

#include "core/logger.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <execinfo.h>
#include <fstream>

bool isDebuggerAttached()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
    {
        // The value after the 10-character "TracerPid:" key is the tracer's process id, which is 0
        // when the process is not traced.
        if (line.compare(0, 10, "TracerPid:") == 0)
            return std::atoi(line.c_str() + 10) != 0;
    }
    return false;
}

std::string qualifiedFunctionName(const char* prettyFunction)
{
    std::string s(prettyFunction ? prettyFunction : "");
    // Cut the argument list: the first '(' that is not part of "operator()".
    size_t paren = std::string::npos;
    int angle = 0;
    for (size_t i = 0; i < s.size(); ++i)
    {
        char c = s[i];
        if (c == '<')
            ++angle;
        else if (c == '>')
            --angle;
        else if (c == '(' && angle == 0)
        {
            // For "operator()" the '(' and its ')' are both skipped, so the next '(' starts the
            // argument list.
            if (i >= 8 && s.compare(i - 8, 8, "operator") == 0 && i + 1 < s.size() && s[i + 1] == ')')
            {
                ++i;
                continue;
            }
            paren = i;
            break;
        }
    }
    // Example: "void Foo::bar(int)" gives head "void Foo::bar" and then "Foo::bar"; blanks inside
    // template arguments such as "std::map<int, int>" are not treated as separators.
    std::string head = s.substr(0, paren);
    // Drop the return type: the name starts after the last blank outside templates.
    angle = 0;
    size_t start = 0;
    for (size_t i = 0; i < head.size(); ++i)
    {
        char c = head[i];
        if (c == '<')
            ++angle;
        else if (c == '>')
            --angle;
        else if (c == ' ' && angle == 0)
            start = i + 1;
    }
    std::string name = head.substr(start);
    // A return type written as "int *Foo::get()" leaves "*Foo::get", which is stripped to
    // "Foo::get".
    while (!name.empty() && (name[0] == '*' || name[0] == '&'))
        name.erase(0, 1);
    return name;
}

namespace
{
AssertionObserver s_assertionObserver = nullptr;

std::string demangleFrame(const char* symbol)
{
    // "binary(mangled+0x1f) [0x...]"
    std::string line(symbol);
    size_t open = line.find('(');
    size_t plus = line.find('+', open);
    // A line without a "(name+offset" part, or with an empty name, is logged as it is.
    if (open == std::string::npos || plus == std::string::npos || plus == open + 1)
        return line;
    std::string mangled = line.substr(open + 1, plus - open - 1);
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
    if (status != 0 || !demangled)
        return line;
    // Keeps the binary name and the "+offset) [address]" tail around the demangled name;
    // __cxa_demangle allocates with malloc, so free releases it.
    std::string result = line.substr(0, open + 1) + demangled + line.substr(plus);
    std::free(demangled);
    return result;
}
}

void logCallStack()
{
    void* frames[64];
    // At most 64 frames are taken, starting with logCallStack's own frame.
    int count = backtrace(frames, 64);
    char** symbols = backtrace_symbols(frames, count);
    Logger* logger = Logger::getInstance();
    for (int i = 0; i < count; ++i)
        logger->log(symbols ? demangleFrame(symbols[i]) : std::string("?"));
    // backtrace_symbols returns one block for all the strings; when it fails, each frame is logged
    // as "?".
    std::free(symbols);
}

void setAssertionObserver(AssertionObserver observer)
{
    s_assertionObserver = observer;
}

void assertionFailed(const char* file, const char* function, int line, const char* expression,
                     bool breakIntoDebugger)
{
    Logger::getInstance()->logError(file, function, line, expression ? expression : "");
    if (s_assertionObserver)
        s_assertionObserver(file, line, expression ? expression : "");
    if (breakIntoDebugger)
    {
        // With no debugger attached a breakpoint would end the process; the
        // program goes on instead, with the record in the log.
        if (isDebuggerAttached())
            std::raise(SIGTRAP);
        return;
    }
    logCallStack();
}
