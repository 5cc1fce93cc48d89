/*
 * Runs a Verlet particle simulation over a flat vector of particles joined by edges that name
 * particles by index. Particles and edges are only ever appended, so an index stays valid until
 * clear or a stream read replaces the lists. update splits a frame into sub-steps, and each step
 * applies the force functor, integrates, lets the physics functor pin particles, then makes one
 * constraint pass over the edges in order. The three functors are owned raw pointers, deleted when
 * replaced and in the destructor. The resets restore rest positions and initial fixed flags and
 * leave edges and functors alone.
 */
#include "springsystem.h"

#include "core/assert.h"

#include <cmath>

SpringSystem::SpringSystem()
    : m_forceFunc(nullptr), m_constraintFunc(nullptr), m_physicsFunc(nullptr), m_timeStep(0.0f), m_lastSubSteps(0)
{
}

SpringSystem::~SpringSystem()
{
    delete m_forceFunc;
    delete m_constraintFunc;
    delete m_physicsFunc;
}

// Only reserves. A count of zero or less reserves nothing, and the result is true whatever the
// counts.
bool SpringSystem::initiate(int maxParticles, int maxEdges)
{
    if (maxParticles > 0)
        m_springs.reserve(static_cast<size_t>(maxParticles));
    if (maxEdges > 0)
        m_edges.reserve(static_cast<size_t>(maxEdges));
    return true;
}

int SpringSystem::addParticle(const Vector3<float>& position, bool fixed)
{
    Spring spring;
    spring.restPosition = position;
    spring.position = position;
    spring.previousPosition = position;
    spring.acceleration.set(0.0f, 0.0f, 0.0f);
    spring.fixed = fixed;
    spring.initiallyFixed = fixed;
    m_springs.push_back(spring);
    // The index is the size before the push, so the third particle added gets 2.
    return static_cast<int>(m_springs.size()) - 1;
}

int SpringSystem::addEdge(int particleA, int particleB, float restLength)
{
    bool validA = particleA >= 0 && particleA < (int)m_springs.size();
    bool validB = particleB >= 0 && particleB < (int)m_springs.size();
    QV_ASSERT(particleA >= 0 && particleA < (int)m_springs.size());
    QV_ASSERT(particleB >= 0 && particleB < (int)m_springs.size());
    // An edge to a particle that does not exist would be followed on every step.
    if (!validA || !validB)
        return -1;

    Edge edge;
    edge.particleA = particleA;
    edge.particleB = particleB;
    // A negative value is a scale of the rest distance. For example, -1.5 with rest positions 2
    // apart stores 3.0. Zero is stored as zero.
    if (restLength < 0.0f)
        edge.restLength =
            std::fabs(restLength) * distance(m_springs[particleA].restPosition, m_springs[particleB].restPosition);
    else
        edge.restLength = restLength;
    m_edges.push_back(edge);
    return static_cast<int>(m_edges.size()) - 1;
}

void SpringSystem::setForceFunc(SpringForceFunc* func)
{
    // The comparison keeps a second call with the functor already held from deleting it and then
    // keeping a dangling pointer.
    if (func != m_forceFunc)
        delete m_forceFunc;
    m_forceFunc = func;
}

void SpringSystem::setConstraintFunc(SpringConstraintFunc* func)
{
    if (func != m_constraintFunc)
        delete m_constraintFunc;
    m_constraintFunc = func;
}

void SpringSystem::setPhysicsFunc(SpringPhysicsFunc* func)
{
    if (func != m_physicsFunc)
        delete m_physicsFunc;
    m_physicsFunc = func;
}

bool SpringSystem::update(float timeStep)
{
    // Stored before the NaN test, so getTimeStep reports even a skipped step.
    m_timeStep = timeStep;
    // A step that is not a number would turn every particle into one.
    if (std::isnan(timeStep))
    {
        m_lastSubSteps = 0;
        return true;
    }

    // Verlet without damping and a single constraint pass only stays stable
    // for short steps: a long frame (a slow machine, a stall) is integrated as
    // equal sub-steps no longer than the warm-up step.
    int subSteps = 1;
    float subStep = timeStep;
    if (timeStep > MAX_TIME_STEP)
    {
        // For example, 0.05 s over 1/30 is 1.5, which rounds up to 2 sub-steps of 0.025 s. An
        // infinite step also exceeds the cap.
        float needed = std::ceil(timeStep / MAX_TIME_STEP);
        if (needed > static_cast<float>(MAX_SUB_STEPS))
        {
            // For example, 0.5 s would need 15 sub-steps. Only 8 of 1/30 s (about 0.267 s) are
            // integrated and the rest is dropped.
            subSteps = MAX_SUB_STEPS;
            subStep = MAX_TIME_STEP;
        }
        else
        {
            subSteps = static_cast<int>(needed);
            subStep = timeStep / static_cast<float>(subSteps);
        }
    }
    m_lastSubSteps = subSteps;

    for (int i = 0; i < subSteps; ++i)
        step(subStep);
    return true;
}

void SpringSystem::step(float h)
{
    // The force is evaluated for every particle, fixed ones included. Only the integration below
    // skips them.
    if (m_forceFunc)
    {
        for (Spring& spring : m_springs)
            spring.acceleration = m_forceFunc->evaluate(spring.position);
    }

    // Verlet: the new position is p + (p - previous) + a*h². The last move stands in for the
    // velocity, so the previous position is saved before the overwrite.
    float d = h * h;
    for (Spring& spring : m_springs)
    {
        if (spring.fixed)
            continue;
        Vector3<float> p = spring.position;
        spring.position = p + (p - spring.previousPosition) + spring.acceleration * d;
        spring.previousPosition = p;
    }

    if (m_physicsFunc)
    {
        for (Spring& spring : m_springs)
        {
            if (spring.fixed)
                continue;
            // The functor gets the position before this step's integration as the direction of
            // travel. A true result pins the particle until reset or resetFixed.
            spring.fixed = m_physicsFunc->evaluate(spring.previousPosition, spring.position);
        }
    }

    if (m_constraintFunc)
    {
        for (const Edge& edge : m_edges)
        {
            Spring& a = m_springs[edge.particleA];
            Spring& b = m_springs[edge.particleB];
            m_constraintFunc->evaluate(a.position, b.position, edge.restLength);
            // The functor moves both ends. A fixed end is put back at previousPosition, so only
            // the free end keeps its half of the correction. Edges are handled in order, so each
            // edge sees the corrections of the edges before it.
            if (a.fixed)
                a.position = a.previousPosition;
            if (b.fixed)
                b.position = b.previousPosition;
        }
    }
}

// All three positions are set, so the particle has no velocity and the resets return it here.
void SpringSystem::setParticlePosition(int particle, const Vector3<float>& position)
{
    Spring& spring = m_springs[particle];
    spring.position = position;
    spring.previousPosition = position;
    spring.restPosition = position;
}

namespace
{
// Acceleration is cleared too, so nothing from before the reset acts until the next force
// evaluation.
void resetSpring(SpringSystem::Spring& spring)
{
    spring.position = spring.restPosition;
    spring.previousPosition = spring.restPosition;
    spring.acceleration.set(0.0f, 0.0f, 0.0f);
    spring.fixed = spring.initiallyFixed;
}
}

void SpringSystem::resetRange(int firstParticle, int count)
{
    // Widened so that no count can overflow the test.
    long long end = static_cast<long long>(firstParticle) + static_cast<long long>(count);
    // With int arithmetic, firstParticle 10 and count INT_MAX would wrap to a negative end and
    // pass. A count of 0 resets nothing.
    if (firstParticle < 0 || count < 0 || end > static_cast<long long>(m_springs.size()))
    {
        assertionFailed(__FILE__, "SpringSystem::resetRange", __LINE__,
                        "firstParticle >= 0 && (firstParticle + count) <= (int)m_springs.size()", true);
        return;
    }
    for (int i = firstParticle; i < firstParticle + count; ++i)
        resetSpring(m_springs[i]);
}

void SpringSystem::reset()
{
    for (Spring& spring : m_springs)
        resetSpring(spring);
}

// Unpins particles that the physics functor pinned without moving anything.
void SpringSystem::resetFixed()
{
    for (Spring& spring : m_springs)
        spring.fixed = spring.initiallyFixed;
}

void SpringSystem::clear()
{
    // Functors and vector capacity stay, so the system can be refilled without reallocation up to
    // the old sizes.
    m_springs.clear();
    m_edges.clear();
}
