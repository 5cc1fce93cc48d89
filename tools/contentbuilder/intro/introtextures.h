#pragma once

#include "pngwriter.h"

#include <functional>
#include <string>
#include <vector>

// The intro's pictures: every material triple (diffuse, specular, normal
// "dot3") is derived from one tileable height field so that the three agree.
namespace introtextures
{
// A square, tileable height field in [0, 1], row 0 at the top.
struct HeightField
{
    int size = 0;
    std::vector<float> heights;
    float at(int x, int y) const; // wraps around
};

// Tileable value noise with the given period in lattice cells, in [0, 1].
float tileNoise(float x, float y, int period, unsigned seed);
// Sum of octaves of tileNoise (first period doubling per octave), in [0, 1].
float tileFbm(float x, float y, int period, int octaves, unsigned seed);
// Tileable cells: distance to the nearest and second-nearest jittered
// centre of a periods x periods grid (in cell units), and the nearest's id.
void tileCells(float x, float y, int period, unsigned seed, float& nearest, float& second, unsigned& id);

HeightField makeHeightField(int size, const std::function<float(float u, float v)>& height);

// Tangent-space normals (+y towards increasing v, the top of the picture).
ColorImage paintNormals(const HeightField& field, float strength);
// Colour from a palette function of height and the field's cavities.
ColorImage paintDiffuse(const HeightField& field, const std::function<void(float h, float cavity, float rgb[3])>& palette);
// Specular level: high on raised, smooth parts.
ColorImage paintSpecular(const HeightField& field, float base, float gain);

// Writes every texture the intro's materials, decals, shrubs and sky use
// into dataDirectory/textures. False when a file cannot be written.
bool writeIntroTextures(const std::string& dataDirectory);

// Names of the textures writeIntroTextures writes (file = name + ".png").
std::vector<std::string> introTextureNames();
}
