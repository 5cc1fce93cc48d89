#pragma once

#include "postprocessingblock.h"

#include <string>

// Writes a part's parameter file, gzip-compressed: the post-processing block
// first, then the part's own records, already laid out in partRecords.
// False with a message on stderr on failure.
bool writeParameterFile(const std::string& path, const PostProcessingSettings& post,
                        const std::string& partRecords = std::string());
