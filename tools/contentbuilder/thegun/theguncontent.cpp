/*
 * Writes the gun part's scene, parameters and statue meshes, and returns true only if all three
 * succeed.
 */
#include "theguncontent.h"

#include "thegunmeshes.h"
#include "thegunparameters.h"
#include "thegunscene.h"

bool buildTheGunContent(const std::string& dataDirectory)
{
    bool ok = thegunscene::writeTheGunScene(dataDirectory);
    // The write is called before "&& ok", so later writes still run after an earlier failure.
    ok = thegunparameters::writeTheGunParameters(dataDirectory) && ok;
    ok = thegunmeshes::writeTheGunMeshes(dataDirectory) && ok;
    return ok;
}
