#pragma once

#include "collision/intersectors.h"
#include "springfunctors.h"

#include "core/reference.h"
#include "math/vector3.h"

#include <vector>

// The pull on the gun's tentacles: a steady sink of 0.7 with a noise drift
// that slides through the field as the song plays, so the tentacles keep
// searching over the statues.
class TheGunSpringForceFunc : public SpringForceFunc
{
public:
    // time points to the part's frame time in beats; not owned.
    explicit TheGunSpringForceFunc(const float* time);
    Vector3<float> evaluate(const Vector3<float>& position) override;

private:
    const float* m_time;
};

// Keeps the tentacles' particles out of the collision shapes: a particle
// whose step enters a shape is put just outside it, on the side it came
// from (at most three such corrections per step); one that is still inside
// a box or sphere after that leaves it through the nearest side. Never pins
// a particle.
class TheGunSpringPhysicsFunc : public SpringPhysicsFunc
{
public:
    // Distance a corrected particle is put from the contact point.
    static constexpr float CONTACT_OFFSET = 0.09f;
    static const int MAX_CORRECTIONS = 3;

    // intersectors belongs to the part; not owned.
    explicit TheGunSpringPhysicsFunc(const std::vector<Reference<Intersector>>* intersectors);
    bool evaluate(const Vector3<float>& previous, Vector3<float>& position) override;

private:
    const std::vector<Reference<Intersector>>* m_intersectors;
};
