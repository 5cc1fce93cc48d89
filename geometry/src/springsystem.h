#pragma once

#include "core/object.h"
#include "core/reference.h"
#include "math/vector3.h"
#include "springfunctors.h"

#include <cstdint>
#include <istream>
#include <ostream>
#include <vector>

// A small position-based particle simulation: Verlet particles ("springs")
// pulled by a force functor, pushed out of obstacles by a physics functor and
// held together by edges that a constraint functor keeps near their rest
// length. Used for tentacles, cables and other hanging strands. No lock: one
// thread at a time.
class SpringSystem : public Object
{
public:
    // One particle. The velocity is implicit: position - previousPosition.
    struct Spring
    {
        Vector3<float> restPosition;     // where it was created or last placed; target of the resets
        Vector3<float> position;         // current position
        Vector3<float> previousPosition; // position before the last step
        Vector3<float> acceleration;     // last result of the force functor
        bool fixed;                      // not integrated and not moved by edges
        bool initiallyFixed;             // what the resets return fixed to
    };

    struct Edge
    {
        int32_t particleA;
        int32_t particleB;
        float restLength;
    };

    // Longest step integrated at once, the warm-up step of the parts; a longer
    // step is split into equal sub-steps no longer than this.
    static constexpr float MAX_TIME_STEP = 1.0f / 30.0f;
    // At most this many sub-steps per update; time beyond them is dropped
    // (after a stall the strands slow down instead of exploding).
    static constexpr int MAX_SUB_STEPS = 8;

    SpringSystem();
    ~SpringSystem() override;

    // Reserves room for that many particles and edges; more can still be added.
    bool initiate(int maxParticles, int maxEdges);

    // Appends a particle at rest at position; returns its index.
    int addParticle(const Vector3<float>& position, bool fixed);
    // Appends an edge; a negative rest length r stores |r| times the distance of
    // the two rest positions. Returns the edge's index, or -1 (nothing added)
    // when an end is not an existing particle.
    int addEdge(int particleA, int particleB, float restLength);

    // Each deletes the functor held before and takes ownership of the new one (null allowed).
    void setForceFunc(SpringForceFunc* func);
    void setConstraintFunc(SpringConstraintFunc* func);
    void setPhysicsFunc(SpringPhysicsFunc* func);
    SpringForceFunc* getForceFunc() const { return m_forceFunc; }
    SpringConstraintFunc* getConstraintFunc() const { return m_constraintFunc; }
    SpringPhysicsFunc* getPhysicsFunc() const { return m_physicsFunc; }

    // Advances the simulation by timeStep seconds; always true. A step longer
    // than MAX_TIME_STEP is integrated as equal sub-steps (see getLastSubStepCount);
    // a step that is not a number is not integrated.
    bool update(float timeStep);

    // Places a particle without giving it velocity (current, previous and rest
    // position). No index check.
    void setParticlePosition(int particle, const Vector3<float>& position);
    // No index check.
    Vector3<float>& getParticlePosition(int particle) { return m_springs[particle].position; }
    const Vector3<float>& getParticlePosition(int particle) const { return m_springs[particle].position; }
    int getParticleCount() const { return static_cast<int>(m_springs.size()); }
    int getEdgeCount() const { return static_cast<int>(m_edges.size()); }
    const Spring& getSpring(int particle) const { return m_springs[particle]; }
    const Edge& getEdge(int edge) const { return m_edges[edge]; }
    const std::vector<Spring>& getSprings() const { return m_springs; }
    const std::vector<Edge>& getEdges() const { return m_edges; }

    // The time step given to the last update, and how many sub-steps it took.
    float getTimeStep() const { return m_timeStep; }
    int getLastSubStepCount() const { return m_lastSubSteps; }

    // Resets count particles from firstParticle on as reset() does; a range
    // outside the particles is reported and changes nothing.
    void resetRange(int firstParticle, int count);
    // Every particle back to its rest position, at rest, fixed as created.
    void reset();
    // Every particle's fixed flag back to its initial value; positions stay.
    void resetFixed();
    // Removes all particles and edges; the functors stay.
    void clear();

    // The "SSYS" record. Reading fails (false, system unchanged) on a wrong
    // tag, a negative count, a record cut short or an edge that names no
    // particle; on success every particle rests at its rest position.
    bool readFromStream(std::istream& stream);
    bool writeToStream(std::ostream& stream) const;

private:
    void step(float timeStep);

    std::vector<Spring> m_springs;
    std::vector<Edge> m_edges;
    SpringForceFunc* m_forceFunc;
    SpringConstraintFunc* m_constraintFunc;
    SpringPhysicsFunc* m_physicsFunc;
    float m_timeStep;
    int m_lastSubSteps;
};
