#pragma once

#include "app/applicationadapter.h"
#include "core/processor.h"
#include "core/threadpinning.h"
#include "gldriverpin.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace apptest
{
// One hook call: its name and up to three arguments.
struct Call
{
    std::string hook;
    int a = 0;
    int b = 0;
    int c = 0;
    bool operator==(const Call& other) const
    {
        return hook == other.hook && a == other.a && b == other.b && c == other.c;
    }
};

inline std::ostream& operator<<(std::ostream& out, const Call& call)
{
    return out << call.hook << "(" << call.a << ", " << call.b << ", " << call.c << ")";
}

// An application that records every hook and lets a test script them.
class RecordingApplication : public ApplicationAdapter
{
public:
    // Unless asked to stay pinned, the test lifts the main thread's pin again:
    // parallel test processes would otherwise all share the first processor.
    explicit RecordingApplication(bool keepPinned = false)
    {
        if (!keepPinned)
        {
            Processor::restoreProcessAffinity();
            ThreadPinning::restoreProcessPriority();
        }
        ApplicationProperties props;
        setDefaultProperties(props);
        props.title = "shell test";
        setProperties(props);
    }

    ApplicationProperties& props() { return m_props; }

    void terminate() override
    {
        calls.push_back({"terminate"});
        ApplicationAdapter::terminate();
    }

    bool onPreInitiate() override
    {
        calls.push_back({"onPreInitiate"});
        if (cancels)
        {
            setCancelled();
            return false;
        }
        return preInitiate ? preInitiate() : true;
    }
    bool onInitiate() override
    {
        keepDriverLoaded();
        calls.push_back({"onInitiate"});
        return initiateHook ? initiateHook() : true;
    }
    void onTerminate() override { calls.push_back({"onTerminate"}); }
    void onUpdate() override
    {
        ++frames;
        if (update)
            update(frames);
        // A test that goes wrong must still end.
        if (frames == maxFrames)
            quit();
    }
    void onMouseMove(int x, int y) override { record({"onMouseMove", x, y}); }
    void onMouseDown(int x, int y, int button) override { record({"onMouseDown", x, y, button}); }
    void onMouseUp(int x, int y, int button) override { record({"onMouseUp", x, y, button}); }
    void onKeyDown(int key, int repeat) override { record({"onKeyDown", key, repeat}); }
    void onKeyUp(int key, int repeat) override { record({"onKeyUp", key, repeat}); }
    void onActivate() override { record({"onActivate"}); }
    void onDeactivate() override { record({"onDeactivate"}); }
    void onResize(int width, int height) override { calls.push_back({"onResize", width, height}); }

    // Mesa's software driver leaks a little (multisampled surfaces); it is
    // unloaded when the display closes, and the leak checker can then no
    // longer tell whose memory it was. Kept loaded, its leaks are matched by
    // the suppressions for the driver, wherever this system installs it.
    static void keepDriverLoaded() { testsupport::pinGLDriverLibraries(); }

    void record(const Call& call)
    {
        calls.push_back(call);
        input.push_back(call);
    }

    std::vector<Call> calls;
    std::vector<Call> input;
    std::function<bool()> preInitiate;
    // onPreInitiate records the user's choice not to start.
    bool cancels = false;
    std::function<bool()> initiateHook;
    std::function<void(int)> update;
    int frames = 0;
    int maxFrames = 5000;
};

// Set once a test has loaded the GL driver told to offer no more than 3.3:
// the driver stays loaded, and keeps that limit, for the rest of the process.
inline bool& driverVersionLimited()
{
    static bool limited = false;
    return limited;
}

// Runs each test in a private working directory, where the shell writes "log.txt".
class ShellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char buffer[4096];
        ASSERT_NE(nullptr, getcwd(buffer, sizeof(buffer)));
        m_previousDir = buffer;
        m_dir = testsupport::makeTempDir("shell");
        ASSERT_EQ(0, chdir(m_dir.c_str()));
    }
    void TearDown() override { ASSERT_EQ(0, chdir(m_previousDir.c_str())); }

    std::vector<std::string> logLines() const { return testsupport::splitLines(testsupport::readFile(m_dir + "/log.txt")); }

    std::string m_dir;
    std::string m_previousDir;
};

inline int countLines(const std::vector<std::string>& lines, const std::string& line)
{
    int count = 0;
    for (const std::string& l : lines)
        count += l == line ? 1 : 0;
    return count;
}

inline int indexOf(const std::vector<std::string>& lines, const std::string& line, size_t from = 0)
{
    for (size_t i = from; i < lines.size(); ++i)
    {
        if (lines[i] == line)
            return static_cast<int>(i);
    }
    return -1;
}

// Expects the lines to appear in this order (other lines may lie between).
inline ::testing::AssertionResult containsInOrder(const std::vector<std::string>& lines,
                                                  const std::vector<std::string>& expected)
{
    size_t from = 0;
    for (const std::string& line : expected)
    {
        int found = indexOf(lines, line, from);
        if (found < 0)
            return ::testing::AssertionFailure() << "missing in order: \"" << line << "\"";
        from = static_cast<size_t>(found) + 1;
    }
    return ::testing::AssertionSuccess();
}
}
