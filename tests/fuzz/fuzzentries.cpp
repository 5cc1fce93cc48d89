/*
 * Maps each fuzz target name to its entry and provides the file helpers those entries share.
 * Entries that need a real file write the input with writeFuzzFile into one scratch folder per
 * process. getFuzzFolder creates that folder on first use, and it is removed at normal exit.
 * openParameterFile builds on writeFuzzFile, then reads the post-processing block so the returned
 * stream stands at the part's own records. Any failure to write a scratch file aborts, so it is
 * never mistaken for a reader refusing its input.
 */
#include "fuzzentries.h"

#include "blitsettings.h"
#include "core/gzstream.h"
#include "postprocessingblock.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>

const std::vector<FuzzEntry>& getFuzzEntries()
{
    // Built once, on the first call. The names double as folder names for corpora, regression
    // inputs and seeds. findFuzzEntry searches in this order, so if a name appeared twice the
    // first entry would win.
    static const std::vector<FuzzEntry> entries = {
        {"contentlist", fuzzContentList},
        {"rmsh", fuzzMesh},
        {"rmzh", fuzzMeshGzip},
        {"png", fuzzPng},
        {"jpeg", fuzzJpeg},
        {"shader", fuzzShader},
        {"lwscene", fuzzLightwaveScene},
        {"envelope", fuzzEnvelope},
        {"motion", fuzzMotion},
        {"effects", fuzzEffectRecords},
        {"blit", fuzzBlitBlock},
        {"introparams", fuzzIntroParameters},
        {"ptfparams", fuzzPrepareToFightParameters},
        {"skiesparams", fuzzTheSkiesParameters},
        {"sentinelparams", fuzzTheSentinelParameters},
        {"gunparams", fuzzTheGunParameters},
        {"fightparams", fuzzTheFightParameters},
        {"gradient", fuzzGradient},
        {"outlines", fuzzOutlines},
        {"ssys", fuzzSpringSystem},
        {"psys", fuzzParticleSystem},
        {"song", fuzzSong},
    };
    return entries;
}

// Linear search by name. It returns null for an unknown name, and both the fuzzer's start-up and
// the regression test treat that as an error.
const FuzzEntry* findFuzzEntry(const std::string& name)
{
    for (const FuzzEntry& entry : getFuzzEntries())
        if (name == entry.name)
            return &entry;
    return nullptr;
}

namespace
{
// The scratch folder lives as long as the process and is removed with it.
struct ScratchFolder
{
    // Uses TMPDIR when it is set and non-empty, else /tmp. The process id in the name keeps
    // parallel fuzzer processes out of each other's files: pid 4312 gives "/tmp/qvfuzz-4312/".
    ScratchFolder()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
        path = base + "/qvfuzz-" + std::to_string(static_cast<long>(getpid())) + "/";
        std::error_code error;
        std::filesystem::create_directories(path, error);
        if (error)
        {
            std::fprintf(stderr, "unable to make %s\n", path.c_str());
            std::abort();
        }
    }
    // Runs during static destruction, so the folder goes away on normal exit. Removal errors are
    // ignored, and an abort skips this step.
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};
}

const std::string& getFuzzFolder()
{
    // A function-local static, so the first caller creates the folder and C++11 makes that
    // creation happen only once even across threads.
    static const ScratchFolder folder;
    return folder.path;
}

std::string writeFuzzFile(const std::string& fileName, const uint8_t* data, size_t size)
{
    std::string path = getFuzzFolder() + fileName;
    // Truncating means a short input never keeps the tail of a longer input written earlier under
    // the same name.
    std::ofstream file(path, std::ios::out | std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    file.close();
    // Checked after close, so a failure while flushing the data also aborts.
    if (!file)
    {
        std::fprintf(stderr, "unable to write %s\n", path.c_str());
        std::abort();
    }
    return path;
}

bool openParameterFile(const std::string& fileName, const uint8_t* data, size_t size, gzifstream& stream)
{
    std::string path = writeFuzzFile(fileName, data, size);
    stream.open(path.c_str(), std::ios::in | std::ios::binary);
    if (stream.fail() || !stream.is_open())
        return false;
    PostProcessingSettings settings;
    if (!readPostProcessingBlock(stream, settings))
        return false;
    // The block's enabled flags are handed to selectBlitProgramIndex before the part's own records
    // are read.
    selectBlitProgramIndex(settings.blit.enabled);
    return true;
}
