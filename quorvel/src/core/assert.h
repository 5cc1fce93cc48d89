#pragma once

#include <string>

// The assertion handler: records the failure in the log, then breaks into a
// debugger when one is attached, or writes the call stack when no break is asked.
// Execution always continues after it.
void assertionFailed(const char* file, const char* function, int line, const char* expression,
                     bool breakIntoDebugger);

// Called by the handler after it has logged a failure (null for none). Tests
// that must not let an assertion pass unnoticed, such as the fuzz targets, set one.
typedef void (*AssertionObserver)(const char* file, int line, const char* expression);
void setAssertionObserver(AssertionObserver observer);

// "Foo::bar" out of a compiler's pretty function signature.
std::string qualifiedFunctionName(const char* prettyFunction);

// True when a tracer (debugger) is attached to this process.
bool isDebuggerAttached();

// Writes the current thread's call stack to the log, one entry per frame.
void logCallStack();

#define QV_ASSERT(expression)                                                                   \
    do                                                                                          \
    {                                                                                           \
        if (!(expression))                                                                      \
            assertionFailed(__FILE__, qualifiedFunctionName(__PRETTY_FUNCTION__).c_str(),       \
                            __LINE__, #expression, true);                                       \
    } while (0)

// Build-time check that a lookup table has one entry per enumerator.
#define QV_STATIC_ASSERT_TABLE_SIZE(count, table)                                               \
    static_assert((count) == (sizeof(table) / sizeof((table)[0])),                              \
                  "table " #table " needs one entry per enumerator")
