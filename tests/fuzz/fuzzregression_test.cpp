// Inputs the fuzz targets once found faults with (tests/data/fuzz/<target>/),
// fed to their readers in the normal build: each must end as expected, bad
// data with the log line that names what is wrong, and none may reach an
// assertion. And the seeds the writers make must be
// read back, or the fuzzers would start from nothing.
#include "fuzzentries.h"

#include "core/assert.h"
#include "logcapture.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace
{
// What becomes of each committed input: accepted or refused, and the text the
// log must hold (empty: no particular line).
struct Expected
{
    // Whether the entry must return true for this input.
    bool accepted;
    // Text the captured log must contain; an empty string skips that check.
    const char* message;
};

const std::map<std::string, Expected> EXPECTED = {
    {"contentlist/name-cut-inside-a-character", {false, "demo.xml: not UTF-8 text at byte 32"}},
    {"rmsh/vertex-flags-without-attributes", {false, "Invalid vertex attrib flags 0x40"}},
    {"rmsh/triangle-list-with-leftover-index", {true, ""}},
    {"rmzh/vertex-flags-without-attributes", {false, "Invalid vertex attrib flags 0x40"}},
    {"rmzh/triangle-list-with-leftover-index", {true, ""}},
    {"envelope/key-span-type-outside-range", {false, "Envelope: \"ENVL\" key 1 has span type 7, outside 0 to 6"}},
    {"envelope/key-time-not-finite", {false, "Envelope: \"ENVL\" key 1 has a time that is not a finite number"}},
    {"motion/key-span-type-outside-range", {false, "channel 0 has a key with span type -5, outside 0 to 6"}},
    {"motion/key-time-not-finite", {false, "channel 0 has a key whose time is not a finite number"}},
    {"lwscene/parent-id-names-no-item", {false, "item A names a parent id that is no item"}},
    {"song/ogg-cut-inside-the-vorbis-headers", {false, ""}},
    {"lwscene/projective-light-image-not-loaded", {true, "light Beam has no projection texture (\"missing\")"}},
    {"lwscene/key-time-not-finite", {false, "line 9: key time is not a finite number"}},
    {"introparams/curve-key-span-type-outside-range",
     {false, "Envelope: \"ENVL\" key 0 has span type 9, outside 0 to 6"}},
};

// Assertions reached while the current input runs.
int s_assertions = 0;

// Installed as the assertion observer, so an assertion is counted and the test carries on instead
// of aborting as it would under the fuzzer.
void countAssertion(const char*, int, const char*)
{
    ++s_assertions;
}

// Every regular file below folder, sorted so inputs run in the same order on every machine. A
// folder that does not exist gives an empty list.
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

// Hands the whole file to the entry as one input, the same shape libFuzzer passes.
bool runEntry(const FuzzEntry& entry, const std::filesystem::path& file)
{
    std::string bytes = testsupport::readFile(file.string());
    return entry.run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}
}

TEST(FuzzRegressionTest, EveryFoundInputEndsAsExpectedWithoutAnAssertion)
{
    const std::filesystem::path root = std::filesystem::path(QV_TESTDATA_DIR) / "fuzz";
    setAssertionObserver(countAssertion);
    size_t seen = 0;
    for (const std::filesystem::path& file : filesBelow(root))
    {
        // The target is the name of the file's own parent folder, so the file "rmsh/x" is run
        // through the "rmsh" entry.
        const std::string target = file.parent_path().filename().string();
        const std::string key = target + "/" + file.filename().string();
        SCOPED_TRACE(key);
        const FuzzEntry* entry = findFuzzEntry(target);
        ASSERT_NE(entry, nullptr) << "no fuzz target named " << target;
        auto expected = EXPECTED.find(key);
        ASSERT_NE(expected, EXPECTED.end()) << "no expectation for " << key;

        testsupport::LogCapture log("fuzz-" + target + "-" + file.filename().string());
        // Reset for each input so a count never mixes runs.
        s_assertions = 0;
        EXPECT_EQ(expected->second.accepted, runEntry(*entry, file));
        EXPECT_EQ(0, s_assertions);
        const std::string message = expected->second.message;
        EXPECT_TRUE(message.empty() || log.contains(message)) << "the log does not say: " << message;
        ++seen;
    }
    // Clears countAssertion so it does not stay installed after this test.
    setAssertionObserver(nullptr);
    // Keys are unique and so are file paths, so each expectation matches at most one file. A count
    // below the map's size therefore means some expectation has no file.
    EXPECT_EQ(seen, EXPECTED.size()) << "an expectation names no input file";
}

TEST(FuzzRegressionTest, EverySeedTheWritersMakeIsAccepted)
{
    // Runs the seedmaker into a fresh temporary folder. The single quotes keep spaces in either
    // path inside one shell argument, and a non-zero exit status means some seed could not be
    // written.
    const std::string folder = testsupport::makeTempDir("fuzzseeds");
    const std::string command = std::string("'") + QV_SEEDMAKER + "' '" + folder + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const FuzzEntry& entry : getFuzzEntries())
    {
        std::vector<std::filesystem::path> seeds = filesBelow(std::filesystem::path(folder) / entry.name);
        // Every registered target must get at least one seed, so an entry added without a seed
        // writer fails here.
        EXPECT_FALSE(seeds.empty()) << "no seeds for " << entry.name;
        for (const std::filesystem::path& seed : seeds)
            EXPECT_TRUE(runEntry(entry, seed)) << seed;
    }
}
