#pragma once

#include <string>
#include <vector>

// The last part's pictures: the hall's six surface triples, the second
// fighter's paint, the fighters' glow and damage masks and the particles'
// sprite set.
namespace thefighttextures
{
// Every picture name (without ".png") that writeTheFightTextures writes.
std::vector<std::string> theFightTextureNames();

// Writes them under dataDirectory/textures. False on the first failure.
bool writeTheFightTextures(const std::string& dataDirectory);

// Where the block of lines lies on a panel: in the middle, or at the top,
// as far below the top edge as the longest line is from the sides.
enum PanelLetteringPlace
{
    PLP_MIDDLE,
    PLP_TOP
};

// Coverage of carved lettering over a size x size picture, top row first:
// the lines centred one under another, as large as the picture allows.
std::vector<float> paintPanelLettering(const char* const* lines, int lineCount, int size,
                                       PanelLetteringPlace place = PLP_MIDDLE);
}
