#pragma once

#include "math/vector3.h"

// Where things stand in the sentinel's tunnel. The meshes, the scene and
// the parameters read these so that they agree. The tunnel runs along -x;
// its axis is the x axis; the sentinel flies down it, head first.
namespace sentinellayout
{
typedef Vector3<float> V3;

// The tunnel: open along x from TUNNEL_NEAR_X (the entrance behind the
// sentinel at the part's start) to TUNNEL_FAR_X (the far wall).
const float TUNNEL_NEAR_X = 18.0f;
const float TUNNEL_FAR_X = -58.0f;
const float TUNNEL_HALF_WIDTH = 5.0f;
const float TUNNEL_FLOOR_Y = -4.0f;
// Straight walls up to here, then a corbelled vault of VAULT_STEPS steps
// closing to a capstone of half width CAPSTONE_HALF_WIDTH at VAULT_TOP_Y.
const float WALL_TOP_Y = 1.5f;
const float VAULT_TOP_Y = 6.0f;
const float CAPSTONE_HALF_WIDTH = 1.2f;
const int VAULT_STEPS = 4;
// Ribs (pilasters with their arch) every RIB_SPACING from the first one on.
const float FIRST_RIB_X = 14.0f;
const float RIB_SPACING = 8.0f;
const int RIB_COUNT = 9;
const float RIB_DEPTH = 0.35f;      // how far a rib stands out of the wall
const float RIB_HALF_LENGTH = 0.55f; // half its extent along x

// The sentinel's body: a hull of revolution about its local x axis, head
// towards -x, from SENTINEL_NOSE_X to SENTINEL_TAIL_X.
const float SENTINEL_NOSE_X = -2.2f;
const float SENTINEL_TAIL_X = 1.9f;
// Radius of the hull at local x (0 at both ends).
float sentinelRadius(float x);

// The part's beats.
const float PART_START = 292.0f;
const float PART_STOP = 360.0f;

// The sentinel's path: where its body is at a beat (it keeps near the axis,
// where its tentacles can hang free).
V3 sentinelPosition(float beat);
}
