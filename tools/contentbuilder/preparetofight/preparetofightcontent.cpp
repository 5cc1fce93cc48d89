/*
 * Writes the scene file, then the parameter file even if the scene failed; true only when both
 * succeeded.
 */
#include "preparetofightcontent.h"

#include "preparetofightparameters.h"
#include "preparetofightscene.h"

bool buildPrepareToFightContent(const std::string& dataDirectory)
{
    bool ok = preparetofightscene::writePrepareToFightScene(dataDirectory);
    ok = preparetofightparameters::writePrepareToFightParameters(dataDirectory) && ok;
    return ok;
}
