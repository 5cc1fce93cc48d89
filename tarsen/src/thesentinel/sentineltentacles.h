#pragma once

#include "springfunctors.h"

#include "math/plane.h"
#include "math/vector3.h"

// The drift of the sentinel's tentacles: a noisy push along +x, so that they
// stream out behind it, with a little sway across.
class SentinelSpringForceFunc : public SpringForceFunc
{
public:
    SentinelSpringForceFunc();
    Vector3<float> evaluate(const Vector3<float>& position) override;
};

// Keeps the tentacles inside the square |y| <= 2, |z| <= 2 round the tunnel's
// axis: a particle outside one of the four planes goes back to it and 0.05
// beyond, at most two planes a step. Never pins a particle.
class SentinelSpringPhysicsFunc : public SpringPhysicsFunc
{
public:
    enum
    {
        PLANE_COUNT = 4
    };

    SentinelSpringPhysicsFunc();
    bool evaluate(const Vector3<float>& previous, Vector3<float>& position) override;

    const Plane<float>& getPlane(int index) const { return m_planes[index]; }

private:
    Plane<float> m_planes[PLANE_COUNT];
};
