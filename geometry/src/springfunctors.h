#pragma once

#include "math/vector3.h"

// The pluggable rules of a SpringSystem. Each interface has one operation;
// the system owns the objects handed to it and deletes them through the
// interface, hence the virtual destructors. A functor shared by systems that
// are stepped on different threads at the same time must keep no mutable state.

// Acceleration for a particle at a position (gravity, attractors, wind).
class SpringForceFunc
{
public:
    virtual ~SpringForceFunc() = default;
    virtual Vector3<float> evaluate(const Vector3<float>& position) = 0;
};

// Collision response of a free particle: may move position (typically out of
// an obstacle, using previous for the direction of travel). Returning true
// pins the particle where it is until the system is reset.
class SpringPhysicsFunc
{
public:
    virtual ~SpringPhysicsFunc() = default;
    virtual bool evaluate(const Vector3<float>& previous, Vector3<float>& position) = 0;
};

// Moves the two ends of one edge towards its rest length.
class SpringConstraintFunc
{
public:
    virtual ~SpringConstraintFunc() = default;
    virtual void evaluate(Vector3<float>& a, Vector3<float>& b, float restLength) = 0;
};

// The same acceleration everywhere.
class DefaultSpringForceFunc : public SpringForceFunc
{
public:
    explicit DefaultSpringForceFunc(const Vector3<float>& force) : m_force(force) {}
    Vector3<float> evaluate(const Vector3<float>& position) override;

    const Vector3<float>& getForce() const { return m_force; }

private:
    Vector3<float> m_force;
};

// Each end moves half of the length error along the edge. Ends that coincide
// give no direction and are left where they are.
class DefaultSpringConstraintFunc : public SpringConstraintFunc
{
public:
    void evaluate(Vector3<float>& a, Vector3<float>& b, float restLength) override;
};
