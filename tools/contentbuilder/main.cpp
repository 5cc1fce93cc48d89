/*
 * Builds every asset of the data directory named by the first argument by calling each builder in
 * turn, and exits with 1 if any of them failed.
 */
#include "effectscontent.h"
#include "fighter/fightercontent.h"
#include "loadingimage.h"
#include "intro/introcontent.h"
#include "lighttextures.h"
#include "posttextures.h"
#include "preparetofight/preparetofightcontent.h"
#include "productionart.h"
#include "sharedmaterials/sharedmaterials.h"
#include "song/songbuilder.h"
#include "thefight/thefightcontent.h"

#include <cstdio>
#include <string>

// Generates the binary assets of data/ into the directory given as the argument.
int main(int argc, char** argv)
{
    // Without a directory argument nothing is built.
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: contentbuilder DATA_DIR\n");
        return 1;
    }
    std::string data = argv[1];

    bool ok = true;
    // Each builder runs before "&& ok" is checked, so one failure never skips the builders after
    // it.
    ok = buildProductionArt(data) && ok;
    ok = buildLoadingImage(data) && ok;
    ok = buildSong(data) && ok;
    ok = buildLightTextures(data) && ok;
    ok = buildEffectsContent(data) && ok;
    ok = buildIntroContent(data) && ok;
    ok = buildSharedMaterials(data) && ok;
    ok = buildPostTextures(data) && ok;
    ok = buildFighterContent(data) && ok;
    ok = buildPrepareToFightContent(data) && ok;
    ok = buildTheFightContent(data) && ok;
    return ok ? 0 : 1;
}
