#pragma once

#include "rmshwriter.h"

#include "math/vector3.h"

#include <string>

// The "fighter": a bipedal walker about 3.1 units tall, feet at y = 0,
// facing +z, one index bin per body part (bin i = layer i + 1). Every part is
// modelled at its place in the standing pose, so an item whose position
// equals its pivot leaves it where it is; the scenes turn the parts about the
// joints below.
namespace fightermesh
{
typedef Vector3<float> V3;

const int FIGHTER_LAYER_COUNT = 12;

// Layers (1-based, as the scenes number them).
enum FighterLayer
{
    FL_LEFT_FOREARM = 1,
    FL_LEFT_UPPER_ARM = 2,
    FL_RIGHT_FOREARM = 3,
    FL_RIGHT_UPPER_ARM = 4,
    FL_TORSO = 5,
    FL_HIP = 6,
    FL_LEFT_THIGH = 7,
    FL_LEFT_SHIN = 8,
    FL_RIGHT_THIGH = 9,
    FL_RIGHT_SHIN = 10,
    FL_CREST = 11,
    FL_BACK_UNIT = 12
};

// The box each part fills: centre and half extents, in the mesh's space.
struct PartBox
{
    V3 centre;
    V3 halfExtents;
};
const PartBox& partBox(int layer);

// The joint a part turns about (its pivot), in the mesh's space.
V3 partJoint(int layer);

// Height of the hip joints and the length of a leg from hip joint to sole.
const float HIP_JOINT_HEIGHT = 1.85f;
const float THIGH_LENGTH = 0.73f; // hip joint to knee joint
const float KNEE_HEIGHT = 1.12f;

rmshwriter::MeshSource buildFighterMesh();
bool writeFighterMesh(const std::string& dataDirectory);
}
