#pragma once

#include <string>
#include <vector>

// Outline files (".ol"): 2D shapes that swept meshes use as their profiles.
// Little-endian, no header: a 32-bit shape count, then per shape a 32-bit
// point count and per point its position (x, y) and normal (x, y) as 32-bit floats.
struct OutlinePoint
{
    float x, y;
    float nx, ny;
};
typedef std::vector<OutlinePoint> OutlineShape;

std::string serializeOutlines(const std::vector<OutlineShape>& shapes);

// False, with a message on stderr, when the file cannot be written.
bool writeOutlineFile(const std::string& path, const std::vector<OutlineShape>& shapes);
