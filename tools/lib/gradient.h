#pragma once

#include <vector>

// A colour gradient of 256 RGB entries, the layout of a ".grad" file:
// 768 bytes, red, green, blue per entry, entry 0 first.
struct GradientStop
{
    float position; // 0..1
    float red, green, blue; // 0..1
};

// Interpolates the stops (sorted by position) smoothly into 256 entries.
std::vector<unsigned char> buildGradient(const std::vector<GradientStop>& stops);

// Dusk over the desert: deep indigo shadows, mauve and burnt orange midtones,
// sand and warm white highlights. Brightness rises monotonically with the index.
std::vector<unsigned char> buildIntroGradient();
