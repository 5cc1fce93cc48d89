/*
 * Creates textures/cubemaps under the data directory, then paints a 128-pixel point-light sprite
 * and six 128-pixel cube faces and writes them there as PNGs.
 */
#include "lighttextures.h"

#include "lightpictures.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

bool buildLightTextures(const std::string& dataDirectory)
{
    std::string textures = dataDirectory + "/textures";
    std::error_code error;
    std::filesystem::create_directories(textures + "/cubemaps", error);
    if (error)
    {
        std::fprintf(stderr, "cannot create %s/cubemaps: %s\n", textures.c_str(), error.message().c_str());
        return false;
    }
    bool ok = writeColorPng(textures + "/pointlight.png", paintLightSprite(128));
    for (int face = 0; face < 6; ++face)
    {
        char name[64];
        std::snprintf(name, sizeof(name), "/cubemaps/viruslight_c%02d.png", face);
        // Writing before "&& ok" keeps one failed face from skipping the later ones, while any
        // failure still makes the result false.
        ok = writeColorPng(textures + name, paintVirusLightFace(face, 128)) && ok;
    }
    return ok;
}
