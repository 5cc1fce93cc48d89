// The sentinel part's rules that need no context: the camera a curve
// selects, the field of view it hands the camera, the tentacles' force and
// walls, the mesh lights' flicker and turning, and which trees a shadow
// pass can draw anything of.
#include "thesentinel/sentineltentacles.h"
#include "thesentinel/thesentinel.h"

#include "envelopecontrollers.h"

#include "math/envelope.h"
#include "math/envelopekey.h"
#include "math/gradientnoise.h"
#include "math/matrix4.h"
#include "scenegraph/group.h"
#include "scenegraph/model.h"
#include "scenegraph/nodeutils.h"
#include "scenegraph/scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(TheSentinelCameraTest, TheCurvesFloorSelectsTheCameraWithinTheList)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // selectCamera is called with five cameras. Each case expects the floor of the curve value
    // held within 0 to 4: 0.99 still gives camera 0, 1.0 gives 1, and 4.5, 5.0 and 1e9 all give
    // the last camera 4, while -0.5 and a NaN both land on camera 0.
    struct Case
    {
        float value;
        int camera;
    } cases[] = {{-0.5f, 0}, {0.0f, 0}, {0.99f, 0}, {1.0f, 1}, {4.5f, 4}, {5.0f, 4}, {1.0e9f, 4}, {nan, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(c.camera, TheSentinel::selectCamera(c.value, 5)) << c.value;
}

TEST(TheSentinelFieldOfViewTest, WhatTheCameraGetsStaysStrictlyBetweenZeroAndAHalfTurn)
{
    const float inf = std::numeric_limits<float>::infinity();
    // A wanted angle from 1 to 179 passes unchanged. Zero, negative values and -inf are raised to
    // 1; 180, 250 and +inf are lowered to 179; a NaN gives 45.
    struct Case
    {
        float wanted;
        float given;
    } cases[] = {{45.0f, 45.0f},  {1.0f, 1.0f},      {179.0f, 179.0f}, {0.0f, 1.0f},  {-30.0f, 1.0f},
                 {180.0f, 179.0f}, {250.0f, 179.0f}, {inf, 179.0f},    {-inf, 1.0f},
                 {std::numeric_limits<float>::quiet_NaN(), 45.0f}};
    for (const Case& c : cases)
    {
        float given = TheSentinel::clampFieldOfView(c.wanted);
        EXPECT_FLOAT_EQ(c.given, given) << c.wanted;
        // These two bounds are checked for every case apart from the table, so the angle stays
        // inside the open interval even where an expected value in the table were wrong.
        EXPECT_GT(given, 0.0f);
        EXPECT_LT(given, 180.0f);
    }
}

TEST(TheSentinelFieldOfViewTest, TheCurvePlusTheOscillatorCountedFromThePartsStart)
{
    Reference<TheSentinel> part(new TheSentinel());
    part->getFieldOfViewEnvelope() = new Envelope();
    // Linear keys take the value first and the beat second. The curve rises from 50 at beat 292 to
    // 70 at beat 302, so it reads 60 at beat 297.
    part->getFieldOfViewEnvelope()->addKey(EnvelopeKey::createLinear(50.0f, 292.0f));
    part->getFieldOfViewEnvelope()->addKey(EnvelopeKey::createLinear(70.0f, 302.0f));
    // The expectations below read these arguments as amplitude 3, frequency 0.5 and phase 0.25.
    part->getFieldOfViewOscillator() = Oscillator(3.0f, 0.5f, 0.25f);
    // At beat 292 the oscillator's own time is zero, so only its phase shows: 3 sin(0.25) on top
    // of the curve's 50. The oscillator therefore counts from the part's start, not from beat
    // zero.
    EXPECT_FLOAT_EQ(50.0f + 3.0f * std::sin(0.25f), part->computeFieldOfView(292.0f));
    // Five beats in, the sine's argument is 0.5 · 5 + 0.25 = 2.75, and the curve has reached 60.
    EXPECT_FLOAT_EQ(60.0f + 3.0f * std::sin(0.5f * 5.0f + 0.25f), part->computeFieldOfView(297.0f));
    // A fresh part's oscillator: amplitude 1, frequency 1, phase 0.
    Reference<TheSentinel> fresh(new TheSentinel());
    EXPECT_FLOAT_EQ(1.0f, fresh->getFieldOfViewOscillator().amplitude);
    EXPECT_FLOAT_EQ(1.0f, fresh->getFieldOfViewOscillator().frequency);
    EXPECT_FLOAT_EQ(0.0f, fresh->getFieldOfViewOscillator().phase);
}

TEST(SentinelTentacleTest, TheWallsPushParticlesBackInsideAndNeverPinThem)
{
    SentinelSpringPhysicsFunc walls;
    // The walls bound y and z to ±2 and send a particle that crossed them back to ±1.95, a little
    // inside. The case at x = -7 shows that x is never limited. The third case shows that a point
    // within the walls is left where it is.
    struct Case
    {
        Vector3<float> from;
        Vector3<float> to;
    } cases[] = {
        {Vector3<float>(3.0f, -2.5f, 0.0f), Vector3<float>(3.0f, -1.95f, 0.0f)},
        {Vector3<float>(3.0f, 2.5f, -3.0f), Vector3<float>(3.0f, 1.95f, -1.95f)},
        {Vector3<float>(1.0f, 0.5f, -0.5f), Vector3<float>(1.0f, 0.5f, -0.5f)},
        {Vector3<float>(0.0f, 3.0f, 4.0f), Vector3<float>(0.0f, 1.95f, 1.95f)},
        {Vector3<float>(-7.0f, -2.01f, 2.01f), Vector3<float>(-7.0f, -1.95f, 1.95f)},
    };
    for (const Case& c : cases)
    {
        Vector3<float> p = c.from;
        // evaluate returns false for each case, so a particle that the walls moved back is never
        // held in place afterwards.
        EXPECT_FALSE(walls.evaluate(c.from, p));
        EXPECT_NEAR(c.to.x, p.x, 1.0e-5f);
        EXPECT_NEAR(c.to.y, p.y, 1.0e-5f);
        EXPECT_NEAR(c.to.z, p.z, 1.0e-5f);
    }
    // A point a hair outside a wall still gets a direction, never a NaN.
    Vector3<float> p(0.0f, -2.0f - 3.0e-7f, 0.0f);
    // The same vector is both the input and the point that is moved, so the output overwrites the
    // position it was computed from.
    walls.evaluate(p, p);
    EXPECT_NEAR(-1.95f, p.y, 1.0e-5f);
}

TEST(SentinelTentacleTest, TheDriftPushesAlongXWithNoise)
{
    // The noise tables must be set up before the force is evaluated, and they are torn down at the
    // end of the test.
    GradientNoise::initiate();
    SentinelSpringForceFunc force;
    Vector3<float> origin = force.evaluate(Vector3<float>(0.0f, 0.0f, 0.0f));
    // At the origin each component is noise scaled by 0.2 plus a constant drift: 0.75 along x,
    // none along y and 0.1 along z. The x and z components sample the same 2D noise at (0, 0).
    EXPECT_FLOAT_EQ(GradientNoise::noise2D(0.0f, 0.0f) * 0.2f + 0.75f, origin.x);
    EXPECT_FLOAT_EQ(GradientNoise::noise1D(0.0f) * 0.2f, origin.y);
    EXPECT_FLOAT_EQ(GradientNoise::noise2D(0.0f, 0.0f) * 0.2f + 0.1f, origin.z);
    // Fourteen samples run from x = -40 to 8.1 in steps of 3.7. At each one the x push must stay
    // above 0.3, and y and z must stay finite.
    for (float x = -40.0f; x < 10.0f; x += 3.7f)
    {
        Vector3<float> f = force.evaluate(Vector3<float>(x, 1.0f, -1.0f));
        EXPECT_GT(f.x, 0.3f) << x;
        EXPECT_TRUE(std::isfinite(f.y) && std::isfinite(f.z)) << x;
    }
    GradientNoise::terminate();
}

TEST(SentinelFlickerTest, EachLightsFlickerDependsOnlyOnTheTimeAndItsIndex)
{
    std::vector<float> a, b, c;
    SentinelLights::computeFlicker(300.0f, 3, a);
    // The call at 301.7 sits between the two calls at 300, so equal results for a and b show that
    // no state from one call carries into the next.
    SentinelLights::computeFlicker(301.7f, 3, c);
    SentinelLights::computeFlicker(300.0f, 3, b);
    ASSERT_EQ(3u, a.size());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // Light 0 has no phase: at time 0 it is dark.
    std::vector<float> zero;
    SentinelLights::computeFlicker(0.0f, 3, zero);
    EXPECT_FLOAT_EQ(0.0f, zero[0]);
    // The same vector is refilled 184 times in steps of 0.37 from beat 292 to 360, and every
    // flicker value must stay within 0 to 1.
    for (float time = 292.0f; time < 360.0f; time += 0.37f)
    {
        SentinelLights::computeFlicker(time, 3, a);
        for (float f : a)
        {
            EXPECT_GE(f, 0.0f);
            EXPECT_LE(f, 1.0f);
        }
    }
    // The vector still holds three values here, so an empty result shows that each call replaces
    // its contents rather than appending to them.
    SentinelLights::computeFlicker(300.0f, 0, a);
    EXPECT_TRUE(a.empty());
}

namespace
{
// Builds a linear curve that reads from at beat 0 and to at beat 100. So curve(0, 10) reads 2 at
// beat 20, and curve(0, 0) is flat zero.
Reference<Envelope> curve(float from, float to)
{
    Reference<Envelope> envelope(new Envelope());
    envelope->addKey(EnvelopeKey::createLinear(from, 0.0f));
    envelope->addKey(EnvelopeKey::createLinear(to, 100.0f));
    return envelope;
}

// Updates the node from 0 to time at the given frames per beat.
Vector3<float> rotationAfter(Node& node, float time, float framesPerBeat)
{
    // Each step is one frame's length in beats. Accumulated float steps may stop short of time, so
    // the final update lands exactly on it.
    for (float t = 0.0f; t < time; t += 1.0f / framesPerBeat)
        node.update(t);
    node.update(time);
    return node.getTransform().m_rotation;
}
}

TEST(SentinelLightRotatorTest, WithoutARotationCurveTheTurnFollowsTheBeatNotTheFrameRate)
{
    Vector3<float> slow, fast;
    for (float framesPerBeat : {2.0f, 25.0f})
    {
        Reference<Node> node(new Group());
        node->getTransform().m_rotation.set(0.5f, -0.25f, 0.125f);
        // The expectations below read the arguments as heading frequency 2 and phase 0.3, then
        // pitch frequency 1.5 and phase -0.7. Each turn is 0.3 in size and is added to the node's
        // starting rotation.
        SentinelLightRotator::attach(node, Reference<SentinelLightRotator>(new SentinelLightRotator(2.0f, 0.3f, 1.5f, -0.7f)));
        (framesPerBeat < 10.0f ? slow : fast) = rotationAfter(*node, 12.0f, framesPerBeat);
    }
    // The rotator's clock runs at a quarter of the beat, so twelve beats give t = 3. x then
    // expects 0.5 + 0.3 sin(6.3), y expects -0.25 + 0.3 sin(3.8), and z is untouched.
    const float t = 12.0f * 0.25f;
    EXPECT_FLOAT_EQ(0.5f + 0.3f * std::sin(2.0f * t + 0.3f), slow.x);
    EXPECT_FLOAT_EQ(-0.25f + 0.3f * std::sin(1.5f * t - 0.7f), slow.y);
    EXPECT_FLOAT_EQ(0.125f, slow.z);
    // Two updates per beat and 25 updates per beat end on the same turn. The angle is therefore
    // computed from the time, not summed frame by frame.
    EXPECT_FLOAT_EQ(slow.x, fast.x);
    EXPECT_FLOAT_EQ(slow.y, fast.y);
}

TEST(SentinelLightRotatorTest, BehindARotationCurveItAddsItsOffsetsToTheCurve)
{
    Reference<Envelope> channels[9];
    for (int c = 0; c < 9; ++c)
        channels[c] = curve(0.0f, 0.0f);
    // Only channel 4 moves, from 0 at beat 0 to 10 at beat 100. At beat 20 it reads 2, which the
    // controller writes as a pitch of -2.
    channels[4] = curve(0.0f, 10.0f);
    Reference<Node> node(new Group());
    node->getTransform().m_flags = TF_ROTATION | TF_ANIMATED;
    node->addController(Reference<Controller>(new RotationController(channels)));
    // The rotator is attached after the controller, so its offsets land on top of the curve's
    // rotation. Its arguments are heading frequency 1 and phase 0, then pitch frequency 1 and
    // phase 0.5; at beat 20 its clock reads 20 · 0.25 = 5.
    SentinelLightRotator::attach(node, Reference<SentinelLightRotator>(new SentinelLightRotator(1.0f, 0.0f, 1.0f, 0.5f)));
    Vector3<float> rotation = rotationAfter(*node, 20.0f, 10.0f);
    // The controller gives the negated curve (pitch 2 at beat 20).
    EXPECT_NEAR(0.3f * std::sin(5.0f), rotation.x, 1.0e-5f);
    EXPECT_NEAR(-2.0f + 0.3f * std::sin(5.0f + 0.5f), rotation.y, 1.0e-5f);
}

TEST(SentinelLightRotatorTest, ATurnReachesTheWorldMatrixEvenOfACachedNode)
{
    // Attached before caching: the node is never frozen.
    Reference<Node> root(new Group());
    Reference<Node> attached(new Group());
    SentinelLightRotator::attach(attached, Reference<SentinelLightRotator>(new SentinelLightRotator(1.0f, 1.0f, 1.0f, 1.0f)));
    // Added behind the scene's back after caching: it undoes the freeze.
    Reference<Node> late(new Group());
    NodeConnector::insertChild(root, attached);
    NodeConnector::insertSibling(attached, late, true);
    Scene scene;
    scene.setRoot(root);
    scene.cacheTransforms();
    EXPECT_EQ(0u, attached->getTransform().m_flags & TF_LOCAL_CACHED);
    // late gets its rotator through addController directly, not through attach, and only after the
    // transforms were cached.
    late->addController(Reference<Controller>(new SentinelLightRotator(1.0f, 1.0f, 1.0f, 1.0f)));
    // With every argument 1, beat 4 gives the clock t = 4 · 0.25 = 1, so the sine's argument is 1
    // · 1 + 1.
    scene.update(4.0f);
    for (Node* node : {attached.get(), late.get()})
    {
        const Matrix4<float>& world = node->getTransform().m_worldMatrix;
        // Turned about heading and pitch by 0.3 sin(2): no longer the identity.
        EXPECT_LT(world(0, 0), 0.999f);
        EXPECT_LT(world(1, 1), 0.999f);
    }
}

TEST(TheSentinelShadowTest, OnlyEnabledDrawablesReachedThroughMatchingMasksCanCastShadows)
{
    // Gives the index range and primitive type for the submodel. Each tree gets its own node over
    // this same bin.
    IndexBin bin = {0, 2, 3, 0, 2, PT_TRIANGLES};
    // Builds a root, a group and a submodel. The root passes every mask bit, so only the group's
    // mask, the model's mask and the model's enabled flag decide the result.
    auto tree = [&bin](unsigned groupMask, unsigned modelMask, bool enabled) {
        Reference<Node> root(new Group());
        root->setPassMask(unsigned(-1));
        Reference<Node> group(new Group());
        group->setPassMask(groupMask);
        Reference<Node> model(new SubModel(bin));
        model->setPassMask(modelMask);
        model->setEnabled(enabled);
        NodeConnector::insertChild(root, group);
        NodeConnector::insertChild(group, model);
        return root;
    };
    struct Case
    {
        unsigned groupMask, modelMask;
        bool enabled;
        bool casts;
    } cases[] = {{2, 2, true, true}, {2, 0, true, false}, {0, 2, true, false}, {2, 2, false, false}, {6, 3, true, true}};
    for (const Case& c : cases)
    {
        Reference<Node> root = tree(c.groupMask, c.modelMask, c.enabled);
        EXPECT_EQ(c.casts, TheSentinel::drawsWithMask(root.get(), 2))
            << c.groupMask << " " << c.modelMask << " " << c.enabled;
        // Each case's tree is released before the next one is built.
        releaseNodeTree(root);
    }
}
