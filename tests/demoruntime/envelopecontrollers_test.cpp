/*
 * Checks the controllers that sample envelopes at a beat and write a node's transform or its
 * enabled flag. Helpers build constant envelopes or linear ones over beats 0 to 4. Each case makes
 * a Group node, calls a controller's update at one beat and compares what was written. The cases
 * show which of translation, rotation and scale each controller writes, the camera's half turn,
 * the 0.5 threshold of enable and dissolve, and how controllers share reference-counted envelopes.
 */
#include "envelopecontrollers.h"

#include "scenegraph/group.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
const float PI = 3.1415927f;

// One key at beat 0; the tests sample it at beats 0 and 1 and expect the same value back.
Reference<Envelope> constant(float value)
{
    Reference<Envelope> envelope = new Envelope();
    envelope->addKey(EnvelopeKey::createLinear(value, 0.0f));
    return envelope;
}

// value0 at beat 0 to value1 at beat 4, linear.
Reference<Envelope> ramp(float value0, float value1)
{
    Reference<Envelope> envelope = new Envelope();
    envelope->addKey(EnvelopeKey::createLinear(value0, 0.0f));
    envelope->addKey(EnvelopeKey::createLinear(value1, 4.0f));
    return envelope;
}

// Channel i ramps from i + 1 at beat 0 to 2 (i + 1) at beat 4.
void makeChannels(Reference<Envelope> (&channels)[9])
{
    // Channels 0 to 2 feed translation, 3 to 5 rotation and 6 to 8 scale, as the expectations
    // below show; at beat 2 channel 4, for example, is halfway from 5 to 10, so 7.5.
    for (int i = 0; i < 9; ++i)
        channels[i] = ramp(static_cast<float>(i + 1), static_cast<float>(2 * (i + 1)));
}

// The tolerance absorbs rounding in the interpolation; what names the case in a failure message.
void expectVector(const Vector3<float>& expected, const Vector3<float>& actual, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-5f) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-5f) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-5f) << what;
}
}

TEST(EnvelopeControllers, TransformControllersWriteTheirChannelsAtTheGivenTime)
{
    Reference<Envelope> channels[9];
    makeChannels(channels);
    // At beat 2 channel i is 1.5 (i + 1).
    const Vector3<float> position(1.5f, 3.0f, 4.5f);
    // Channels 3 to 5 at beat 2, that is 1.5 times 4, 5 and 6; channels 6 to 8 on the next line
    // give 1.5 times 7, 8 and 9.
    const Vector3<float> rotation(6.0f, 7.5f, 9.0f);
    const Vector3<float> scale(10.5f, 12.0f, 13.5f);
    // A value no channel yields, so any component a controller writes where it should not shows up
    // as a mismatch.
    const Vector3<float> untouched(-7.0f, -7.0f, -7.0f);

    struct Case
    {
        const char* name;
        Reference<Controller> controller;
        Vector3<float> translation;
        Vector3<float> rotation;
        Vector3<float> scale;
    };
    // Rotation is expected negated, except for the camera, which gets PI minus the first rotation
    // channel (PI - 6) and the other two unchanged.
    const Case cases[] = {
        {"position", new PositionController(channels), position, untouched, untouched},
        {"rotation", new RotationController(channels), untouched, -rotation, untouched},
        {"scale", new ScaleController(channels), untouched, untouched, scale},
        {"position rotation", new PositionRotationController(channels), position, -rotation, untouched},
        {"position rotation scale", new PositionRotationScaleController(channels), position, -rotation, scale},
        {"camera", new CameraController(channels), position, Vector3<float>(PI - rotation.x, rotation.y, rotation.z),
         untouched},
    };
    for (const Case& c : cases)
    {
        Reference<Node> node = new Group();
        Transform& transform = node->getTransform();
        // Set before update so the last check can show the controller leaves the flags as they
        // were.
        transform.m_flags = TF_PIVOT;
        transform.m_translation = untouched;
        transform.m_rotation = untouched;
        transform.m_scale = untouched;
        c.controller->update(node.get(), 2.0f);
        expectVector(c.translation, transform.m_translation, c.name);
        expectVector(c.rotation, transform.m_rotation, c.name);
        expectVector(c.scale, transform.m_scale, c.name);
        EXPECT_EQ(static_cast<uint32_t>(TF_PIVOT), transform.m_flags) << c.name; // flags are the caller's
    }
}

TEST(EnvelopeControllers, CameraTurnsHalfAroundAndRotationIsNegated)
{
    Reference<Envelope> zeros[9];
    for (Reference<Envelope>& e : zeros)
        e = constant(0.0f);
    // With every channel at zero the camera's rotation is (PI, 0, 0); the EXPECT_EQ that follows
    // demands the exact float, not just a value within tolerance.
    Reference<Node> camera = new Group();
    CameraController(zeros).update(camera.get(), 1.0f);
    expectVector(Vector3<float>(PI, 0.0f, 0.0f), camera->getTransform().m_rotation, "camera");
    EXPECT_EQ(PI, camera->getTransform().m_rotation.x);

    Reference<Envelope> headingOne[9];
    for (Reference<Envelope>& e : headingOne)
        e = constant(0.0f);
    // Only the first rotation channel is 1, so the plain rotation controller must write -1 into x.
    headingOne[3] = constant(1.0f);
    Reference<Node> node = new Group();
    RotationController(headingOne).update(node.get(), 0.0f);
    expectVector(Vector3<float>(-1.0f, 0.0f, 0.0f), node->getTransform().m_rotation, "rotation");
}

TEST(EnvelopeControllers, EnabledFlagFollowsStartStopEnableAndDissolve)
{
    Reference<Node> node = new Group();
    // Start and stop are both inclusive: 2.0 and 4.0 enable, 1.999 and 4.001 disable.
    StartStopController startStop(2.0f, 4.0f);
    const std::pair<float, bool> times[] = {{1.999f, false}, {2.0f, true}, {3.0f, true}, {4.0f, true}, {4.001f, false}};
    for (const auto& t : times)
    {
        // Starting from the opposite of the expected state lets the check prove that update wrote
        // the flag.
        node->setEnabled(!t.second);
        startStop.update(node.get(), t.first);
        EXPECT_EQ(t.second, node->isEnabled()) << t.first;
    }

    struct Case
    {
        float value;
        bool enabled;   // EnableController
        bool dissolved; // ObjectDissolveController hides the node
    };
    // Exactly 0.5 counts as off for EnableController and as not dissolved; anything above it, even
    // 0.5001, enables or hides.
    const Case cases[] = {{0.0f, false, false}, {0.5f, false, false}, {0.5001f, true, true}, {1.0f, true, true}};
    for (const Case& c : cases)
    {
        EnableController enable(constant(c.value));
        node->setEnabled(!c.enabled);
        enable.update(node.get(), 0.0f);
        EXPECT_EQ(c.enabled, node->isEnabled()) << c.value;

        ObjectDissolveController dissolve(constant(c.value));
        // Again the opposite of the expected result, which for dissolve is !dissolved.
        node->setEnabled(c.dissolved);
        dissolve.update(node.get(), 0.0f);
        EXPECT_EQ(!c.dissolved, node->isEnabled()) << c.value;
    }

    // A dissolve that rises through 0.5 at beat 2 hides the node from then on.
    ObjectDissolveController dissolve(ramp(0.0f, 1.0f));
    // The ramp is 0.475 at beat 1.9 and 0.525 at beat 2.1, either side of the threshold.
    dissolve.update(node.get(), 1.9f);
    EXPECT_TRUE(node->isEnabled());
    dissolve.update(node.get(), 2.1f);
    EXPECT_FALSE(node->isEnabled());
}

TEST(EnvelopeControllers, ControllersShareTheEnvelopesAndLetGoOfThemWhenDestroyed)
{
    Reference<Envelope> channels[9];
    makeChannels(channels);
    {
        Reference<Controller> all = new PositionRotationScaleController(channels);
        Reference<Controller> camera = new CameraController(channels);
        Reference<Controller> scale = new ScaleController(channels);
        EXPECT_EQ(3, channels[0]->getReferenceCount()); // array, all, camera
        EXPECT_EQ(3, channels[6]->getReferenceCount()); // array, all, scale; not the camera
        // Channel 5 is a rotation channel, held by the array, all and camera.
        EXPECT_EQ(3, channels[5]->getReferenceCount());
    }
    // Leaving the scope destroyed the three controllers, so only the array still holds each
    // envelope.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(1, channels[i]->getReferenceCount()) << i;
}
