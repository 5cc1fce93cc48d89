#pragma once

#include "math/vector3.h"

// Where the gun scene stands in the stone tunnel, which runs along x: the
// sentinel hangs over the tunnel's axis between two rows of three statues
// that face each other across it. Shared by the scene and the checks of it.
namespace thegunlayout
{
typedef Vector3<float> V3;

// The middle of the scene on the tunnel's axis, and the tunnel floor.
const float CENTRE_X = -50.0f;
const float FLOOR_Y = -7.5f;

const int STATUE_COUNT = 6;
// Statue i stands on the floor at this point (y = FLOOR_Y) and faces the axis.
V3 statueBase(int i);
// Statue i's layer in the statues mesh, from 1.
int statueLayer(int i);
// Height, half width and half depth of a statue's body block, and its head's
// centre height above the base and radius: what the collision shapes enclose.
const float STATUE_HEIGHT = 5.3f;
const float STATUE_BODY_HALF_WIDTH = 1.0f;
const float STATUE_BODY_HALF_DEPTH = 0.55f;
const float STATUE_BODY_TOP = 3.3f;
const float STATUE_HEAD_HEIGHT = 3.95f;
const float STATUE_HEAD_RADIUS = 0.6f;

// The sentinel's position at a beat (it drifts down the tunnel through the part).
V3 sentinelPosition(float beat);
}
