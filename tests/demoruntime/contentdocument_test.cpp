/*
 * Tests the check that runs before the XML parser. findInvalidUtf8 returns the offset of the first
 * byte that breaks UTF-8, or npos when there is none. loadContentDocument refuses, and logs the
 * reason for, a file that is not UTF-8 or a path that is not a regular file.
 */
#include "contentdocument.h"

#include "logcapture.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <tinyxml.h>

TEST(ContentDocument, FindsTheFirstByteThatIsNotWellFormedUtf8)
{
    struct Case
    {
        const char* name;
        std::string text;
        size_t expected;
    };
    // npos means every byte is well-formed. Any other value is the offset of the first bad byte,
    // and for a sequence that breaks, that offset is its lead byte: "lead cut by the end" expects
    // 3, where the lead stands, not the end of the text.
    const size_t NONE = std::string::npos;
    const Case cases[] = {
        {"ascii", "<demo a=\"1\"/>", NONE},
        {"two, three and four bytes", "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5", NONE},
        {"last code point", "\xf4\x8f\xbf\xbf", NONE},
        {"stray continuation", "ab\x80", 2},
        {"lead cut by the end", "abc\xf2\x80\x80", 3},
        {"lead before ascii", "a\xc4z", 1},
        {"overlong two bytes", "\xc1\xbf", 0},
        {"overlong three bytes", "\xe0\x9f\xbf", 0},
        {"overlong four bytes", "\xf0\x8f\xbf\xbf", 0},
        {"past the last code point", "x\xf4\x90\x80\x80", 1},
        {"no lead byte", "\xff", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, findInvalidUtf8(c.text)) << c.name;
}

TEST(ContentDocument, RefusesAFileThatIsNotUtf8BeforeTheParserSeesIt)
{
    const std::string path = testsupport::makeTempDir("contentdocument") + "/demo.xml";
    // "<demo>\n" is 7 bytes and "<models" is 7 more, so the lead byte that the end cuts off sits
    // at offset 14, the number the log line must give.
    std::ofstream(path, std::ios::binary) << "<demo>\n<models\xf2";
    testsupport::LogCapture log("contentdocumentlog");
    TiXmlDocument document;
    EXPECT_FALSE(loadContentDocument(path, document));
    EXPECT_TRUE(log.contains("Unable to load " + path + ": not UTF-8 text at byte 14"));

    // The file is truncated and rewritten with a well-formed multi-byte sequence, so the same path
    // now loads.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "<demo>\xc3\xa9</demo>";
    EXPECT_TRUE(loadContentDocument(path, document));
}

TEST(ContentDocument, RefusesADirectoryBeforeTheParserTakesItsSizeForTheFiles)
{
    const std::string path = testsupport::makeTempDir("contentdocument") + "/demo.xml";
    std::filesystem::create_directory(path);
    testsupport::LogCapture log("contentdocumentlog");
    TiXmlDocument document;
    EXPECT_FALSE(loadContentDocument(path, document));
    // Two lines are expected: first the reason, which names the kind of path, then the usual load
    // failure.
    EXPECT_TRUE(log.hasLine(path + ": not a regular file (a directory)"));
    EXPECT_TRUE(log.hasLine("Unable to load " + path));
}
