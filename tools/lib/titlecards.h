#pragma once

#include "pngwriter.h"

#include <string>

// A title card for the overlay: black (the overlay adds it to the frame, so
// black leaves the picture as it is) with a large title in the demo's block
// lettering, a warm glow and a light streak, and an optional smaller line
// under it, as on the loading screen.
struct TitleCard
{
    std::string title;
    std::string subtitle; // may be empty
};

const int TITLE_CARD_WIDTH = 1280;
const int TITLE_CARD_HEIGHT = 720;

// Block sizes in pixels of the card's two lines at the card's size.
const int TITLE_CARD_TITLE_SCALE = 16;
const int TITLE_CARD_SUBTITLE_SCALE = 6;

// Vertical centres of the two lines, from the top, at the card's size.
const int TITLE_CARD_TITLE_CENTRE = 330;
const int TITLE_CARD_SUBTITLE_CENTRE = 450;

// The card as an RGB picture of TITLE_CARD_WIDTH x TITLE_CARD_HEIGHT, top row first.
ColorImage paintTitleCard(const TitleCard& card);

// The two cards the overlay shows: "fuckings" at the roll into the fight and
// "tarsen" under the outro.
TitleCard getFuckingsCard();
TitleCard getTarsenCard();
