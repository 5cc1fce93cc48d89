#pragma once

#include "math/vector3.h"

// Where things stand in the vaulted hall of the last part, shared by its
// meshes and its scene. The hall's long axis is x, its floor lies at y = 0.
namespace thefightlayout
{
typedef Vector3<float> V3;

const float HALL_HALF_LENGTH = 20.0f; // x
const float HALL_HALF_WIDTH = 10.0f;  // z
const float WALL_HEIGHT = 7.0f;       // where the vault springs
const float VAULT_RISE = 6.0f;        // apex above the springing line
const float COLUMN_Z = 6.5f;          // the two rows of columns
const float COLUMN_RADIUS = 0.45f;
const int COLUMN_COUNT = 7;           // per row, from -15 to 15 in x
const float COLUMN_SPACING = 5.0f;

// The fighters face each other across the middle of the nave.
const V3 FIGHTER1_POSITION(-4.5f, 0.0f, 0.0f);
const V3 FIGHTER2_POSITION(4.5f, 0.0f, 0.0f);

// The floor emitter: a ring inlaid in the floor between the fighters.
const float EMITTER_INNER_RADIUS = 1.6f;
const float EMITTER_OUTER_RADIUS = 3.2f;
const int EMITTER_RINGS = 24;
const int EMITTER_SECTORS = 256;

// The six floor balls round the emitter from beat 524.
const int FLOOR_BALL_COUNT = 6;
const float FLOOR_BALL_RING = 5.5f;
const float FLOOR_BALL_RADIUS = 0.65f; // the sphere mesh has radius 1.3, scaled by 0.5 in the part

// Collision boxes for the fire tubes: the column bases and two stone benches.
struct RoomBox
{
    V3 centre;
    V3 halfExtents;
};
const int ROOM_BOX_COUNT = 4;
const RoomBox ROOM_BOXES[ROOM_BOX_COUNT] = {
    {V3(0.0f, 0.35f, -3.6f), V3(1.6f, 0.35f, 0.45f)},
    {V3(0.0f, 0.35f, 3.6f), V3(1.6f, 0.35f, 0.45f)},
    {V3(-10.0f, 0.6f, 0.0f), V3(0.6f, 0.6f, 0.6f)},
    {V3(10.0f, 0.6f, 0.0f), V3(0.6f, 0.6f, 0.6f)},
};

// The greetings wall at the hall's -x end, the credits wall at its +x end:
// square panels of this half size, centred at this height.
const float PANEL_HALF_SIZE = 3.4f;
const float PANEL_CENTRE_Y = 3.9f;

// The lines carved into the two panels.
const int GREETINGS_LINE_COUNT = 6;
extern const char* const GREETINGS_LINES[GREETINGS_LINE_COUNT];
const int CREDITS_LINE_COUNT = 6;
extern const char* const CREDITS_LINES[CREDITS_LINE_COUNT];
}
