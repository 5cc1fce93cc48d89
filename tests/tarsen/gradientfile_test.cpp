/*
 * Tests loadGradient. In every case shown it returns GRADIENT_BYTES bytes, three per entry. A file
 * that cannot be opened, including a directory, gives a grey ramp. Otherwise the file's bytes come
 * back, zero-filled when the file is short. Missing, short and overlong files each produce a log
 * line naming the path; an exact 768-byte file produces none.
 */
#include "gradientfile.h"

#include "logcapture.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

TEST(GradientFile, MissingFileOrADirectoryGivesAGreyRampFromBlackToWhite)
{
    const std::string dir = testsupport::makeTempDir("gradient");
    // A directory with a gradient name must be treated as unopenable and also get its own log
    // line.
    std::filesystem::create_directory(dir + "/folder.grad");
    for (const std::string name : {"none.grad", "folder.grad"})
    {
        testsupport::LogCapture log("gradient-missing");
        const std::string path = dir + "/" + name;
        std::vector<unsigned char> gradient = loadGradient(path);
        ASSERT_EQ(size_t(GRADIENT_BYTES), gradient.size());
        for (int i = 0; i < GRADIENT_ENTRIES; ++i)
        {
            // Entry i is the grey (i, i, i).
            EXPECT_EQ(i, gradient[i * 3 + 0]);
            EXPECT_EQ(i, gradient[i * 3 + 1]);
            EXPECT_EQ(i, gradient[i * 3 + 2]);
        }
        EXPECT_TRUE(log.hasLine("Gradient file " + path + " cannot be opened: a grey ramp takes its place")) << name;
        // The directory line appears only for the directory case.
        EXPECT_EQ(name == "folder.grad", log.hasLine(path + ": not a regular file (a directory)")) << name;
    }
}

TEST(GradientFile, ReadsTheFileAndZeroFillsWhatAShortOneLacks)
{
    std::string dir = testsupport::makeTempDir("gradient");
    // Covers exact, short, empty and overlong files.
    for (size_t size : {size_t(768), size_t(100), size_t(0), size_t(1000)})
    {
        std::string content;
        for (size_t i = 0; i < size; ++i)
            content.push_back(static_cast<char>((i * 7 + 3) & 0xff));
        std::string path = dir + "/g" + std::to_string(size) + ".grad";
        // The temporary stream closes at the end of the statement, so the file is complete before
        // it is loaded.
        std::ofstream(path, std::ios::binary) << content;

        testsupport::LogCapture log("gradientlog");
        std::vector<unsigned char> gradient = loadGradient(path);
        const std::string shortMessage = "Gradient file " + path + " holds " + std::to_string(size) + " of 768 bytes";
        // Only files under 768 bytes report as short, so 1000 bytes must not.
        EXPECT_EQ(size < 768, log.contains(shortMessage)) << "size " << size;
        ASSERT_EQ(size_t(GRADIENT_BYTES), gradient.size());
        for (size_t i = 0; i < gradient.size(); ++i)
        {
            // Bytes past the file's end must be zero. For 1000 bytes only the first 768 are
            // compared, because the loop runs to gradient.size().
            unsigned char expected = i < size ? static_cast<unsigned char>(content[i]) : 0;
            ASSERT_EQ(expected, gradient[i]) << "size " << size << " byte " << i;
        }
    }
}

TEST(GradientFile, TheLogNamesAFileThatIsMissingShortOrLong)
{
    std::string dir = testsupport::makeTempDir("gradient-log");
    struct Case
    {
        int size; // -1: no file
        const char* expected; // nullptr: nothing logged
    };
    // Size -1 writes no file. 771 is one entry (three bytes) past the full size.
    const Case cases[] = {{-1, "cannot be opened: a grey ramp takes its place"},
                          {0, "holds 0 of 768 bytes: the entries after them are black"},
                          {384, "holds 384 of 768 bytes: the entries after them are black"},
                          {771, "is longer than 768 bytes: the rest is left unread"},
                          {768, nullptr}};
    for (const Case& c : cases)
    {
        std::string path = dir + "/g" + std::to_string(c.size) + ".grad";
        if (c.size >= 0)
            std::ofstream(path, std::ios::binary) << std::string(static_cast<size_t>(c.size), '\x40');
        testsupport::LogCapture log("gradient" + std::to_string(c.size));
        loadGradient(path);
        if (c.expected != nullptr)
            EXPECT_TRUE(log.contains("Gradient file " + path + " " + c.expected)) << c.size;
        else
            EXPECT_FALSE(log.contains(path)) << c.size;
    }
}
