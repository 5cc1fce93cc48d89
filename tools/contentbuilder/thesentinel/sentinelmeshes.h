#pragma once

#include "../intro/intromeshes.h"

#include <string>

// The tunnel and the sentinel, built in code.
namespace sentinelmeshes
{
using intromeshes::MeshBuilder;

// Bins of "tunnel", in the order of their materials.
enum TunnelBin
{
    TB_BENCHES = 0,  // low benches along the foot of the walls
    TB_VAULT,        // the corbelled vault's steps
    TB_FLOOR,        // flagstones
    TB_CAPSTONES,    // the vault's crown
    TB_PILASTERS,    // ribs where they stand on the walls
    TB_ARCHES,       // ribs where they cross the vault
    TB_WALLS,        // the straight walls
    TB_END_WALLS,    // both ends, closed
    TB_COUNT
};

// Bins of "sentinel": 0 the armoured body with its fins, 1 the glowing
// eyes, slits and tail ring (drawn only as mesh lights).
enum SentinelBin
{
    SB_BODY = 0,
    SB_GLOW,
    SB_COUNT
};

MeshBuilder buildTunnel();
MeshBuilder buildSentinel();

// Writes "tunnel" and "sentinel" as dataDirectory/models/<name>.rmsh.
bool writeSentinelMeshes(const std::string& dataDirectory);
}
