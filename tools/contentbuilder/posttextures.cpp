#include "posttextures.h"

#include "postpictures.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

bool buildPostTextures(const std::string& dataDirectory)
{
    std::string directory = dataDirectory + "/textures/post";
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error)
    {
        std::fprintf(stderr, "cannot create %s: %s\n", directory.c_str(), error.message().c_str());
        return false;
    }
    bool ok = writeColorPng(directory + "/color_map.png", paintToneCurves());
    ok = writeColorPng(directory + "/noise.png", paintNoise(256)) && ok;
    return ok;
}
