#pragma once

#include <string>
#include <vector>

// A picture as 8-bit RGB triples, top row first.
struct RgbPicture
{
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
};

// Reads a PNG file of any colour type into RGB; false when the file is missing
// or not a readable PNG (the picture is then left empty).
bool readRgbPicture(const std::string& path, RgbPicture& picture);
