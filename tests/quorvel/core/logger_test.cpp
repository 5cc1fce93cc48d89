/*
 * Tests the Logger singleton writing to a file. It covers indentation by section depth, error and
 * assertion entries, the 2047-character cut on formatted entries, and truncation on reopen. It
 * also covers LogHold, which keeps lines out of the file until they are taken and replayed
 * elsewhere. LoggerTest gives each test a fresh instance on its own file and destroys it
 * afterwards; qualifiedFunctionName is tested on its own.
 */
#include "core/assert.h"
#include "core/logger.h"
#include "testsupport.h"

#include <gtest/gtest.h>
#include <thread>

namespace
{
class LoggerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_path = testsupport::makeTempDir("logger") + "/log.txt";
        // Destroys any instance left by an earlier test so that open starts on a new one.
        Logger::destroyInstance();
        Logger::getInstance()->open(m_path);
    }
    void TearDown() override { Logger::destroyInstance(); }
    std::vector<std::string> lines() { return testsupport::splitLines(testsupport::readFile(m_path)); }

    std::string m_path;
};
}

TEST_F(LoggerTest, SectionsIndentTheirEntriesByOneTab)
{
    Logger* logger = Logger::getInstance();
    logger->beginSection("driver");
    logger->log("GL_VENDOR: test");
    logger->beginSection("limits");
    logger->log("deep");
    logger->endSection("limits");
    logger->endSection("driver");
    logger->log("after");
    // Both beginSection and endSection write the bracketed name at the outer depth; only the lines
    // between them are indented one tab further.
    std::vector<std::string> expected = {"[driver]", "\tGL_VENDOR: test", "\t[limits]", "\t\tdeep",
                                         "\t[limits]", "[driver]", "after"};
    EXPECT_EQ(expected, lines());
}

TEST_F(LoggerTest, ErrorEntryIsLocationThenMessageOneTabDeeper)
{
    Logger* logger = Logger::getInstance();
    logger->beginSection("s");
    logger->logError("src/file.cpp", "Foo::bar", 42, "bad thing");
    logger->endSection("s");
    std::vector<std::string> got = lines();
    // The section's two bracket lines surround the two lines of the error.
    ASSERT_EQ(4u, got.size());
    EXPECT_EQ("\tsrc/file.cpp : Foo::bar +42", got[1]);
    EXPECT_EQ("\t\tbad thing", got[2]);
}

TEST_F(LoggerTest, FormattedEntryIsCutTo2047Characters)
{
    std::string longText(5000, 'x');
    Logger::getInstance()->logf("%s", longText.c_str());
    Logger::getInstance()->logf("%d * %d", 1280, 720);
    std::vector<std::string> got = lines();
    ASSERT_EQ(2u, got.size());
    // 5000 characters come out as 2047, while the short entry is kept whole.
    EXPECT_EQ(2047u, got[0].size());
    EXPECT_EQ("1280 * 720", got[1]);
}

TEST_F(LoggerTest, UnbalancedEndSectionWritesWithoutTabs)
{
    Logger* logger = Logger::getInstance();
    logger->endSection("x");
    logger->log("flat");
    logger->beginSection("y");
    logger->log("still flat");
    // After an unmatched endSection, the next section's lines are not indented either.
    std::vector<std::string> expected = {"[x]", "flat", "[y]", "still flat"};
    EXPECT_EQ(expected, lines());
}

TEST_F(LoggerTest, ReopeningTruncatesThePreviousLog)
{
    Logger::getInstance()->log("first run");
    // Destroying the instance and opening the same path again starts the file empty.
    Logger::destroyInstance();
    Logger::getInstance()->open(m_path);
    Logger::getInstance()->log("second run");
    std::vector<std::string> expected = {"second run"};
    EXPECT_EQ(expected, lines());
}

namespace
{
struct Widget
{
    static bool check(int value)
    {
        QV_ASSERT(value == 3);
        return true; // execution goes on after a failed assertion
    }
};
}

TEST_F(LoggerTest, FailedAssertionIsRecordedAndExecutionContinues)
{
    EXPECT_TRUE(Widget::check(4));
    std::vector<std::string> got = lines();
    ASSERT_EQ(2u, got.size());
    // The location names the function with its anonymous-namespace qualifier, and the next line
    // holds the failed condition one tab deeper.
    EXPECT_NE(std::string::npos, got[0].find("logger_test.cpp : {anonymous}::Widget::check +"));
    EXPECT_EQ("\tvalue == 3", got[1]);
    EXPECT_TRUE(Widget::check(3));
    // A passing assertion writes nothing.
    EXPECT_EQ(2u, lines().size());
}

TEST_F(LoggerTest, NonBreakingAssertionWritesTheCallStack)
{
    // With the last argument false the failure is logged and the call returns, so the test goes on
    // to read the log.
    assertionFailed("f.cpp", "F::g", 7, "x", false);
    std::vector<std::string> got = lines();
    ASSERT_GT(got.size(), 3u);
    EXPECT_EQ("f.cpp : F::g +7", got[0]);
    EXPECT_EQ("\tx", got[1]);
    // The stack leads back to the code that reported the failure: its frame
    // is named after the record. (The handler's own frames are the
    // optimiser's to inline or fold into a tail call.)
    bool named = false;
    for (size_t i = 2; i < got.size(); ++i)
        named = named || got[i].find("NonBreakingAssertionWritesTheCallStack") != std::string::npos;
    EXPECT_TRUE(named) << testsupport::readFile(m_path);
}

TEST_F(LoggerTest, HeldLinesWaitForTheReplayAndTakeTheIndentationOfThatPlace)
{
    Logger* logger = Logger::getInstance();
    std::vector<Logger::HeldLine> held;
    // Held on another thread: the file sees none of it, and the main thread
    // logs on meanwhile.
    std::thread worker([&held] {
        LogHold hold;
        Logger* logger = Logger::getInstance();
        logger->log("decoding");
        logger->beginSection("inner");
        logger->logError("file.cpp", "decode", 7, "broken");
        logger->endSection("inner");
        // take hands the held lines back so they outlive the hold.
        held = hold.take();
    });
    worker.join();
    logger->log("main");
    // The file has only the main thread's line; the worker's lines went to its hold.
    EXPECT_EQ(std::vector<std::string>{"main"}, lines());

    logger->beginSection("content");
    // Replayed lines keep their depths relative to each other plus the current depth, here one.
    logger->replay(held);
    logger->endSection("content");
    std::vector<std::string> expected = {"main",         "[content]", "\tdecoding", "\t[inner]",
                                         "\t\tfile.cpp : decode +7", "\t\t\tbroken", "\t[inner]",
                                         "[content]"};
    EXPECT_EQ(expected, lines());
}

TEST_F(LoggerTest, HoldsNestAndAReplayUnderAHoldIsHeldAgain)
{
    Logger* logger = Logger::getInstance();
    std::vector<Logger::HeldLine> outerLines;
    {
        LogHold outer;
        logger->log("outer");
        std::vector<Logger::HeldLine> innerLines;
        {
            LogHold inner;
            logger->log("inner");
            innerLines = inner.take();
            // take empties the hold, so a second take returns nothing.
            EXPECT_TRUE(inner.take().empty());
        }
        // Replayed while outer is still alive, the inner lines are held by outer, after its own.
        logger->replay(innerLines);
        outerLines = outer.take();
    }
    // Nothing reached the file while either hold was alive.
    EXPECT_TRUE(lines().empty());
    ASSERT_EQ(2u, outerLines.size());
    EXPECT_EQ("outer", outerLines[0].text);
    EXPECT_EQ("inner", outerLines[1].text);
    // With the hold gone, lines reach the file again.
    logger->log("free");
    EXPECT_EQ(std::vector<std::string>{"free"}, lines());
}

TEST(QualifiedFunctionName, StripsReturnTypeAndArguments)
{
    // Keeps class and template qualifiers and drops the return type, the argument list, a trailing
    // const and the "[with ...]" part.
    EXPECT_EQ("Foo::bar", qualifiedFunctionName("void Foo::bar(int)"));
    EXPECT_EQ("Foo::Foo", qualifiedFunctionName("Foo::Foo()"));
    EXPECT_EQ("ns::Foo<int>::get", qualifiedFunctionName("const T* ns::Foo<int>::get() const [with T = int]"));
    EXPECT_EQ("Foo::operator()", qualifiedFunctionName("bool Foo::operator()(int)"));
    EXPECT_EQ("Reference<Node>::operator=", qualifiedFunctionName("Reference<T>& Reference<Node>::operator=(T*)"));
}
