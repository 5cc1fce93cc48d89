#pragma once

#include <istream>
#include <ostream>

class Part;

// The intro's use of its post-processing chain: creation at the back
// buffer's size with the colour gradient, its settings block in the
// parameter file, and the per-frame gamma factor.
namespace introblit
{
// A new chain handed to the part; false, with a log line, when it cannot be made.
bool createChain(Part& part);
// Reads the settings block into the part's chain; the blur pass count is 2
// afterwards whatever the block says. False when the block is damaged.
bool readSettings(Part& part, std::istream& stream);
bool writeSettings(Part& part, std::ostream& stream);
void setGammaFactor(Part& part, float factor);
}
