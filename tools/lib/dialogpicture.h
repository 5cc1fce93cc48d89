#pragma once

#include "pngwriter.h"

#include <vector>

// The picture on the left of the settings dialog: stepped pyramids on the dunes
// at dusk, a low sun and the first stars, 256 x 142, painted with the given
// 256-entry gradient as its palette (entry brightness rises with the index).
IndexedImage paintDialogPicture(const std::vector<unsigned char>& gradient);
