/*
 * Creates the textures directory under the data directory, then paints and writes the two title
 * cards as PNG files. It reports success only when both writes succeed.
 */
#include "titlecardtextures.h"

#include "titlecards.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

bool buildTitleCards(const std::string& dataDirectory)
{
    std::string textures = dataDirectory + "/textures";
    std::error_code error;
    std::filesystem::create_directories(textures, error);
    if (error)
    {
        std::fprintf(stderr, "cannot create %s: %s\n", textures.c_str(), error.message().c_str());
        return false;
    }
    bool ok = writeColorPng(textures + "/fuckings.png", paintTitleCard(getFuckingsCard()));
    // Putting `&& ok` after the call keeps short-circuiting from skipping this write when the
    // first one failed.
    ok = writeColorPng(textures + "/tarsen.png", paintTitleCard(getTarsenCard())) && ok;
    if (ok)
        std::printf("contentbuilder: %s/fuckings.png, tarsen.png\n", textures.c_str());
    return ok;
}
