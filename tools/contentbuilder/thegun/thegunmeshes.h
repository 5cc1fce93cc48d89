#pragma once

#include "../intro/intromeshes.h"

#include <string>

// The gun scene's own mesh: six stern stone figures.
namespace thegunmeshes
{
// One index bin per statue, each a figure about five units tall standing on
// its plinth, its base at the origin, its face towards +z.
intromeshes::MeshBuilder buildStatues();

// Writes dataDirectory/models/statues.rmsh. False on failure, with a message.
bool writeTheGunMeshes(const std::string& dataDirectory);
}
