/*
 * Runs the intro's five content writers in turn; putting `&& ok` last lets every writer run after
 * an earlier failure, and any failure makes the result false.
 */
#include "introcontent.h"

#include "intromeshes.h"
#include "introparameters.h"
#include "introscene.h"
#include "introtextures.h"

bool buildIntroContent(const std::string& dataDirectory)
{
    bool ok = introscene::writeIntroScene(dataDirectory);
    ok = introparameters::writeIntroParameters(dataDirectory) && ok;
    ok = introparameters::writeIntroOutlines(dataDirectory) && ok;
    ok = intromeshes::writeIntroMeshes(dataDirectory) && ok;
    ok = introtextures::writeIntroTextures(dataDirectory) && ok;
    return ok;
}
