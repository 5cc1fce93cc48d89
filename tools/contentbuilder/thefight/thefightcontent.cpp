/*
 * Fills in the two panels' text lines declared by the layout header, and runs the writers for the
 * hall's scene, parameters, meshes and textures.
 */
#include "thefightcontent.h"

#include "thefightlayout.h"
#include "thefightmeshes.h"
#include "thefightparameters.h"
#include "thefightscene.h"
#include "thefighttextures.h"

namespace thefightlayout
{
const char* const GREETINGS_LINES[GREETINGS_LINE_COUNT] = {"GREETINGS", "TO EVERY CREW", "AT THE PARTY",
                                                           "WHO STILL", "BUILDS DEMOS", "BY HAND"};
const char* const CREDITS_LINES[CREDITS_LINE_COUNT] = {"TARSEN", "CODE - CONTENT", "MUSIC - SYNTH",
                                                       "ALL MADE", "IN REAL TIME", "THANK YOU!"};
}

bool buildTheFightContent(const std::string& dataDirectory)
{
    // Each later call sits left of && ok, so every writer runs even after a failure; the result is
    // true only if all four succeed.
    bool ok = thefightscene::writeTheFightScene(dataDirectory);
    ok = thefightparameters::writeTheFightParameters(dataDirectory) && ok;
    ok = thefightmeshes::writeTheFightMeshes(dataDirectory) && ok;
    ok = thefighttextures::writeTheFightTextures(dataDirectory) && ok;
    return ok;
}
