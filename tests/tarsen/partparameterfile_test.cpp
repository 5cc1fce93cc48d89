// A part's parameter file in the data folder: what cannot be opened is
// logged under the part's name and read as nothing.
#include "partsetup/partparameterfile.h"

#include "logcapture.h"
#include "part.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
// The part counts reader calls, so the test can show that neither failed open reached
// readFromStream.
class ReadingPart : public Part
{
public:
    bool initiate() override { return true; }
    void terminate() override {}
    bool readFromStream(std::istream&) override
    {
        ++m_reads;
        return true;
    }
    void onUpdate(float, float) override {}
    void onDraw(Reference<Device>&, float, float) override {}

    int m_reads = 0;
};
}

TEST(PartParameterFile, AMissingFileOrADirectoryIsNotReadAndTheLogNamesIt)
{
    // The working directory is saved and later restored, because the log lines show the file
    // resolved under a relative data folder.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(testsupport::makeTempDir("partparameterfile"));
    // A directory named like a parameter file gives a path that exists but is not a regular file.
    std::filesystem::create_directories("data/folder.dat");
    {
        testsupport::LogCapture log("partparameterfile-log");
        Reference<ReadingPart> part(new ReadingPart());
        EXPECT_FALSE(readPartParameterFile(*part, "none.dat", "Owner::createScene()"));
        EXPECT_FALSE(readPartParameterFile(*part, "folder.dat", "Owner::createScene()"));
        EXPECT_EQ(0, part->m_reads);
        EXPECT_TRUE(log.hasLine("Owner::createScene() unable to open data/none.dat"));
        EXPECT_FALSE(log.contains("data/none.dat: not a regular file"));
        EXPECT_TRUE(log.hasLine("data/folder.dat: not a regular file (a directory)"));
        EXPECT_TRUE(log.hasLine("Owner::createScene() unable to open data/folder.dat"));
    }
    std::filesystem::current_path(previous);
}
