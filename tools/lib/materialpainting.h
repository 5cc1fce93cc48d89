#pragma once

#include "pngwriter.h"

#include <functional>
#include <string>
#include <vector>

// Procedurally painted materials: every triple (diffuse, specular, normal
// "dot3") is derived from one tileable height field so that the three agree.
namespace materialpainting
{
// A square, tileable height field in [0, 1], row 0 at the top.
struct HeightField
{
    int size = 0;
    std::vector<float> heights;
    float at(int x, int y) const; // wraps around
};

unsigned char toByte(float v); // [0, 1] to 0..255, clamped
unsigned hash(int x, int y, unsigned seed);
float hashFloat(int x, int y, unsigned seed); // in [0, 1]
int wrap(int i, int n);                       // i modulo n, never negative
float smooth(float t);                        // smooth step of t in [0, 1]
void mixColor(const float a[3], const float b[3], float t, float out[3]);

// Tileable value noise with the given period in lattice cells, in [0, 1].
float tileNoise(float x, float y, int period, unsigned seed);
// Sum of octaves of tileNoise (first period doubling per octave), in [0, 1].
float tileFbm(float x, float y, int period, int octaves, unsigned seed);
// Tileable cells: distance to the nearest and second-nearest jittered
// centre of a periods x periods grid (in cell units), and the nearest's id.
void tileCells(float x, float y, int period, unsigned seed, float& nearest, float& second, unsigned& id);
// Carved relief: step frets in a band across each unit square (0 in the groove, 1 elsewhere).
float stepFret(float u, float v);
// Blocks laid in courses with mortar joints; returns the height and the block id.
float blocks(float u, float v, int columns, int rows, float joint, unsigned seed, unsigned& id);

// Samples height(u, v) (v up, in [0, 1]) into a size x size field, clamped to [0, 1].
HeightField makeHeightField(int size, const std::function<float(float u, float v)>& height);

// Tangent-space normals (+y towards increasing v, the top of the picture).
ColorImage paintNormals(const HeightField& field, float strength);
// Colour from a palette function of height and the field's cavities.
ColorImage paintDiffuse(const HeightField& field, const std::function<void(float h, float cavity, float rgb[3])>& palette);
// Specular level: high on raised, smooth parts.
ColorImage paintSpecular(const HeightField& field, float base, float gain);
// One colour over a size x size RGB picture.
ColorImage solid(int size, float r, float g, float b);
// A tinted ramp between two colours by height, darkened in cavities.
std::function<void(float, float, float[3])> ramp(const float low[3], const float high[3], float cavityShade);

// Writes directory/name.png; false with a message on stderr on failure.
bool writeImage(const std::string& directory, const std::string& name, const ColorImage& image);
// Writes name-diffuse, name-specular and name-dot3 from one field.
bool writeTriple(const std::string& directory, const std::string& name, const HeightField& field, float strength,
                 const std::function<void(float, float, float[3])>& palette, float specBase, float specGain);
// Creates directory (and its parents); false with a message on stderr on failure.
bool makeDirectory(const std::string& directory);
}
