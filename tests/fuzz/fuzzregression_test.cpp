// Inputs the fuzz targets once found faults with (tests/data/fuzz/<target>/),
// fed to their readers in the normal build: each must fail cleanly, with the
// log line that names what is wrong. And the seeds the writers make must be
// read back, or the fuzzers would start from nothing.
#include "fuzzentries.h"

#include "logcapture.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace
{
// What the log must say for each committed input: target/file -> text.
const std::map<std::string, std::string> EXPECTED_MESSAGES = {
};

std::vector<std::filesystem::path> filesBelow(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

bool runEntry(const FuzzEntry& entry, const std::filesystem::path& file)
{
    std::string bytes = testsupport::readFile(file.string());
    return entry.run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}
}

TEST(FuzzRegressionTest, EveryFoundInputFailsCleanlyWithItsMessage)
{
    const std::filesystem::path root = std::filesystem::path(QV_TESTDATA_DIR) / "fuzz";
    size_t seen = 0;
    for (const std::filesystem::path& file : filesBelow(root))
    {
        const std::string target = file.parent_path().filename().string();
        const std::string key = target + "/" + file.filename().string();
        SCOPED_TRACE(key);
        const FuzzEntry* entry = findFuzzEntry(target);
        ASSERT_NE(entry, nullptr) << "no fuzz target named " << target;
        auto expected = EXPECTED_MESSAGES.find(key);
        ASSERT_NE(expected, EXPECTED_MESSAGES.end()) << "no expected message for " << key;

        testsupport::LogCapture log("fuzz-" + target);
        EXPECT_FALSE(runEntry(*entry, file));
        EXPECT_TRUE(log.contains(expected->second)) << "the log does not say: " << expected->second;
        ++seen;
    }
    EXPECT_EQ(seen, EXPECTED_MESSAGES.size()) << "an expected message names no input file";
}

TEST(FuzzRegressionTest, EverySeedTheWritersMakeIsAccepted)
{
    const std::string folder = testsupport::makeTempDir("fuzzseeds");
    const std::string command = std::string("'") + QV_SEEDMAKER + "' '" + folder + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const FuzzEntry& entry : getFuzzEntries())
    {
        std::vector<std::filesystem::path> seeds = filesBelow(std::filesystem::path(folder) / entry.name);
        EXPECT_FALSE(seeds.empty()) << "no seeds for " << entry.name;
        for (const std::filesystem::path& seed : seeds)
            EXPECT_TRUE(runEntry(entry, seed)) << seed;
    }
}
