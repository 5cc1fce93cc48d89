/*
 * Makes textures/post and writes the tone-curve colour map and a noise picture painted at size 256
 * there; nothing is written if the directory cannot be made.
 */
#include "posttextures.h"

#include "postpictures.h"
#include "materialpainting.h"


bool buildPostTextures(const std::string& dataDirectory)
{
    std::string directory = dataDirectory + "/textures/post";
    if (!materialpainting::makeDirectory(directory))
        return false;
    bool ok = writeColorPng(directory + "/color_map.png", paintToneCurves());
    ok = writeColorPng(directory + "/noise.png", paintNoise(256)) && ok;
    return ok;
}
