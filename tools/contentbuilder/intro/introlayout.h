#pragma once

#include "math/vector3.h"

#include <string>
#include <vector>

// Where things stand in the intro's desert: the ground, the plaza with its
// pyramids, the road the walkers follow and the places of the letters. The
// scene, the meshes and the textures all read these so that they agree.
namespace introlayout
{
typedef Vector3<float> V3;

// Half the side of the square of ground, centred on the plaza.
const float GROUND_HALF_SIZE = 170.0f;
const int GROUND_CELLS = 64;
// The plaza is flat (height 0) within this radius; dunes rise beyond.
const float PLAZA_RADIUS = 62.0f;

// Height of the ground at (x, z).
float groundHeight(float x, float z);

// The road, by distance s from where it enters the ground in the south to
// the foot of the great pyramid's stairs.
const float ROAD_LENGTH = 160.0f;
V3 roadPoint(float s);
// Unit direction of travel at s (horizontal).
V3 roadDirection(float s);
// Road opacity of a ground point: 1 on the road, 0 off it, soft edges.
float roadOpacity(float x, float z);

// A stepped pyramid: its centre on the ground, the half side of its base,
// its height and number of steps. Stairs climb its +z face.
struct Pyramid
{
    V3 centre;
    float halfBase;
    float height;
    int steps;
};
// In bin order of "pyramid-1": 0 the great pyramid, 1 and 2 the side ones,
// 3 the far one.
const std::vector<Pyramid>& pyramids();

// The stone letters: the word, the cell size of their 5 x 7 block font and
// where the word stands (centre of its base line).
const char* const STONE_WORD = "SUNDOWN";
const float STONE_CELL = 0.6f;
const float STONE_DEPTH = 1.2f;
const float STONE_SPACING = 3.9f;
const V3 STONE_WORD_BASE(0.0f, 0.0f, 18.0f);
// Centre of the base of stone letter i (0..6).
V3 stoneLetterBase(int i);

// The outline letters, drawn in the air in front of the great pyramid: the
// first word while the pulse enters, the second one later.
const char* const OUTLINE_WORD_1 = "DUSK";
const char* const OUTLINE_WORD_2 = "FALLS";
const float OUTLINE_HEIGHT = 5.0f;
const V3 OUTLINE_WORD_CENTRE(0.0f, 15.0f, 8.0f);

// A letter of the outline font as one stroke through its corners, in a box
// 0.7 wide and 1 high (x right, y up); strokes may run back over themselves.
std::vector<float> outlineStroke(char letter); // x0 y0 x1 y1 ...

// A 5 x 7 block letter of the stone font: rows from the top, '#' filled.
const char* const* stoneGlyph(char letter);

// The walkers: 16 four-legged stone walkers in a file along the road.
const int WALKER_COUNT = 16;
const int WALKER_PARTS = 6; // body, head, four legs
const float WALKER_BODY_HEIGHT = 3.2f;
// Road distance of walker w at beat t.
float walkerDistance(int w, float beat);
}
