/*
 * Writes the sentinel part's scene, parameter file, meshes and textures under the data directory.
 */
#include "sentinelcontent.h"

#include "sentinelmeshes.h"
#include "sentinelparameters.h"
#include "sentinelscene.h"
#include "sentineltextures.h"

bool buildTheSentinelContent(const std::string& dataDirectory)
{
    bool ok = sentinelscene::writeSentinelScene(dataDirectory);
    // Each call sits before "&& ok", so every writer still runs after an earlier failure, and any
    // failure makes the result false.
    ok = sentinelparameters::writeSentinelParameters(dataDirectory) && ok;
    ok = sentinelmeshes::writeSentinelMeshes(dataDirectory) && ok;
    ok = sentineltextures::writeSentinelTextures(dataDirectory) && ok;
    return ok;
}
