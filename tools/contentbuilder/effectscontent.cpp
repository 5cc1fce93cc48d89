/*
 * Creates the textures and models folders under the data directory, then paints and writes the two
 * title cards and the cloud picture, builds the dome mesh and writes it. The function returns true
 * only when every write succeeds. It stops early when a folder cannot be made or the dome cannot
 * be built. A failed picture write does not stop the remaining writes, so one bad file still
 * leaves the others on disk.
 */
#include "effectscontent.h"

#include "skycontent.h"
#include "titlecards.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

bool buildEffectsContent(const std::string& dataDirectory)
{
    std::string textures = dataDirectory + "/textures";
    std::string models = dataDirectory + "/models";
    std::error_code error;
    // The error_code overload reports failure through error instead of throwing, and it succeeds
    // when the folder already exists.
    std::filesystem::create_directories(textures, error);
    // The models folder is tried only if the textures folder worked, so the single check below
    // covers both.
    if (!error)
        std::filesystem::create_directories(models, error);
    if (error)
    {
        std::fprintf(stderr, "cannot create %s: %s\n", dataDirectory.c_str(), error.message().c_str());
        return false;
    }
    bool ok = writeColorPng(textures + "/fuckings.png", paintTitleCard(getFuckingsCard()));
    // Each write runs before its result is combined with ok, so an earlier failure does not skip
    // the later files.
    ok = writeColorPng(textures + "/tarsen.png", paintTitleCard(getTarsenCard())) && ok;
    ok = writeColorPng(textures + "/clouds.png", paintClouds(1024, 256)) && ok;

    rmsh::MeshData dome;
    std::string reason;
    // A failed dome build returns at once, before the dome file is written, even if all the
    // pictures were written.
    if (!rmshwriter::buildMeshData(makeDomeMesh(100.0f, 16, 48), dome, &reason))
    {
        std::fprintf(stderr, "dome mesh: %s\n", reason.c_str());
        return false;
    }
    ok = rmshwriter::writeFile(models + "/dome.rmsh", dome) && ok;
    // The summary is printed only when every file was written.
    if (ok)
        std::printf("contentbuilder: title cards, clouds and dome in %s\n", dataDirectory.c_str());
    return ok;
}
