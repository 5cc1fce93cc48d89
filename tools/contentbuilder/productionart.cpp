/*
 * Writes the intro gradient's bytes, then paints the settings picture from that same gradient;
 * both writes run even if the first fails.
 */
#include "productionart.h"

#include "dialogpicture.h"
#include "filewriter.h"
#include "gradient.h"
#include "pngwriter.h"

bool buildProductionArt(const std::string& dataDirectory)
{
    std::vector<unsigned char> gradient = buildIntroGradient();
    bool ok = writeBinaryFile(dataDirectory + "/intro_gradient.grad", gradient.data(), gradient.size());
    ok = writeIndexedPng(dataDirectory + "/settings.png", paintDialogPicture(gradient)) && ok;
    return ok;
}
