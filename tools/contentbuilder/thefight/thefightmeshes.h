#pragma once

#include "../intro/intromeshes.h"

#include <string>

// The last part's meshes: the vaulted hall "sibenik" and the ball "sphere".
namespace thefightmeshes
{
using intromeshes::MeshBuilder;

// Bins of the hall, in the order the part reads them.
enum SibenikBin
{
    SB_WALLS = 0,     // side and end walls, ashlar
    SB_STUCCO = 1,    // the vault and the aisle ceilings
    SB_MARMOR = 2,    // marble floor and column shafts
    SB_CARPET = 3,    // the runner along the nave
    SB_GRAY = 4,      // column bases, capitals, architraves, benches
    SB_WHITE = 5,     // the vault's ribs
    SB_BLACK = 6,     // the dark ring inlaid round the emitter
    SB_EMITTER = 7,   // the emitter ring (never drawn; particles rise from it)
    SB_GREETINGS = 8, // the panel at the -x end
    SB_CREDITS = 9,   // the panel at the +x end
    SB_DECALS = 10,   // dirt on the floor
    SB_COUNT = 11
};

MeshBuilder buildSibenik();
// A ball of radius 1.3 round the origin, one bin.
MeshBuilder buildSphere();

// Writes "sibenik" and "sphere" as dataDirectory/models/<name>.rmsh.
bool writeTheFightMeshes(const std::string& dataDirectory);
}
