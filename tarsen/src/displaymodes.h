#pragma once

#include "settingsmodel.h"

#include <vector>

// The primary display's modes, smallest first (a 24-bit mode stored in four
// bytes counts as 32 bits). False when the video system cannot start.
bool enumerateDisplayModes(std::vector<DisplayModeInfo>& modes);
