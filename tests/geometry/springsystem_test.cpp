/*
 * Checks the particle-and-edge simulation. Each update moves a particle by the difference of its
 * last two positions plus its acceleration times the step squared. A force functor supplies that
 * acceleration, a physics functor may move a particle and pin it, and a constraint functor pulls
 * both ends of each edge toward its rest length. Long updates are split into sub-steps, with their
 * number capped at MAX_SUB_STEPS, and a NaN step runs none. The system deletes the functors it is
 * given. The local functors record calls, act as a sticky floor or count their own deletion, and
 * makeStrand builds a chain hanging from a fixed particle.
 */
#include "springsystem.h"

#include "logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace
{
const float G = 9.81f;

bool finite(const Vector3<float>& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A force that can be changed between steps.
struct SettableForce : SpringForceFunc
{
    Vector3<float> force{0.0f, 0.0f, 0.0f};
    int calls = 0;
    Vector3<float> evaluate(const Vector3<float>&) override
    {
        ++calls;
        return force;
    }
};

// A floor at y = 0: a particle that goes below is put back on it and sticks.
struct StickyFloor : SpringPhysicsFunc
{
    bool evaluate(const Vector3<float>&, Vector3<float>& position) override
    {
        // Returning true is what makes the system mark the particle fixed, as the floor test
        // checks.
        if (position.y >= 0.0f)
            return false;
        position.y = 0.0f;
        return true;
    }
};

// Counts its own destruction, to check who deletes the functors.
struct CountedForce : SpringForceFunc
{
    explicit CountedForce(int* deleted) : m_deleted(deleted) {}
    ~CountedForce() override { ++*m_deleted; }
    Vector3<float> evaluate(const Vector3<float>&) override { return Vector3<float>(0.0f, 0.0f, 0.0f); }
    int* m_deleted;
};

// A strand hanging from a fixed particle at the origin along -y, one edge per link.
Reference<SpringSystem> makeStrand(int links, float linkLength)
{
    Reference<SpringSystem> system = new SpringSystem();
    // Sized up front for links + 1 particles and links edges.
    system->initiate(links + 1, links);
    system->addParticle(Vector3<float>(0.0f, 0.0f, 0.0f), true);
    for (int i = 1; i <= links; ++i)
    {
        // Laid out sideways so that gravity swings it.
        system->addParticle(Vector3<float>(linkLength * static_cast<float>(i), 0.0f, 0.0f), false);
        // A rest length of -1 takes the current distance, so each link keeps linkLength.
        system->addEdge(i - 1, i, -1.0f);
    }
    system->setForceFunc(new DefaultSpringForceFunc(Vector3<float>(0.0f, -G, 0.0f)));
    system->setConstraintFunc(new DefaultSpringConstraintFunc());
    return system;
}
}

TEST(SpringSystem, WithoutFunctorsParticlesMoveOnlyByInertia)
{
    SpringSystem system;
    int resting = system.addParticle(Vector3<float>(1.0f, 2.0f, 3.0f), false);
    int moving = system.addParticle(Vector3<float>(0.0f, 0.0f, 0.0f), false);
    for (int i = 0; i < 10; ++i)
        system.update(0.01f);
    EXPECT_EQ(1.0f, system.getParticlePosition(resting).x);
    EXPECT_EQ(2.0f, system.getParticlePosition(resting).y);
    EXPECT_EQ(3.0f, system.getParticlePosition(resting).z);

    // One step under a force gives the particles a velocity; with no force afterwards it keeps it.
    SettableForce* force = new SettableForce();
    // One step of 0.02 under 2500 moves the particle 2500 × 0.0004 = 1.0, which gives x1 = 1.
    force->force.set(2500.0f, 0.0f, 0.0f);
    system.setForceFunc(force);
    system.update(0.02f);
    // Zeroed after the first step, so the next two steps only repeat the displacement of 1 per
    // step.
    force->force.set(0.0f, 0.0f, 0.0f);
    float x1 = system.getParticlePosition(moving).x;
    system.update(0.02f);
    float x2 = system.getParticlePosition(moving).x;
    system.update(0.02f);
    float x3 = system.getParticlePosition(moving).x;
    EXPECT_NEAR(1.0f, x1, 1e-5f);
    EXPECT_NEAR(x2 - x1, x1, 1e-5f);
    EXPECT_NEAR(x3 - x2, x1, 1e-5f);
    EXPECT_EQ(0.0f, system.getParticlePosition(moving).y);
}

TEST(SpringSystem, FreeFallCoversTriangularNumbersOfGravityTimesStepSquared)
{
    const float h = 0.02f;
    SpringSystem system;
    system.addParticle(Vector3<float>(0.0f, 0.0f, 0.0f), false);
    system.setForceFunc(new DefaultSpringForceFunc(Vector3<float>(0.0f, -G, 0.0f)));
    for (int k = 1; k <= 12; ++k)
    {
        system.update(h);
        float fallen = -system.getParticlePosition(0).y;
        // Verlet from rest falls 1, 3, 6, … times G h²; for k = 3 that is 9.81 × 0.0004 × 6 ≈
        // 0.0235.
        float expected = G * h * h * static_cast<float>(k * (k + 1)) / 2.0f;
        EXPECT_NEAR(expected, fallen, expected * 1e-5f) << "after " << k << " steps";
    }
    EXPECT_FLOAT_EQ(h, system.getTimeStep());
    // A step of 0.02 is short enough to run as a single sub-step, and getTimeStep reports the
    // whole step.
    EXPECT_EQ(1, system.getLastSubStepCount());
}

TEST(SpringSystem, FixedParticleStaysPutButIsStillEvaluated)
{
    SpringSystem system;
    int anchor = system.addParticle(Vector3<float>(0.0f, 0.0f, 0.0f), true);
    int free = system.addParticle(Vector3<float>(3.0f, 0.0f, 0.0f), false);
    // The rest length is 1 while the distance is 3, so the constraint has an error to correct on
    // every update.
    system.addEdge(anchor, free, 1.0f);
    SettableForce* force = new SettableForce();
    force->force.set(0.0f, -G, 0.0f);
    system.setForceFunc(force);
    system.setConstraintFunc(new DefaultSpringConstraintFunc());
    for (int i = 0; i < 20; ++i)
        system.update(0.01f);
    const SpringSystem::Spring& spring = system.getSpring(anchor);
    EXPECT_EQ(0.0f, spring.position.x);
    EXPECT_EQ(0.0f, spring.position.y);
    EXPECT_EQ(0.0f, spring.previousPosition.x);
    // Fixed particles still receive the functor's acceleration; only their position is held.
    EXPECT_EQ(-G, spring.acceleration.y);
    // Every particle, fixed or not, once per update.
    EXPECT_EQ(40, force->calls);
    // The edge pulled only the free end.
    EXPECT_LT(system.getParticlePosition(free).x, 3.0f);
}

TEST(SpringSystem, OneConstraintPassMovesBothEndsHalfTheError)
{
    SpringSystem system;
    system.addParticle(Vector3<float>(0.0f, 0.0f, 0.0f), false);
    system.addParticle(Vector3<float>(2.0f, 0.0f, 0.0f), false);
    system.addEdge(0, 1, 1.0f);
    system.setConstraintFunc(new DefaultSpringConstraintFunc());
    // No force is set, so only the constraint acts. The error is 2 - 1 = 1, and each end moves
    // half of it toward the other.
    system.update(0.01f);
    EXPECT_FLOAT_EQ(0.5f, system.getParticlePosition(0).x);
    EXPECT_FLOAT_EQ(1.5f, system.getParticlePosition(1).x);

    // A compressed edge pushes apart by the same rule.
    Vector3<float> a(0.0f, 0.0f, 0.0f), b(0.0f, 0.0f, 1.0f);
    DefaultSpringConstraintFunc constraint;
    // Distance 1 against rest length 2 gives an error of -1, so each end moves 0.5 away from the
    // other.
    constraint.evaluate(a, b, 2.0f);
    EXPECT_FLOAT_EQ(-0.5f, a.z);
    EXPECT_FLOAT_EQ(1.5f, b.z);
}

TEST(SpringSystem, NegativeRestLengthIsAMultipleOfTheRestDistance)
{
    SpringSystem system;
    system.addParticle(Vector3<float>(1.0f, 1.0f, 1.0f), false);
    system.addParticle(Vector3<float>(4.0f, 5.0f, 1.0f), false);
    struct Case
    {
        float given;
        float stored;
    } cases[] = {{-1.0f, 5.0f}, {-0.5f, 2.5f}, {-2.0f, 10.0f}, {0.0f, 0.0f}, {3.0f, 3.0f}};
    for (const Case& c : cases)
    {
        int edge = system.addEdge(0, 1, c.given);
        EXPECT_EQ(system.getEdgeCount() - 1, edge);
        EXPECT_FLOAT_EQ(c.stored, system.getEdge(edge).restLength) << "rest length " << c.given;
    }
}

TEST(SpringSystem, EdgeToAMissingParticleIsReportedAndNotAdded)
{
    testsupport::LogCapture log("spring_edges");
    SpringSystem system;
    system.addParticle(Vector3<float>(0.0f, 0.0f, 0.0f), false);
    system.addParticle(Vector3<float>(1.0f, 0.0f, 0.0f), false);
    // An out-of-range end returns -1, logs the failed bounds check and adds no edge.
    EXPECT_EQ(-1, system.addEdge(0, 2, 1.0f));
    EXPECT_TRUE(log.contains("particleB >= 0 && particleB < (int)m_springs.size()"));
    EXPECT_EQ(-1, system.addEdge(-1, 1, 1.0f));
    EXPECT_TRUE(log.contains("particleA >= 0 && particleA < (int)m_springs.size()"));
    EXPECT_EQ(0, system.getEdgeCount());
    system.setConstraintFunc(new DefaultSpringConstraintFunc());
    // An update with a constraint functor and no edges must still run cleanly.
    system.update(0.01f);
}

TEST(SpringSystem, PhysicsPinsParticleAndEdgeEndReturnsToItsPlaceBeforeTheStep)
{
    // Particle 0 hangs in the air on an edge; particle 1 falls onto the floor.
    SpringSystem system;
    system.addParticle(Vector3<float>(0.0f, 0.05f, 0.0f), false);
    system.addParticle(Vector3<float>(5.0f, 0.05f, 0.0f), false);
    system.addParticle(Vector3<float>(5.5f, 0.05f, 0.0f), false);
    system.addEdge(0, 2, -1.0f);
    system.setForceFunc(new DefaultSpringForceFunc(Vector3<float>(0.0f, -100.0f, 0.0f)));
    system.setPhysicsFunc(new StickyFloor());
    // Without a constraint functor a pinned particle stays where the physics put it.
    system.update(0.1f);
    EXPECT_TRUE(system.getSpring(1).fixed);
    EXPECT_EQ(0.0f, system.getParticlePosition(1).y);
    // initiallyFixed tells particles pinned during a run apart from particles created fixed.
    EXPECT_FALSE(system.getSpring(1).initiallyFixed);

    // With a constraint functor, an edge end pinned in this step returns to its place before the step.
    SpringSystem constrained;
    constrained.addParticle(Vector3<float>(0.0f, 0.05f, 0.0f), false);
    constrained.addParticle(Vector3<float>(0.0f, 1.0f, 0.0f), true);
    constrained.addEdge(0, 1, -1.0f);
    constrained.setForceFunc(new DefaultSpringForceFunc(Vector3<float>(0.0f, -100.0f, 0.0f)));
    constrained.setPhysicsFunc(new StickyFloor());
    constrained.setConstraintFunc(new DefaultSpringConstraintFunc());
    constrained.update(0.1f);
    EXPECT_TRUE(constrained.getSpring(0).fixed);
    EXPECT_FLOAT_EQ(0.05f, constrained.getParticlePosition(0).y);
    // Later steps leave it alone until a reset.
    for (int i = 0; i < 5; ++i)
        constrained.update(0.1f);
    EXPECT_FLOAT_EQ(0.05f, constrained.getParticlePosition(0).y);
    // Unpins the particles pinned during the run, while those created fixed stay fixed.
    constrained.resetFixed();
    EXPECT_FALSE(constrained.getSpring(0).fixed);
    EXPECT_TRUE(constrained.getSpring(1).fixed);
}

TEST(SpringSystem, ResetRangeRestoresOnlyTheRangeAndRefusesBadBounds)
{
    testsupport::LogCapture log("spring_reset");
    SpringSystem system;
    for (int i = 0; i < 4; ++i)
        system.addParticle(Vector3<float>(static_cast<float>(i), 0.0f, 0.0f), false);
    system.setForceFunc(new DefaultSpringForceFunc(Vector3<float>(0.0f, -G, 0.0f)));
    system.update(0.1f);
    float fallen = system.getParticlePosition(0).y;
    ASSERT_LT(fallen, 0.0f);

    // A count of 0 changes nothing and is not reported.
    system.resetRange(1, 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(fallen, system.getParticlePosition(i).y);
    EXPECT_FALSE(log.contains("firstParticle"));

    // Resets particles 1 and 2 only: position, previous position and acceleration all go back to
    // the rest state.
    system.resetRange(1, 2);
    EXPECT_EQ(fallen, system.getParticlePosition(0).y);
    EXPECT_EQ(0.0f, system.getParticlePosition(1).y);
    EXPECT_EQ(0.0f, system.getSpring(2).previousPosition.y);
    EXPECT_EQ(0.0f, system.getSpring(2).acceleration.y);
    EXPECT_EQ(fallen, system.getParticlePosition(3).y);

    struct Bad
    {
        int first;
        int count;
    } bad[] = {{-1, 1}, {3, 2}, {0, 5}, {2, 0x7fffffff}, {4, -1}};
    for (const Bad& b : bad)
    {
        system.resetRange(b.first, b.count);
        EXPECT_EQ(fallen, system.getParticlePosition(3).y) << b.first << ", " << b.count;
    }
    EXPECT_TRUE(log.contains("firstParticle >= 0 && (firstParticle + count) <= (int)m_springs.size()"));

    // Restores every particle to its rest position.
    system.reset();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(0.0f, system.getParticlePosition(i).y);
}

TEST(SpringSystem, CoincidingEdgeEndsGiveNoNaN)
{
    DefaultSpringConstraintFunc constraint;
    Vector3<float> a(1.0f, 2.0f, 3.0f), b(1.0f, 2.0f, 3.0f);
    // Zero distance leaves no direction to push along, yet the results must stay finite and
    // unmoved.
    constraint.evaluate(a, b, 0.5f);
    EXPECT_TRUE(finite(a) && finite(b));
    EXPECT_EQ(1.0f, a.x);
    EXPECT_EQ(1.0f, b.x);

    // Two particles created at one point and joined with a positive rest length.
    SpringSystem system;
    system.addParticle(Vector3<float>(0.0f, 0.0f, 0.0f), false);
    system.addParticle(Vector3<float>(0.0f, 0.0f, 0.0f), false);
    system.addParticle(Vector3<float>(0.0f, -1.0f, 0.0f), false);
    // Particles 0 and 1 start at the same point, with a positive rest length between them.
    system.addEdge(0, 1, 0.25f);
    system.addEdge(1, 2, -1.0f);
    system.setConstraintFunc(new DefaultSpringConstraintFunc());
    for (int i = 0; i < 50; ++i)
        system.update(1.0f / 60.0f);
    for (int i = 0; i < system.getParticleCount(); ++i)
        EXPECT_TRUE(finite(system.getParticlePosition(i))) << "particle " << i;
}

TEST(SpringSystem, LongStepIsSplitIntoSubStepsOfTheWarmUpStep)
{
    Reference<SpringSystem> once = makeStrand(10, 0.1f);
    Reference<SpringSystem> split = makeStrand(10, 0.1f);
    once->update(0.1f);
    // A step of 0.1 runs as 3 sub-steps of 0.1 / 3, and the result must match three separate
    // updates of that length to within 1e-5.
    EXPECT_EQ(3, once->getLastSubStepCount());
    EXPECT_FLOAT_EQ(0.1f, once->getTimeStep());
    for (int i = 0; i < 3; ++i)
        split->update(0.1f / 3.0f);
    EXPECT_EQ(1, split->getLastSubStepCount());
    for (int i = 0; i < once->getParticleCount(); ++i)
    {
        EXPECT_NEAR(split->getParticlePosition(i).x, once->getParticlePosition(i).x, 1e-5f);
        EXPECT_NEAR(split->getParticlePosition(i).y, once->getParticlePosition(i).y, 1e-5f);
    }

    // A step of exactly the warm-up length is not split; a stall is cut to the sub-step limit.
    once->update(SpringSystem::MAX_TIME_STEP);
    EXPECT_EQ(1, once->getLastSubStepCount());
    // Five seconds would need more than the limit, so only MAX_SUB_STEPS sub-steps run; an
    // infinite step is treated the same way.
    once->update(5.0f);
    EXPECT_EQ(SpringSystem::MAX_SUB_STEPS, once->getLastSubStepCount());
    once->update(std::numeric_limits<float>::infinity());
    EXPECT_EQ(SpringSystem::MAX_SUB_STEPS, once->getLastSubStepCount());
    // A NaN step runs no sub-steps and must leave every position finite.
    once->update(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(0, once->getLastSubStepCount());
    for (int i = 0; i < once->getParticleCount(); ++i)
        EXPECT_TRUE(finite(once->getParticlePosition(i))) << "particle " << i;
}

TEST(SpringSystem, HangingStrandStaysBoundedUnderSlowFrames)
{
    // Frames of a slow software renderer: a quarter second each, some longer.
    // Integrated in one step each, this strand would fly dozens of units away.
    const int links = 8;
    const float linkLength = 0.25f;
    Reference<SpringSystem> strand = makeStrand(links, linkLength);
    for (int frame = 0; frame < 200; ++frame)
    {
        // Every seventh frame, starting at frame 0, is 0.6 s; the others are 0.25 s.
        strand->update(frame % 7 == 0 ? 0.6f : 0.25f);
        for (int i = 0; i <= links; ++i)
        {
            const Vector3<float>& p = strand->getParticlePosition(i);
            ASSERT_TRUE(finite(p)) << "frame " << frame << " particle " << i;
            // No particle flies off: the strand is 2 units long, allow it to stretch to twice that.
            ASSERT_LT(p.length(), 4.0f) << "frame " << frame << " particle " << i;
        }
    }
    // It still hangs down below its anchor.
    EXPECT_LT(strand->getParticlePosition(links).y, -1.0f);
}

TEST(SpringSystem, SystemOwnsItsFunctors)
{
    int deleted = 0;
    {
        SpringSystem system;
        system.setForceFunc(new CountedForce(&deleted));
        // Replacing a functor deletes the old one; setting nullptr deletes the current one.
        system.setForceFunc(new CountedForce(&deleted));
        EXPECT_EQ(1, deleted);
        system.setForceFunc(nullptr);
        EXPECT_EQ(2, deleted);
        system.setForceFunc(new CountedForce(&deleted));
        // clear() keeps the force functor, and the system's destructor deletes it, which brings
        // the count to 3.
        system.clear();
        EXPECT_NE(nullptr, system.getForceFunc());
    }
    EXPECT_EQ(3, deleted);
}

TEST(SpringSystem, SettingAParticlePositionGivesItNoVelocity)
{
    SpringSystem system;
    system.addParticle(Vector3<float>(0.0f, 0.0f, 0.0f), false);
    // Moves the current, previous and rest positions together, so the particle gains no velocity
    // and reset() returns it to x = 5.
    system.setParticlePosition(0, Vector3<float>(5.0f, 0.0f, 0.0f));
    system.update(0.01f);
    EXPECT_EQ(5.0f, system.getParticlePosition(0).x);
    EXPECT_EQ(5.0f, system.getSpring(0).restPosition.x);
    system.reset();
    EXPECT_EQ(5.0f, system.getParticlePosition(0).x);
}
