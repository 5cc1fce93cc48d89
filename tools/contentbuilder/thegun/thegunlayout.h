#pragma once

#include "../thesentinel/sentinellayout.h"

#include "math/vector3.h"

// Where the gun scene stands in the sentinel's stone tunnel, which runs
// along -x: the sentinel hangs over the axis in the last three bays before
// the far wall, between two rows of three statues that face each other
// across the aisle. Shared by the scene and the checks of it.
namespace thegunlayout
{
typedef Vector3<float> V3;

// The middle bay on the tunnel's axis, and the tunnel floor.
const float CENTRE_X = -46.0f;
const float FLOOR_Y = sentinellayout::TUNNEL_FLOOR_Y;
const float WALL_Z = sentinellayout::TUNNEL_HALF_WIDTH;

const int STATUE_COUNT = 6;
// Statue i stands on the floor at this point (y = FLOOR_Y) and faces the axis.
V3 statueBase(int i);
// Statue i's layer in the statues mesh, from 1.
int statueLayer(int i);
// Half width and half depth of a statue's body block, its top above the
// base, and its head's centre height above the base and radius: what the
// collision shapes enclose.
const float STATUE_BODY_HALF_WIDTH = 1.0f;
const float STATUE_BODY_HALF_DEPTH = 0.55f;
const float STATUE_BODY_TOP = 3.3f;
const float STATUE_HEAD_HEIGHT = 3.95f;
const float STATUE_HEAD_RADIUS = 0.6f;

// The sentinel's position at a beat (it drifts on towards the far wall
// through the part, high under the vault).
V3 sentinelPosition(float beat);
}
