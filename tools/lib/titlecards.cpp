/*
 * Paints a title card. The title and the optional subtitle come as per-pixel coverage from the
 * block lettering, and blurred copies of that coverage make the glows. Each pixel sums the glows
 * and a light streak into a warm haze, then mixes the letters over it. The two card functions only
 * return the texts.
 */
#include "titlecards.h"

#include "blocklettering.h"
#include "paintmath.h"

#include <cmath>
#include <vector>

namespace
{
using paint::clamp01;
using paint::Colour;

// The loading screen's title colours.
const Colour LETTER = {1.0f, 0.92f, 0.8f};
const Colour GLOW = {1.0f, 0.55f, 0.2f};
const Colour SMALL_LETTER = {0.9f, 0.8f, 0.7f};
}

ColorImage paintTitleCard(const TitleCard& card)
{
    const int w = TITLE_CARD_WIDTH;
    const int h = TITLE_CARD_HEIGHT;
    std::vector<float> title =
        paintBlockText(card.title.c_str(), TITLE_CARD_TITLE_SCALE, w / 2, TITLE_CARD_TITLE_CENTRE, 2, w, h);
    std::vector<float> glow = blurCoverage(title, 12, w, h);
    std::vector<float> wideGlow = blurCoverage(title, 40, w, h);
    // With no subtitle this stays zero, and so does its glow.
    std::vector<float> subtitle(title.size(), 0.0f);
    if (!card.subtitle.empty())
        subtitle = paintBlockText(card.subtitle.c_str(), TITLE_CARD_SUBTITLE_SCALE, w / 2,
                                  TITLE_CARD_SUBTITLE_CENTRE, 2, w, h);
    std::vector<float> subtitleGlow = blurCoverage(subtitle, 4, w, h);

    // A thin streak of light between the lines, brightest in the middle.
    const float streakY = 0.5f * (TITLE_CARD_TITLE_CENTRE + 7 * TITLE_CARD_TITLE_SCALE / 2 +
                                  TITLE_CARD_SUBTITLE_CENTRE - 7 * TITLE_CARD_SUBTITLE_SCALE / 2);

    ColorImage image;
    image.width = w;
    image.height = h;
    image.channels = 3;
    image.pixels.resize(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            size_t i = static_cast<size_t>(y) * w + x;
            float fx = (x + 0.5f) / w - 0.5f;
            // streakY works out at (330 + 56 + 450 - 21) / 2 = 407.5, so rows 407 and 408 get
            // exp(-1/3), about 0.72. Across the width the streak falls to about 0.37 at fx = 0.2
            // and to nearly 0 at the edges.
            float streak = std::exp(-std::fabs(y - streakY) / 1.5f) * std::exp(-fx * fx / 0.04f);
            float haze = clamp01(glow[i] * 1.3f) * 0.6f + clamp01(wideGlow[i] * 2.0f) * 0.25f +
                         clamp01(subtitleGlow[i] * 1.2f) * 0.3f + streak * 0.45f;
            Colour c = {GLOW.r * haze, GLOW.g * haze, GLOW.b * haze};
            // Letters over their glow, as the loading screen mixes them.
            c = paint::mix(c, LETTER, title[i]);
            // The subtitle is mixed last and at 85%, so even full coverage keeps 15% of what lies
            // beneath.
            c = paint::mix(c, SMALL_LETTER, subtitle[i] * 0.85f);
            unsigned char* out = &image.pixels[i * 3];
            out[0] = static_cast<unsigned char>(clamp01(c.r) * 255.0f + 0.5f);
            out[1] = static_cast<unsigned char>(clamp01(c.g) * 255.0f + 0.5f);
            out[2] = static_cast<unsigned char>(clamp01(c.b) * 255.0f + 0.5f);
        }
    }
    return image;
}

TitleCard getFuckingsCard()
{
    return TitleCard{"NO MERCY", "THE FIGHT BEGINS"};
}

TitleCard getTarsenCard()
{
    return TitleCard{"TARSEN", "THANKS FOR WATCHING"};
}
