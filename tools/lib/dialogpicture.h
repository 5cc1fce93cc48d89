#pragma once

#include <string>
#include <vector>

// An 8-bit palette picture, top row first.
struct IndexedImage
{
    int width = 0;
    int height = 0;
    std::vector<unsigned char> indices; // width * height
    std::vector<unsigned char> palette; // 256 RGB entries
};

// The picture on the left of the settings dialog: stepped pyramids on the dunes
// at dusk, a low sun and the first stars, 256 x 142, painted with the given
// 256-entry gradient as its palette (entry brightness rises with the index).
IndexedImage paintDialogPicture(const std::vector<unsigned char>& gradient);

// Writes a palette PNG; false with a message on stderr on failure.
bool writeIndexedPng(const std::string& path, const IndexedImage& image);
