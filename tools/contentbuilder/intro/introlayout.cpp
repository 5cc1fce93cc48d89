/*
 * Computes the intro desert's shared layout as plain functions of position or index: ground
 * height, the road's path and footprint, the pyramid list, stone letter places, both letter fonts
 * and the walkers' road distance. groundHeight calls roadOpacity, which calls roadPoint, so
 * reshaping the road also moves the strip of ground that is flattened. The pyramid list and the
 * stone glyphs are function-local statics, built once and handed out by reference or pointer.
 */
#include "introlayout.h"

#include "paintmath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace introlayout
{
using paint::smoothstep;

float groundHeight(float x, float z)
{
    float r = std::sqrt(x * x + z * z);
    // Long dunes across the wind, a second, finer set, and ridges far out.
    float dunes = 2.2f * std::sin(x * 0.045f + z * 0.018f) + 1.3f * std::sin(x * 0.021f - z * 0.052f + 1.3f) +
                  0.6f * std::sin(x * 0.11f + z * 0.07f + 0.4f);
    // Ridges appear only beyond radius 120 and grow by 0.35 per unit of radius past it. The sine
    // of five times the bearing gives five lobes and scales the ridge between 0.5 and 1.5 times.
    float ridge = std::max(0.0f, r - 120.0f) * 0.35f * (1.0f + 0.5f * std::sin(std::atan2(z, x) * 5.0f));
    // A rim of high dunes at the edge of the ground hides where it ends.
    float rim = smoothstep(115.0f, 165.0f, std::max(std::fabs(x), std::fabs(z))) * 22.0f;
    // The dunes are lifted by 2. The smoothstep holds the plaza at exactly 0 out to PLAZA_RADIUS
    // and ramps the dunes in over the next 30 units; ridge and rim are still zero there.
    float h = (dunes + 2.0f) * smoothstep(PLAZA_RADIUS, PLAZA_RADIUS + 30.0f, r) + ridge + rim;
    // The road is cut level into the dunes.
    return h * (1.0f - 0.7f * roadOpacity(x, z));
}

V3 roadPoint(float s)
{
    // s = 0 is at z = 150 and s grows towards -z, so s = ROAD_LENGTH (160) ends at z = -10.
    float z = 150.0f - s;
    // The smoothstep damps the sideways swing as z falls towards 0, and for z at or below 0 it
    // makes x exactly 0. The road therefore runs straight up the x = 0 axis to the stairs.
    float x = 16.0f * std::sin(z / 38.0f) * smoothstep(0.0f, 60.0f, z);
    return V3(x, 0.0f, z);
}

V3 roadDirection(float s)
{
    // A central difference one unit long. Both points have y = 0, so the direction stays
    // horizontal.
    V3 a = roadPoint(s - 0.5f);
    V3 b = roadPoint(s + 0.5f);
    V3 d = b - a;
    d.normalize();
    return d;
}

float roadOpacity(float x, float z)
{
    // Outside these z limits no ground is treated as road, even where roadPoint would still return
    // a point.
    if (z < -12.0f || z > 175.0f)
        return 0.0f;
    // Inverts roadPoint's z = 150 - s to find the road's x at this z. It then uses only the offset
    // along x, not the true distance to the curve. Offsets up to 3 give 1, and offsets beyond 4.5
    // give 0.
    V3 p = roadPoint(150.0f - z);
    float d = std::fabs(x - p.x);
    return 1.0f - smoothstep(3.0f, 4.5f, d);
}

const std::vector<Pyramid>& pyramids()
{
    static const std::vector<Pyramid> list = {
        {V3(0.0f, 0.0f, -35.0f), 22.0f, 24.0f, 7},
        {V3(56.0f, 0.0f, -8.0f), 12.0f, 12.0f, 5},
        {V3(-52.0f, 0.0f, -2.0f), 14.0f, 14.0f, 5},
        {V3(34.0f, 0.0f, -92.0f), 18.0f, 19.0f, 6},
    };
    return list;
}

V3 stoneLetterBase(int i)
{
    // Letter 3 stands at STONE_WORD_BASE. For example, i = 0 lies 3 * 3.9 = 11.7 units towards -x
    // from it.
    float offset = (float(i) - 3.0f) * STONE_SPACING;
    return STONE_WORD_BASE + V3(offset, 0.0f, 0.0f);
}

std::vector<float> outlineStroke(char letter)
{
    // Each result is a flat list of x, y pairs. A letter not listed falls back to a single
    // diagonal from bottom left to top right.
    switch (letter)
    {
    case 'D':
        return {0.0f, 0.0f, 0.0f, 1.0f, 0.45f, 1.0f, 0.7f, 0.75f, 0.7f, 0.25f, 0.45f, 0.0f, 0.0f, 0.0f};
    case 'U':
        return {0.0f, 1.0f, 0.0f, 0.2f, 0.2f, 0.0f, 0.5f, 0.0f, 0.7f, 0.2f, 0.7f, 1.0f};
    case 'S':
        return {0.7f, 1.0f, 0.15f, 1.0f,  0.0f,  0.85f, 0.0f, 0.62f, 0.15f, 0.5f,
                0.55f, 0.5f, 0.7f, 0.38f, 0.7f, 0.15f, 0.55f, 0.0f, 0.0f, 0.0f};
    case 'K':
        return {0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.4f, 0.7f, 1.0f, 0.2f, 0.57f, 0.7f, 0.0f};
    case 'F':
        return {0.7f, 1.0f, 0.0f, 1.0f, 0.0f, 0.55f, 0.5f, 0.55f, 0.0f, 0.55f, 0.0f, 0.0f};
    case 'A':
        return {0.0f, 0.0f, 0.35f, 1.0f, 0.7f, 0.0f, 0.57f, 0.38f, 0.13f, 0.38f};
    case 'L':
        return {0.0f, 1.0f, 0.0f, 0.0f, 0.65f, 0.0f};
    default:
        return {0.0f, 0.0f, 0.7f, 1.0f};
    }
}

const char* const* stoneGlyph(char letter)
{
    static const char* const S[7] = {".###.", "#...#", "#....", ".###.", "....#", "#...#", ".###."};
    static const char* const U[7] = {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."};
    static const char* const N[7] = {"#...#", "##..#", "#.#.#", "#.#.#", "#..##", "#...#", "#...#"};
    static const char* const D[7] = {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."};
    static const char* const O[7] = {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."};
    static const char* const W[7] = {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"};
    // Every letter other than S, U, N, D and O gets the W glyph. Each glyph is 7 rows of 5
    // characters.
    switch (letter)
    {
    case 'S':
        return S;
    case 'U':
        return U;
    case 'N':
        return N;
    case 'D':
        return D;
    case 'O':
        return O;
    default:
        return W;
    }
}

float walkerDistance(int w, float beat)
{
    // Walkers are 7 road units apart, walker 0 leading at 72, and all of them advance 0.3 units
    // per beat. For example, walker 2 at beat 10 is at 72 - 14 + 3 = 61.
    return 72.0f - 7.0f * float(w) + 0.3f * beat;
}
}
