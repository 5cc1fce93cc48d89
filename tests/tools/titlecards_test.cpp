// The overlay's title cards: lettering that stays legible when the card is
// shown on the smallest and on a common screen.
#include "blocklettering.h"
#include "titlecards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Luminance (0..1) of the card resampled to width x height by averaging the
// source pixels under each target pixel, as a mipmapped texture shows it.
std::vector<float> resample(const ColorImage& image, int width, int height)
{
    // One luminance value per screen pixel, in row-major order.
    std::vector<float> out(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Each target pixel averages a box of source pixels from s0 up to but not including
            // s1. The max keeps at least one when upscaling. For example, 1000 source columns
            // shown at 640 give x = 1 the range 1 to 3.
            int sx0 = x * image.width / width, sx1 = std::max(sx0 + 1, (x + 1) * image.width / width);
            int sy0 = y * image.height / height, sy1 = std::max(sy0 + 1, (y + 1) * image.height / height);
            float sum = 0.0f;
            for (int sy = sy0; sy < sy1; ++sy)
                for (int sx = sx0; sx < sx1; ++sx)
                {
                    const unsigned char* p = &image.pixels[(size_t(sy) * image.width + sx) * 3];
                    // Rec. 709 luma weights on 8-bit RGB.
                    sum += (0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2]) / 255.0f;
                }
            // Divides by the box area, so the result stays in 0..1.
            out[size_t(y) * width + x] = sum / float((sx1 - sx0) * (sy1 - sy0));
        }
    return out;
}

// Gathers, over all sampled blocks, the dimmest lit block and the brightest unlit one.
struct Contrast
{
    // Starts at the top, so the first lit sample replaces it. A line with no glyphs leaves both
    // fields at their starting extremes.
    float darkestOn = 1.0f;
    float brightestOff = 0.0f;
};

// Samples the centre of every block of every glyph of a line at the screen size.
void measureLine(const std::string& text, int scale, int centreY, const std::vector<float>& screen, int width,
                 int height, Contrast& contrast)
{
    // The layout is centred on the card's horizontal middle, matching how the card is painted.
    BlockTextLayout layout = layoutBlockText(text.c_str(), scale, TITLE_CARD_WIDTH / 2, centreY, 2);
    for (size_t i = 0; i < text.size(); ++i)
    {
        // A glyph is 35 characters of '0' and '1' read row by row, five per row. A character
        // without a glyph is skipped, but i still advances the position.
        const char* glyph = getBlockGlyph(text[i]);
        if (glyph == nullptr)
            continue;
        for (int gy = 0; gy < 7; ++gy)
            for (int gx = 0; gx < 5; ++gx)
            {
                // The centre of block (gx, gy) in card pixels, with scale being card pixels per
                // block.
                float cx = layout.x0 + int(i) * layout.advance + (gx + 0.5f) * scale;
                float cy = layout.y0 + (gy + 0.5f) * scale;
                // Card coordinates are mapped to the resampled screen and clamped to its last
                // column and row.
                int x = std::min(width - 1, int(cx * width / TITLE_CARD_WIDTH));
                int y = std::min(height - 1, int(cy * height / TITLE_CARD_HEIGHT));
                float value = screen[size_t(y) * width + x];
                if (glyph[gy * 5 + gx] == '1')
                    contrast.darkestOn = std::min(contrast.darkestOn, value);
                else
                    contrast.brightestOff = std::max(contrast.brightestOff, value);
            }
    }
}
}

TEST(TitleCards, LetteringReadsCleanlyOnSmallAndLargeScreens)
{
    const TitleCard cards[] = {getFuckingsCard(), getTarsenCard()};
    struct Screen
    {
        int width, height;
    } screens[] = {{640, 400}, {1280, 720}};
    for (const TitleCard& card : cards)
    {
        ColorImage image = paintTitleCard(card);
        ASSERT_EQ(TITLE_CARD_WIDTH, image.width);
        ASSERT_EQ(TITLE_CARD_HEIGHT, image.height);
        ASSERT_EQ(3, image.channels);
        // A character that is neither a space nor a glyph would be skipped silently by
        // measureLine, so it fails here instead.
        for (const char* text : {card.title.c_str(), card.subtitle.c_str()})
            for (const char* c = text; *c; ++c)
                EXPECT_TRUE(*c == ' ' || getBlockGlyph(*c) != nullptr) << "no glyph for '" << *c << "'";

        for (const Screen& screen : screens)
        {
            std::vector<float> shown = resample(image, screen.width, screen.height);
            Contrast title, subtitle;
            measureLine(card.title, TITLE_CARD_TITLE_SCALE, TITLE_CARD_TITLE_CENTRE, shown, screen.width,
                        screen.height, title);
            measureLine(card.subtitle, TITLE_CARD_SUBTITLE_SCALE, TITLE_CARD_SUBTITLE_CENTRE, shown, screen.width,
                        screen.height, subtitle);
            std::string where = card.title + " at " + std::to_string(screen.width) + "x" + std::to_string(screen.height);
            // The title needs lit blocks above 0.8 and a gap of at least 0.35 over unlit ones. The
            // subtitle gets lower limits below.
            EXPECT_GT(title.darkestOn, 0.8f) << where;
            EXPECT_GT(title.darkestOn - title.brightestOff, 0.35f) << where;
            EXPECT_GT(subtitle.darkestOn, 0.55f) << where;
            EXPECT_GT(subtitle.darkestOn - subtitle.brightestOff, 0.3f) << where;
            // Black around the text: the overlay adds the card to the frame.
            EXPECT_LT(shown[0], 0.01f) << where;
            EXPECT_LT(shown[shown.size() - 1], 0.01f) << where;
        }
    }
}

TEST(TitleCards, LettersKeepTheLoadingScreensWarmLook)
{
    ColorImage image = paintTitleCard(getTarsenCard());
    // The centre of the first block of the first letter, and a point of its glow
    // just above it.
    BlockTextLayout layout = layoutBlockText("TARSEN", TITLE_CARD_TITLE_SCALE, TITLE_CARD_WIDTH / 2,
                                             TITLE_CARD_TITLE_CENTRE, 2);
    // The centre of the first letter's top-left block, which must be lit given the brightness
    // check below.
    int lx = layout.x0 + TITLE_CARD_TITLE_SCALE / 2, ly = layout.y0 + TITLE_CARD_TITLE_SCALE / 2;
    const unsigned char* letter = &image.pixels[(size_t(ly) * image.width + lx) * 3];
    // Red leads green, and green leads blue, for a warm tint.
    EXPECT_GT(letter[0], 240);
    EXPECT_GE(letter[0], letter[1]);
    EXPECT_GE(letter[1], letter[2]);
    // Six card pixels above the glyph's top edge, in the glow rather than the letter.
    int gx = lx, gy = layout.y0 - 6;
    const unsigned char* glow = &image.pixels[(size_t(gy) * image.width + gx) * 3];
    // The glow needs red above 20 with strictly falling green and blue.
    EXPECT_GT(glow[0], 20);
    EXPECT_GT(glow[0], glow[1]);
    EXPECT_GT(glow[1], glow[2]);
}
