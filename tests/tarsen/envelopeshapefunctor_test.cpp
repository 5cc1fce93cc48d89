/*
 * Tests EnvelopeShapeFunctor, which evaluates seven envelopes at a time into a point, three angles
 * and a scale. Helpers build one-key constant envelopes and two-key ramps over times 0..1.
 * constants() fills the slots with 1, 2, 3 for the point, 0.1, 0.2, 0.3 for the angles and 2 for
 * the scale. The tests check negated angles, scale times the factor, shared ownership of edited
 * envelopes, handling and logging of null or empty envelopes, and finite ShapeExtrude sweeps that
 * reach the path's end.
 */
#include "sweeps/envelopeshapefunctor.h"

#include "logcapture.h"
#include "math/envelopekey.h"
#include "shapeextrude.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// A single key at time 0. The tests show it holds its value at any time, before or after the key.
Reference<Envelope> constant(float value)
{
    Reference<Envelope> envelope = new Envelope();
    envelope->addKey(EnvelopeKey::createLinear(value, 0.0f));
    return envelope;
}

// Keys at times 0 and 1, so the value is interpolated between them: ramp(0, 10) gives 5 at 0.5.
Reference<Envelope> ramp(float from, float to)
{
    Reference<Envelope> envelope = new Envelope();
    envelope->addKey(EnvelopeKey::createLinear(from, 0.0f));
    envelope->addKey(EnvelopeKey::createLinear(to, 1.0f));
    return envelope;
}

void constants(Reference<Envelope>* envelopes)
{
    // Slots 0-2 are the point, 3-5 the angles and 6 the scale.
    const float values[] = {1.0f, 2.0f, 3.0f, 0.1f, 0.2f, 0.3f, 2.0f};
    for (int i = 0; i < 7; ++i)
        envelopes[i] = constant(values[i]);
}
}

TEST(EnvelopeShapeFunctor, EvaluatesPointNegatedAnglesAndScaledScale)
{
    Reference<Envelope> envelopes[7];
    constants(envelopes);
    // The factor 1.2 multiplies the scale curve: 2 * 1.2 = 2.4.
    EnvelopeShapeFunctor functor(envelopes, 1.2f);
    EXPECT_TRUE(functor.isValid());
    const float times[] = {-3.0f, 0.0f, 17.5f};
    for (float t : times)
    {
        // Angles start at 9 and scale at 0, so the checks prove evaluate overwrites its outputs
        // rather than adding to them.
        Vector3<float> angles(9.0f, 9.0f, 9.0f);
        float scale = 0.0f;
        Vector3<float> point = functor.evaluate(t, angles, scale);
        EXPECT_FLOAT_EQ(1.0f, point.x);
        EXPECT_FLOAT_EQ(2.0f, point.y);
        EXPECT_FLOAT_EQ(3.0f, point.z);
        EXPECT_FLOAT_EQ(-0.1f, angles.x);
        EXPECT_FLOAT_EQ(-0.2f, angles.y);
        EXPECT_FLOAT_EQ(-0.3f, angles.z);
        EXPECT_FLOAT_EQ(2.4f, scale);

        scale = 0.0f;
        // The overload without angles must give the same point and scale.
        point = functor.evaluate(t, scale);
        EXPECT_FLOAT_EQ(1.0f, point.x);
        EXPECT_FLOAT_EQ(2.0f, point.y);
        EXPECT_FLOAT_EQ(3.0f, point.z);
        EXPECT_FLOAT_EQ(2.4f, scale);
    }
}

TEST(EnvelopeShapeFunctor, HoldsItsEnvelopesAndReadsKeysRewrittenInPlace)
{
    Reference<Envelope> envelopes[7];
    constants(envelopes);
    envelopes[0] = ramp(0.0f, 10.0f);
    Envelope* x = envelopes[0].get();
    EnvelopeShapeFunctor* functor = new EnvelopeShapeFunctor(envelopes, 1.0f);
    for (Reference<Envelope>& e : envelopes)
        e = nullptr;
    // All local references were cleared, so a count of 1 shows the functor holds the remaining
    // reference.
    EXPECT_EQ(1, x->getReferenceCount());
    float scale;
    // ramp(0, 10) at 0.5 gives 5.
    EXPECT_FLOAT_EQ(5.0f, functor->evaluate(0.5f, scale).x);
    // A spring work item rewrites key values; the next evaluation sees them.
    x->getFirstKey()->m_value = 4.0f;
    // With the first key now 4, the value at 0.5 is (4 + 10) / 2 = 7. This shows the functor reads
    // the shared envelope rather than a snapshot.
    EXPECT_FLOAT_EQ(7.0f, functor->evaluate(0.5f, scale).x);
    delete functor;
}

TEST(EnvelopeShapeFunctor, NullEnvelopesAreRefusedAndEmptyOnesGiveZero)
{
    testsupport::LogCapture log("envelope_functor");
    Reference<Envelope> envelopes[7];
    constants(envelopes);
    envelopes[4] = nullptr;
    // create refuses both a null slot and a null array.
    EXPECT_EQ(nullptr, EnvelopeShapeFunctor::create(envelopes, 1.0f));
    EXPECT_EQ(nullptr, EnvelopeShapeFunctor::create(nullptr, 1.0f));

    // Built anyway: reported, and the missing curve evaluates as an empty one.
    EnvelopeShapeFunctor patched(envelopes, 1.0f);
    EXPECT_FALSE(patched.isValid());
    // The constructor logs the failed condition text.
    EXPECT_TRUE(log.contains("envelopes[i] != 0"));
    Vector3<float> angles;
    float scale;
    patched.evaluate(0.0f, angles, scale);
    // The null angle slot evaluates as 0 and comes back negated as -0.
    EXPECT_EQ(-0.0f, angles.y);
    EXPECT_FLOAT_EQ(-0.1f, angles.x);
    EnvelopeShapeFunctor none(nullptr, 1.0f);
    EXPECT_FALSE(none.isValid());
    // With no envelope array at all, the point is zero.
    EXPECT_EQ(0.0f, none.evaluate(1.0f, scale).x);

    // An empty scale curve sweeps a collapsed outline.
    constants(envelopes);
    // An empty envelope is not null, so create accepts it. It evaluates to 0, and 0 * 3 = 0.
    envelopes[EnvelopeShapeFunctor::ESF_SCALE] = new Envelope();
    EnvelopeShapeFunctor* functor = EnvelopeShapeFunctor::create(envelopes, 3.0f);
    ASSERT_NE(nullptr, functor);
    EXPECT_TRUE(functor->isValid());
    // Preset to 1 so that the check sees evaluate write the 0.
    scale = 1.0f;
    functor->evaluate(2.0f, scale);
    EXPECT_EQ(0.0f, scale);
    delete functor;
}

TEST(EnvelopeShapeFunctor, DrivesAnOrientedSweep)
{
    // A path along x whose scale envelope is flat at 0 for the first half: finite throughout.
    Reference<Envelope> envelopes[7];
    constants(envelopes);
    // Slot 0 moves x from 0 to 4 over times 0..1.
    envelopes[0] = ramp(0.0f, 4.0f);
    // The first functor's empty scale curve gives scale 0 along the whole tube.
    envelopes[EnvelopeShapeFunctor::ESF_SCALE] = new Envelope();
    ShapeExtrude extrude;
    extrude.beginShape();
    extrude.addPointToShape(Vector2<float>(1.0f, 0.0f), Vector2<float>(1.0f, 0.0f));
    extrude.addPointToShape(Vector2<float>(0.0f, 1.0f), Vector2<float>(0.0f, 1.0f));
    extrude.addPointToShape(Vector2<float>(-1.0f, -1.0f), Vector2<float>(-0.7f, -0.7f));
    extrude.endShape();
    extrude.copyShape(0);
    // The functor keeps its own references, so replacing slot 6 afterwards changes only the second
    // functor.
    extrude.attachExtrudeFunction(EnvelopeShapeFunctor::create(envelopes, 1.0f), 0.0f, 1.0f);
    envelopes[EnvelopeShapeFunctor::ESF_SCALE] = constant(0.5f);
    extrude.attachExtrudeFunction(EnvelopeShapeFunctor::create(envelopes, 1.0f), 0.0f, 1.0f);
    for (int oriented = 0; oriented < 2; ++oriented)
    {
        // Lays out the tubes first without orientation, then with it.
        ASSERT_TRUE(extrude.layout(true, oriented != 0));
        std::vector<ShapeExtrude::SurfaceVertex> vertices(extrude.getVertexCount());
        // Includes times before and after the ramp's 0..1 keys.
        const float times[] = {-1.0f, 0.5f, 2.0f};
        for (float time : times)
        {
            ASSERT_TRUE(extrude.writeVertices(vertices.data(), vertices.data() + vertices.size(), time));
            for (const ShapeExtrude::SurfaceVertex& v : vertices)
            {
                ASSERT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y) &&
                            std::isfinite(v.position.z));
                ASSERT_TRUE(std::isfinite(v.normal.x) && std::isfinite(v.normal.y) && std::isfinite(v.normal.z));
            }
        }
        // The second tube's last ring reaches x = 4 at its full length.
        const ShapeExtrude::ShapeExtrudeInfo& info = extrude.getPipeInfo()[1];
        // Expects x = 4 when oriented and 3.5 (4 * 7/8) otherwise. The value is read from the
        // second tube's last vertex, at vertexBase + vertexCount - 1, after the write at time 2.
        float end = oriented ? 4.0f : 4.0f * 7.0f / 8.0f;
        EXPECT_NEAR(end, vertices[info.vertexCount + info.vertexBase - 1].position.x, 1e-4f);
    }
}
