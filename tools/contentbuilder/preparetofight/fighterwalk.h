#pragma once

#include "math/matrix4.h"
#include "math/vector3.h"

// The fighter's performance in PrepareToFight: it drops out of the sky,
// lands on its right sole at the first touch-down beat and walks on, one
// sole planted on every touch-down beat, then stands and raises its gun arms
// for the blasters. Poses are evaluated here with the engine's own transform
// maths, so that the scene's keys put every sole on the ground on its beat.
namespace fighterwalk
{
typedef Vector3<float> V3;

// The channel values of every animated item at one beat: the root's place,
// and the heading, pitch and bank of the parts that turn (indexed by layer,
// entry 0 unused).
struct FighterPose
{
    V3 rootPosition;
    float rootHeading;
    V3 partAngles[13];
};

FighterPose fighterPose(float beat);

// World matrix of the body part of the given layer in a pose (the mesh's
// space to the world).
Matrix4<float> partWorldMatrix(const FighterPose& pose, int layer);

// Where a shin's touch-down point (its pivot at y = -0.1) lies in a pose.
V3 soleContact(const FighterPose& pose, int shinLayer);

// The gun muzzles at the outer ends of the forearms (layer 1 or 3).
V3 muzzle(const FighterPose& pose, int forearmLayer);

// The parent layer of a part in the fighter's hierarchy (0: the root null).
int parentLayer(int layer);
}
