/*
 * Writes the skies' parameter file, then its textures, always trying both and returning false if
 * either step fails.
 */
#include "theskiescontent.h"

#include "theskiesparameters.h"
#include "theskiestextures.h"

bool buildTheSkiesContent(const std::string& dataDirectory)
{
    bool ok = theskiesparameters::writeTheSkiesParameters(dataDirectory);
    ok = theskiestextures::writeTheSkiesTextures(dataDirectory) && ok;
    return ok;
}
