#pragma once

#include <string>
#include <vector>

// An 8-bit picture with 1 (grey), 2 (grey, alpha), 3 (RGB) or 4 (RGBA)
// channels per pixel, top row first.
struct ColorImage
{
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<unsigned char> pixels; // width * height * channels
};

// Writes the picture as a PNG; false with a message on stderr on failure.
bool writeColorPng(const std::string& path, const ColorImage& image);

// An 8-bit palette picture, top row first.
struct IndexedImage
{
    int width = 0;
    int height = 0;
    std::vector<unsigned char> indices; // width * height
    std::vector<unsigned char> palette; // 256 RGB entries
};

// Writes a palette PNG; false with a message on stderr on failure.
bool writeIndexedPng(const std::string& path, const IndexedImage& image);
