/*
 * Checks three procedural picture painters: a round light sprite, the mapping from cube-face
 * pixels to directions, and six faces of the virus light cube map. All the picture tests read only
 * the red channel, through the red helper. The seam test uses cubeFaceDirection twice. For each
 * pixel in the top row of a face, it finds the closest-pointing border pixel on any other face. It
 * then requires the red difference across that seam to be no larger than the largest horizontal
 * step inside a face.
 */
#include "lightpictures.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace
{
// Reads the first channel of pixel (x, y) in a row-major, interleaved buffer at index (y * width +
// x) * channels. For example, (31, 31) in a 64-wide, 3-channel sprite is at (31 * 64 + 31) * 3 =
// 6045. There is no bounds check, so callers keep x and y inside the image.
int red(const ColorImage& image, int x, int y)
{
    return image.pixels[(size_t(y) * image.width + x) * image.channels];
}
}

TEST(LightSprite, GlowsInTheMiddleAndIsBlackAtTheRim)
{
    ColorImage sprite = paintLightSprite(64);
    ASSERT_EQ(64, sprite.width);
    ASSERT_EQ(3, sprite.channels);
    ASSERT_EQ(64u * 64u * 3u, sprite.pixels.size());
    // The centre pixel must be nearly full red.
    EXPECT_GE(red(sprite, 31, 31), 250);
    // Every pixel of all four border rows and columns must be exactly zero.
    for (int i = 0; i < 64; ++i)
    {
        EXPECT_EQ(0, red(sprite, i, 0));
        EXPECT_EQ(0, red(sprite, 0, i));
        EXPECT_EQ(0, red(sprite, i, 63));
        EXPECT_EQ(0, red(sprite, 63, i));
    }
    // Round and falling off from the middle outwards.
    for (int x = 32; x < 63; ++x)
    {
        // From x = 32 outwards, red never rises along row 32. It also matches the same distance
        // down column 32 and the mirrored pixel 63 - x, so x = 32 pairs with 31 and x = 62 pairs
        // with 1.
        EXPECT_LE(red(sprite, x + 1, 32), red(sprite, x, 32));
        EXPECT_EQ(red(sprite, x, 32), red(sprite, 32, x));
        EXPECT_EQ(red(sprite, x, 32), red(sprite, 63 - x, 32));
    }
}

TEST(CubeFaceDirection, FaceCentresPointAlongTheirAxes)
{
    // These are the axes the test expects for faces 0 to 5, in that order: +X, -X, +Y, -Y, +Z, -Z.
    const float axes[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int face = 0; face < 6; ++face)
    {
        // The four middle pixels of an even-sized face average to the axis.
        float sum[3] = {0, 0, 0};
        // Dividing each sample by 4 makes sum their mean. FLOAT_EQ then requires the main
        // component to be exactly ±1 and the sideways ones to cancel, so the returned vectors lie
        // on the unit cube and are not normalised.
        for (int y : {1, 2})
            for (int x : {1, 2})
            {
                float d[3];
                cubeFaceDirection(face, x, y, 4, d);
                for (int k = 0; k < 3; ++k)
                    sum[k] += d[k] / 4;
            }
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(axes[face][k], sum[k]) << "face " << face << " component " << k;
    }
}

TEST(VirusLight, FacesShowBrightCellsAndDarkWallsAndMeetWithoutSeams)
{
    const int size = 32;
    ColorImage faces[6];
    for (int face = 0; face < 6; ++face)
    {
        faces[face] = paintVirusLightFace(face, size);
        // Each face is size * size pixels of three bytes, 3072 bytes for size 32.
        ASSERT_EQ(size_t(size) * size * 3, faces[face].pixels.size());
    }
    int darkest = 255, brightest = 0;
    for (const ColorImage& f : faces)
        for (size_t i = 0; i < f.pixels.size(); i += 3)
        {
            darkest = std::min(darkest, int(f.pixels[i]));
            brightest = std::max(brightest, int(f.pixels[i]));
            EXPECT_GE(f.pixels[i], f.pixels[i + 1]); // red leads: amber to red
        }
    // Some pixel must be darker than 60 and some brighter than 200 in red, across all six faces
    // together.
    EXPECT_LT(darkest, 60);
    EXPECT_GT(brightest, 200);

    // Pixels on the border of a face resemble their nearest neighbour on
    // another face: the pattern depends on the direction only.
    auto direction = [&](int face, int x, int y, float d[3]) {
        cubeFaceDirection(face, x, y, size, d);
        // Normalising turns the dot product below into the cosine of the angle between two
        // directions.
        float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (int k = 0; k < 3; ++k)
            d[k] /= len;
    };
    int worst = 0;
    for (int face = 0; face < 6; ++face)
        for (int i = 0; i < size; ++i)
        {
            float d[3];
            direction(face, i, 0, d);
            // -2 is below any cosine, so the first border pixel examined always becomes the first
            // best match.
            float best = -2.0f;
            int bestFace = 0, bestX = 0, bestY = 0;
            for (int other = 0; other < 6; ++other)
            {
                if (other == face)
                    continue;
                for (int y = 0; y < size; ++y)
                    for (int x = 0; x < size; ++x)
                    {
                        // Only pixels on the outer ring of the other face are candidates; interior
                        // pixels are skipped.
                        if (x != 0 && y != 0 && x != size - 1 && y != size - 1)
                            continue;
                        float e[3];
                        direction(other, x, y, e);
                        float c = d[0] * e[0] + d[1] * e[1] + d[2] * e[2];
                        if (c > best)
                        {
                            best = c;
                            bestFace = other;
                            bestX = x;
                            bestY = y;
                        }
                    }
            }
            // worst keeps the largest red difference between a top-row pixel and its best match on
            // another face.
            worst = std::max(worst, std::abs(red(faces[face], i, 0) - red(faces[bestFace], bestX, bestY)));
        }
    // No worse than the step between neighbours inside a face.
    int inside = 0;
    // inside is the largest red difference between horizontally adjacent pixels on any face, which
    // is the bound the seam must meet.
    for (const ColorImage& f : faces)
        for (int y = 0; y < size; ++y)
            for (int x = 0; x + 1 < size; ++x)
                inside = std::max(inside, std::abs(red(f, x, y) - red(f, x + 1, y)));
    EXPECT_LE(worst, inside);
}
