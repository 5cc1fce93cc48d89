/*
 * Turns text into blocky lettering. Each supported character maps to a 5 x 7 bit pattern, and a
 * layout step centres the line and fixes the block size and letter advance. Painting stamps each
 * set bit as a scale x scale square into a coverage mask, and a blur softens that mask into a
 * glow. paintBlockText calls layoutBlockText itself, so placement and painting always agree, and
 * blurCoverage takes any mask of the given width and height.
 */
#include "blocklettering.h"

#include <algorithm>
#include <cstring>

const char* getBlockGlyph(char c)
{
    // Each pattern holds 35 characters read row by row, five per row, so bit (gx, gy) sits at
    // index gy * 5 + gx.
    switch (c)
    {
    case 'A': return "01110100011000111111100011000110001";
    case 'B': return "11110100011000111110100011000111110";
    case 'C': return "01110100011000010000100001000101110";
    case 'D': return "11110100011000110001100011000111110";
    case 'E': return "11111100001000011110100001000011111";
    case 'F': return "11111100001000011110100001000010000";
    case 'G': return "01110100011000010111100011000101111";
    case 'H': return "10001100011000111111100011000110001";
    case 'I': return "01110001000010000100001000010001110";
    case 'J': return "00111000100001000010000101001001100";
    case 'K': return "10001100101010011000101001001010001";
    case 'L': return "10000100001000010000100001000011111";
    case 'M': return "10001110111010110101100011000110001";
    case 'N': return "10001110011010110011100011000110001";
    case 'O': return "01110100011000110001100011000101110";
    case 'P': return "11110100011000111110100001000010000";
    case 'Q': return "01110100011000110001101011001001101";
    case 'R': return "11110100011000111110101001001010001";
    case 'S': return "01111100001000001110000010000111110";
    case 'T': return "11111001000010000100001000010000100";
    case 'U': return "10001100011000110001100011000101110";
    case 'V': return "10001100011000110001100010101000100";
    case 'W': return "10001100011000110101101011010101010";
    case 'X': return "10001100010101000100010101000110001";
    case 'Y': return "10001100010101000100001000010000100";
    case 'Z': return "11111000010001000100010001000011111";
    case '-': return "00000000000000011111000000000000000";
    case '.': return "00000000000000000000000000110001100";
    case '!': return "00100001000010000100001000000000100";
    case '\'': return "00100001000100000000000000000000000";
    default: return nullptr;
    }
}

BlockTextLayout layoutBlockText(const char* text, int scale, int cx, int cy, int spacing)
{
    // text must be non-null and null-terminated. strlen counts every character, including those
    // without a glyph, so a space still takes a full advance.
    int letters = static_cast<int>(std::strlen(text));
    BlockTextLayout layout;
    layout.scale = scale;
    layout.advance = (5 + spacing) * scale;
    // The width leaves out the spacing after the last letter. For example, 3 letters at scale 4
    // with spacing 1 give an advance of 24 and a width of 72 - 4 = 68, so with cx 100, x0 is 66.
    int width = letters * layout.advance - spacing * scale;
    layout.x0 = cx - width / 2;
    // Centres the 7-block glyph height with integer division; for example, scale 3 gives 21 / 2 =
    // 10 rows above cy.
    layout.y0 = cy - 7 * scale / 2;
    return layout;
}

std::vector<float> paintBlockText(const char* text, int scale, int cx, int cy, int spacing, int width, int height)
{
    std::vector<float> mask(static_cast<size_t>(width) * height, 0.0f);
    BlockTextLayout layout = layoutBlockText(text, scale, cx, cy, spacing);
    // Letter i always starts at x0 + i * advance, so a character without a glyph leaves a gap
    // instead of shifting the letters after it.
    for (int i = 0; text[i] != 0; ++i)
    {
        const char* g = getBlockGlyph(text[i]);
        if (g == nullptr)
            continue;
        for (int gy = 0; gy < 7; ++gy)
            for (int gx = 0; gx < 5; ++gx)
                if (g[gy * 5 + gx] == '1')
                    for (int y = 0; y < scale; ++y)
                        for (int x = 0; x < scale; ++x)
                        {
                            int px = layout.x0 + i * layout.advance + gx * scale + x;
                            int py = layout.y0 + gy * scale + y;
                            // Blocks falling outside the mask are clipped pixel by pixel rather
                            // than rejected.
                            if (px >= 0 && px < width && py >= 0 && py < height)
                                mask[static_cast<size_t>(py) * width + px] = 1.0f;
                        }
    }
    return mask;
}

std::vector<float> blurCoverage(const std::vector<float>& in, int radius, int width, int height)
{
    // Each pass averages 2 * radius + 1 neighbours along rows from a into b, then along columns
    // from b back into a. Running the pass twice rounds off the square box response, and radius 0
    // returns a copy of the input.
    std::vector<float> a = in, b(in.size());
    for (int pass = 0; pass < 2; ++pass)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                float sum = 0.0f;
                for (int k = -radius; k <= radius; ++k)
                    sum += a[static_cast<size_t>(y) * width + std::clamp(x + k, 0, width - 1)];
                b[static_cast<size_t>(y) * width + x] = sum / (2 * radius + 1);
            }
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                float sum = 0.0f;
                for (int k = -radius; k <= radius; ++k)
                    sum += b[static_cast<size_t>(std::clamp(y + k, 0, height - 1)) * width + x];
                a[static_cast<size_t>(y) * width + x] = sum / (2 * radius + 1);
            }
    }
    return a;
}
