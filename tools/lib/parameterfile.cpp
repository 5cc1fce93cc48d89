#include "parameterfile.h"

#include "filewriter.h"

#include <cstdio>
#include <sstream>

bool writeParameterFile(const std::string& path, const PostProcessingSettings& post, const std::string& partRecords)
{
    std::ostringstream stream(std::ios::binary);
    if (!writePostProcessingBlock(stream, post))
    {
        std::fprintf(stderr, "cannot lay out the post-processing block of %s\n", path.c_str());
        return false;
    }
    stream << partRecords;
    std::string bytes = stream.str();
    return writeBinaryFile(path, bytes.data(), bytes.size(), true);
}
