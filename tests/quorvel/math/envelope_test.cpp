/*
 * Tests Envelope and EnvelopeKey: the time-sorted, doubly linked key list, evaluation between keys
 * for each span shape, and the behaviours applied before the first key and after the last. It also
 * covers the editing, tangent and clone operations. Several tests open the Logger on a file in a
 * temporary directory to check that misuse is reported there instead of crashing. Most evaluation
 * checks use a two-key linear ramp from value 0 to value 10.
 */
#include "core/logger.h"
#include "math/envelope.h"
#include "logcapture.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// createLinear takes value, then time. With the default times the ramp's value equals the time
// between 0 and 10, which keeps expected values easy to read.
Reference<Envelope> linearRamp(float t0 = 0.0f, float t1 = 10.0f)
{
    Reference<Envelope> env = new Envelope();
    env->addKey(EnvelopeKey::createLinear(0.0f, t0));
    env->addKey(EnvelopeKey::createLinear(10.0f, t1));
    return env;
}
}

TEST(EnvelopeTest, EmptyAndSingleKeyEnvelopes)
{
    Reference<Envelope> env = new Envelope();
    EXPECT_EQ(Envelope::EB_CONSTANT, env->getPreBehavior());
    EXPECT_EQ(Envelope::EB_CONSTANT, env->getPostBehavior());
    EXPECT_EQ(0, env->getReserved());
    for (float t : {-100.0f, 0.0f, 3.0f})
        EXPECT_EQ(0.0f, env->evaluate(t));

    env->addKey(EnvelopeKey::createTCB(4.5f, 2.0f, 0.1f, 0.2f, 0.3f));
    // Covers every integer from EB_RESET to EB_LINEAR. With a single key each of them returns that
    // key's value at any time.
    for (int behavior = Envelope::EB_RESET; behavior <= Envelope::EB_LINEAR; ++behavior)
    {
        env->setBehaviors(behavior, behavior);
        for (float t : {-100.0f, 2.0f, 3.0f})
            EXPECT_EQ(4.5f, env->evaluate(t)) << behavior << " " << t;
    }
}

TEST(EnvelopeTest, NewKeyDefaultsAndFactories)
{
    EnvelopeKey key;
    EXPECT_EQ(EnvelopeKey::ST_STEPPED, key.m_spantype);
    EXPECT_EQ(0.0f, key.m_value);
    EXPECT_EQ(0.0f, key.m_params[3]);
    EXPECT_EQ(nullptr, key.m_next);

    // createBezier2 takes value, time and the four parameters, so params[3] is 6.
    EnvelopeKey* b = EnvelopeKey::createBezier2(1, 2, 3, 4, 5, 6);
    EXPECT_EQ(EnvelopeKey::ST_BEZIER2, b->m_spantype);
    EXPECT_EQ(6.0f, b->m_params[3]);
    // setTCB switches the span type and sets value, time, tension, continuity and bias, but leaves
    // the parameters alone, so params[0] is still 3.
    EnvelopeKey::setTCB(b, 7, 8, 0.5f, 0.25f, -0.5f);
    EXPECT_EQ(EnvelopeKey::ST_TCB, b->m_spantype);
    EXPECT_EQ(3.0f, b->m_params[0]);
    EXPECT_EQ(-0.5f, b->m_bias);
    // setBezier sets the first two parameters and clears tension and the remaining parameters.
    EnvelopeKey::setBezier(b, 1, 2, 9, 10);
    EXPECT_EQ(0.0f, b->m_tension);
    EXPECT_EQ(0.0f, b->m_params[2]);
    EXPECT_EQ(10.0f, b->m_params[1]);

    EnvelopeKey copy(*b);
    EXPECT_EQ(9.0f, copy.m_params[0]);
    // This key was never added to an envelope, so the test deletes it itself.
    delete b;
}

TEST(EnvelopeTest, LinearSpanAndBehaviours)
{
    struct Case
    {
        int pre, post;
        float time, expected;
    } cases[] = {
        {Envelope::EB_CONSTANT, Envelope::EB_CONSTANT, 5.0f, 5.0f},
        {Envelope::EB_CONSTANT, Envelope::EB_CONSTANT, 15.0f, 10.0f},
        {Envelope::EB_CONSTANT, Envelope::EB_CONSTANT, -5.0f, 0.0f},
        {Envelope::EB_RESET, Envelope::EB_RESET, -5.0f, 0.0f},
        {Envelope::EB_RESET, Envelope::EB_RESET, 15.0f, 0.0f},
        {Envelope::EB_REPEAT, Envelope::EB_REPEAT, 15.0f, 5.0f},
        {Envelope::EB_REPEAT, Envelope::EB_REPEAT, -2.5f, 7.5f},
        {Envelope::EB_REPEAT, Envelope::EB_REPEAT, 20.0f, 0.0f},
        {Envelope::EB_OFFSET_REPEAT, Envelope::EB_OFFSET_REPEAT, 15.0f, 15.0f},
        {Envelope::EB_OFFSET_REPEAT, Envelope::EB_OFFSET_REPEAT, -5.0f, -5.0f},
        {Envelope::EB_OFFSET_REPEAT, Envelope::EB_OFFSET_REPEAT, 32.5f, 32.5f},
        {Envelope::EB_OSCILLATE, Envelope::EB_OSCILLATE, 15.0f, 5.0f},
        {Envelope::EB_OSCILLATE, Envelope::EB_OSCILLATE, -5.0f, 5.0f},
        {Envelope::EB_OSCILLATE, Envelope::EB_OSCILLATE, 12.0f, 8.0f},
        {Envelope::EB_OSCILLATE, Envelope::EB_OSCILLATE, 22.0f, 2.0f},
        {Envelope::EB_LINEAR, Envelope::EB_LINEAR, 20.0f, 20.0f},
        {Envelope::EB_LINEAR, Envelope::EB_LINEAR, -10.0f, -10.0f},
    };
    // On the 0..10 ramp, repeat maps 15 to 5 and 20 to 0. Offset repeat adds 10 per period, so 15
    // gives 5 + 10. Oscillate mirrors odd periods, so 12 gives 10 - 2 = 8, while 22, two periods
    // on, gives 2. Linear continues the slope of 1.
    for (const Case& c : cases)
    {
        Reference<Envelope> env = linearRamp();
        env->setBehaviors(c.pre, c.post);
        EXPECT_NEAR(c.expected, env->evaluate(c.time), 1e-5f)
            << "pre " << c.pre << " post " << c.post << " t " << c.time;
    }
}

TEST(EnvelopeTest, OscillationBeforeTheFirstKeyMirrorsInsideTheKeyRange)
{
    Reference<Envelope> env = linearRamp(10.0f, 20.0f);
    env->setBehaviors(Envelope::EB_OSCILLATE, Envelope::EB_OSCILLATE);
    // On the ramp from 10 to 20, time 5 lies one period before the start and is mirrored to 15. -8
    // lies two whole periods (20) below 12, so no mirror applies.
    EXPECT_NEAR(env->evaluate(15.0f), env->evaluate(5.0f), 1e-6f);
    EXPECT_NEAR(env->evaluate(12.0f), env->evaluate(8.0f), 1e-6f);
    EXPECT_NEAR(env->evaluate(12.0f), env->evaluate(-8.0f), 1e-6f);
}

TEST(EnvelopeTest, UnknownBehaviours)
{
    Reference<Envelope> env = linearRamp();
    env->setBehaviors(17, -3);
    // Before the first key the first span is extrapolated.
    EXPECT_NEAR(-5.0f, env->evaluate(-5.0f), 1e-6f);
    // After the last key there is no span left: the last value holds.
    EXPECT_EQ(10.0f, env->evaluate(15.0f));
}

TEST(EnvelopeTest, WrapTimeCountsPeriods)
{
    struct Case
    {
        float v, expected;
        int periods;
    } cases[] = {{15, 5, 1}, {-5, 5, -1}, {20, 0, 2}, {-20, 0, -2}, {3, 3, 0}, {31, 1, 3}};
    for (const Case& c : cases)
    {
        int n = 99;
        // 20 wraps to 0 with 2 periods, so the upper end of the range itself is not returned for
        // it.
        EXPECT_FLOAT_EQ(c.expected, Envelope::wrapTime(c.v, 0, 10, n)) << c.v;
        EXPECT_EQ(c.periods, n) << c.v;
    }
    int n = 99;
    // A zero-length range returns lo and sets periods to 0, overwriting the 99 that was passed in.
    EXPECT_EQ(4.0f, Envelope::wrapTime(123.0f, 4.0f, 4.0f, n));
    EXPECT_EQ(0, n);
    // No integer meaning: no periods (and no undefined conversion).
    Envelope::wrapTime(INFINITY, 0, 10, n);
    EXPECT_EQ(0, n);
}

TEST(EnvelopeTest, WrappedTimesStayInsideTheKeyRange)
{
    // Key times that floats cannot hold exactly: wrapping used to land a hair
    // below the first key, which the range checks of evaluate reported.
    testsupport::LogCapture log("envelopewrap");
    // Times such as 0.1 or 2.35 have no exact float form, so both lo + length and the wrapped
    // times carry rounding.
    const float starts[] = {0.1f, -0.3f, 1.7f, 2.35f, -12.9f};
    const float lengths[] = {0.3f, 0.7f, 1.1f, 0.05f, 3.3f};
    int outside = 0;
    for (float lo : starts)
    {
        for (float length : lengths)
        {
            float hi = lo + length;
            Reference<Envelope> env = new Envelope();
            env->addKey(EnvelopeKey::createLinear(0.0f, lo));
            env->addKey(EnvelopeKey::createLinear(1.0f, hi));
            for (int i = 1; i <= 1500; ++i)
            {
                // For each i, four times are tried: near times on both sides of the range, and far
                // times 1e7·i away, where the float spacing (1 near 1e7, growing with i) is wider
                // than most of the key ranges.
                float step = length * 0.37f * float(i);
                for (float v : {lo - step, hi + step, lo - 1e7f * float(i), hi + 1e7f * float(i)})
                {
                    int periods = 0;
                    float w = Envelope::wrapTime(v, lo, hi, periods);
                    // wrapTime must stay inside the closed range lo..hi, and repeat values must
                    // stay between the key values 0 and 1.
                    outside += !(w >= lo && w <= hi);
                    for (int behavior : {Envelope::EB_REPEAT, Envelope::EB_OFFSET_REPEAT})
                    {
                        env->setBehaviors(behavior, behavior);
                        float value = env->evaluate(v);
                        EXPECT_TRUE(std::isfinite(value)) << lo << " " << hi << " " << v;
                        if (behavior == Envelope::EB_REPEAT)
                            outside += !(value >= 0.0f && value <= 1.0f);
                    }
                }
            }
        }
    }
    EXPECT_EQ(0, outside);
    // The streamed message is only built when the expectation fails, so front() is only called on
    // a non-empty list.
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();

    // A time that is no time at all still breaks the precondition.
    Reference<Envelope> env = linearRamp(0.1f, 0.8f);
    env->setBehaviors(Envelope::EB_REPEAT, Envelope::EB_OFFSET_REPEAT);
    env->evaluate(-INFINITY);
    EXPECT_TRUE(log.contains("fTime >= startKey->m_time"));
}

TEST(EnvelopeTest, ExactKeyTimesReturnTheKeyValue)
{
    Reference<Envelope> env = new Envelope();
    env->addKey(EnvelopeKey::createTCB(1.0f, 0.0f, 0, 0, 0));
    env->addKey(EnvelopeKey::createTCB(3.0f, 1.0f, 0.9f, -0.7f, 0.3f));
    env->addKey(EnvelopeKey::createTCB(-2.0f, 2.0f, 0, 0, 0));
    // Each key time returns that key's value exactly, even with nonzero tension, continuity and
    // bias on the middle key.
    EXPECT_EQ(1.0f, env->evaluate(0.0f));
    EXPECT_EQ(3.0f, env->evaluate(1.0f));
    EXPECT_EQ(-2.0f, env->evaluate(2.0f));
    env->setBehaviors(Envelope::EB_OFFSET_REPEAT, Envelope::EB_OFFSET_REPEAT);
    // Key 1 one period on: its value plus the offset of one period (-3).
    EXPECT_EQ(0.0f, env->evaluate(3.0f));
}

TEST(EnvelopeTest, SpanShapesGiveKnownValues)
{
    // In the Hermite case the start key's outgoing tangent (params[1]) is 4 and the end key's
    // incoming tangent (params[0]) is -2. At the midpoint the Hermite weights are 0.5, 0.5, 0.125
    // and -0.125, giving 5 + 0.5 + 0.25 = 5.75. With full tension both tangents are zero, so a
    // quarter into the span 0.15625 × 10 = 1.5625 remains, and the flat Bezier handles give the
    // same value.
    struct Case
    {
        const char* name;
        EnvelopeKey* keys[3];
        float time, expected;
    } cases[] = {
        {"TCB, two keys", {EnvelopeKey::createTCB(0, 0, 0, 0, 0), EnvelopeKey::createTCB(10, 10, 0, 0, 0), nullptr},
         5.0f, 5.0f},
        {"TCB, three keys",
         {EnvelopeKey::createTCB(0, 0, 0, 0, 0), EnvelopeKey::createTCB(10, 10, 0, 0, 0),
          EnvelopeKey::createTCB(0, 20, 0, 0, 0)},
         5.0f, 6.25f},
        {"TCB, full tension",
         {EnvelopeKey::createTCB(0, 0, 1, 0, 0), EnvelopeKey::createTCB(10, 10, 1, 0, 0), nullptr}, 2.5f, 1.5625f},
        {"Hermite",
         {EnvelopeKey::create(EnvelopeKey::ST_HERMITE, 0, 0, 0, 0, 0, 0, 4, 0, 0),
          EnvelopeKey::create(EnvelopeKey::ST_HERMITE, 10, 10, 0, 0, 0, -2, 0, 0, 0), nullptr},
         5.0f, 5.75f},
        {"1D Bezier as Hermite",
         {EnvelopeKey::createBezier(0, 0, 0, 4), EnvelopeKey::createBezier(10, 10, -2, 0), nullptr}, 5.0f, 5.75f},
        {"linear", {EnvelopeKey::createLinear(2, 0), EnvelopeKey::createLinear(6, 4), nullptr}, 1.0f, 3.0f},
        {"stepped holds the start value",
         {EnvelopeKey::createLinear(2, 0), EnvelopeKey::createStepped(6, 4), nullptr}, 3.99f, 2.0f},
        {"shape comes from the end key",
         {EnvelopeKey::createStepped(2, 0), EnvelopeKey::createLinear(6, 4), nullptr}, 1.0f, 3.0f},
        {"2D Bezier, straight handles",
         {EnvelopeKey::createBezier2(0, 0, 0, 0, 10.0f / 3, 10.0f / 3),
          EnvelopeKey::createBezier2(10, 10, -10.0f / 3, -10.0f / 3, 0, 0), nullptr},
         5.0f, 5.0f},
        {"2D Bezier, flat handles",
         {EnvelopeKey::createBezier2(0, 0, 0, 0, 10.0f / 3, 0), EnvelopeKey::createBezier2(10, 10, -10.0f / 3, 0, 0, 0),
          nullptr},
         2.5f, 1.5625f},
        {"span type out of range gives the offset alone",
         {EnvelopeKey::createLinear(2, 0), EnvelopeKey::create(9, 6, 4, 0, 0, 0, 0, 0, 0, 0), nullptr}, 1.0f, 0.0f},
    };
    std::string dir = testsupport::makeTempDir("envelope");
    // The logger writes to a temporary file so that the report on adding the key with span type 9
    // can be read back.
    Logger::getInstance()->open(dir + "/log.txt");
    for (Case& c : cases)
    {
        Reference<Envelope> env = new Envelope();
        for (EnvelopeKey* key : c.keys)
            if (key)
                env->addKey(key);
        // Keys are added in array order, and a null entry marks a two-key case.
        EXPECT_NEAR(c.expected, env->evaluate(c.time), 1e-3f) << c.name;
    }
    // The out-of-range span type was reported when it was added.
    EXPECT_NE(std::string::npos, testsupport::readFile(dir + "/log.txt").find("Envelope::addKey"));
    Logger::destroyInstance();
}

TEST(EnvelopeTest, Bezier2HandleWithZeroTimeOffset)
{
    EnvelopeKey* k0 = EnvelopeKey::createBezier2(0, 0, 0, 0, 0, 2);
    EnvelopeKey* k1 = EnvelopeKey::createBezier2(0, 4, 0, 3, 0, 0);
    Reference<Envelope> env = new Envelope();
    env->addKey(k0);
    env->addKey(k1);
    // The tangent is the handle's value offset times the span length 4, divided by the handle's
    // time offset. A zero time offset behaves as 1e-5, giving 2 × 4 × 1e5. With a time offset of 2
    // the same handle gives 2 × 4 / 2 = 4.
    EXPECT_FLOAT_EQ(2.0f * 4.0f * 1e5f, Envelope::outgoingTangent(k0, k1));
    EXPECT_FLOAT_EQ(3.0f * 4.0f * 1e5f, Envelope::incomingTangent(k0, k1));
    k0->m_params[2] = 2.0f;
    EXPECT_FLOAT_EQ(2.0f * 4.0f / 2.0f, Envelope::outgoingTangent(k0, k1));
}

TEST(EnvelopeTest, TangentsAreScaledByTheNeighbouringSpan)
{
    Reference<Envelope> env = new Envelope();
    EnvelopeKey* k0 = EnvelopeKey::createLinear(0, 0);
    EnvelopeKey* k1 = EnvelopeKey::createLinear(4, 2);
    EnvelopeKey* k2 = EnvelopeKey::createLinear(10, 8);
    env->addKey(k0);
    env->addKey(k1);
    env->addKey(k2);
    // Outgoing at k1 (with previous k0): (4 - 0 + 6) * (8 - 2) / (8 - 0).
    EXPECT_FLOAT_EQ(7.5f, Envelope::outgoingTangent(k1, k2));
    // Incoming at k1 (with next k2): (10 - 4 + 4) * (2 - 0) / (8 - 0).
    EXPECT_FLOAT_EQ(2.5f, Envelope::incomingTangent(k0, k1));
    float h1, h2, h3, h4;
    // Cubic Hermite basis at t = 0.25: 2t³ − 3t² + 1 = 0.84375, −2t³ + 3t² = 0.15625, t³ − 2t² + t
    // = 0.140625 and t³ − t² = −0.046875.
    Envelope::hermiteBasis(0.25f, h1, h2, h3, h4);
    EXPECT_FLOAT_EQ(0.84375f, h1);
    EXPECT_FLOAT_EQ(0.15625f, h2);
    EXPECT_FLOAT_EQ(0.140625f, h3);
    EXPECT_FLOAT_EQ(-0.046875f, h4);
}

TEST(EnvelopeTest, KeysStaySortedAndEqualTimesKeepInsertionOrder)
{
    Reference<Envelope> env = new Envelope();
    EnvelopeKey* a = EnvelopeKey::createLinear(1, 5);
    EnvelopeKey* b = EnvelopeKey::createLinear(2, 1);
    EnvelopeKey* c = EnvelopeKey::createLinear(3, 5);
    EnvelopeKey* d = EnvelopeKey::createLinear(4, 9);
    EXPECT_FALSE(env->addKey(nullptr));
    for (EnvelopeKey* k : {a, b, c, d})
        EXPECT_TRUE(env->addKey(k));
    EXPECT_EQ(4, env->getNumKeys());
    // The keys sit at times 5, 1, 5 and 9, so b comes first, and a goes before c because equal
    // times keep insertion order.
    EXPECT_EQ(b, env->getFirstKey());
    // A negative index gives the first key, and an index past the end gives null.
    EXPECT_EQ(b, env->getKey(-3));
    EXPECT_EQ(a, env->getKey(1));
    EXPECT_EQ(c, env->getKey(2));
    EXPECT_EQ(nullptr, env->getKey(4));
    EXPECT_EQ(d, env->getLastKey());
    EXPECT_EQ(c, a->m_next);
    EXPECT_EQ(a, c->m_prev);
    // Start and end times are the values of the first and last keys, 1 and 9.
    EXPECT_EQ(1.0f, env->getStartTime());
    EXPECT_EQ(9.0f, env->getEndTime());

    // With zero tolerance the search finds a, the first of the two keys at time 5. A time of 0.99
    // finds nothing, although b at 1 lies within 0.5, while 1.2 finds b. 7.0 is 2 away from both
    // of its neighbours.
    EXPECT_EQ(a, env->findKey(5.0f, 0.0f));
    EXPECT_EQ(nullptr, env->findKey(0.99f, 0.5f));
    EXPECT_EQ(b, env->findKey(1.2f, 0.5f));
    EXPECT_EQ(nullptr, env->findKey(7.0f, 0.5f));

    // A key without a time goes last and does not hold back a later earlier key.
    Reference<Envelope> gap = new Envelope();
    EnvelopeKey* e = EnvelopeKey::createLinear(5, 5);
    // f has a NaN time.
    EnvelopeKey* f = EnvelopeKey::createLinear(6, std::nanf(""));
    EnvelopeKey* g = EnvelopeKey::createLinear(7, 1);
    for (EnvelopeKey* k : {e, f, g})
        EXPECT_TRUE(gap->addKey(k));
    EXPECT_EQ(g, gap->getFirstKey());
    EXPECT_EQ(e, g->m_next);
    EXPECT_EQ(f, gap->getLastKey());
}

TEST(EnvelopeTest, RemovingKeys)
{
    Reference<Envelope> env = new Envelope();
    EnvelopeKey* only = EnvelopeKey::createLinear(1, 0);
    env->addKey(only);
    // The only key of an envelope cannot be removed.
    EXPECT_FALSE(env->removeKey(only));
    EXPECT_FALSE(env->removeKey(nullptr));
    EXPECT_EQ(1, env->getNumKeys());

    // These keys sit at times 5 and 2, so removeKey(2.0, 0.0) drops middle and leaves only and
    // last linked to each other.
    EnvelopeKey* last = EnvelopeKey::createLinear(2, 5);
    EnvelopeKey* middle = EnvelopeKey::createLinear(3, 2);
    env->addKey(last);
    env->addKey(middle);
    EXPECT_FALSE(env->removeKey(4.0f, 0.5f));
    EXPECT_TRUE(env->removeKey(2.0f, 0.0f));
    EXPECT_EQ(2, env->getNumKeys());
    EXPECT_EQ(last, only->m_next);
    EXPECT_EQ(only, last->m_prev);
    EXPECT_TRUE(env->removeKey(last));
    EXPECT_EQ(only, env->getLastKey());
    EXPECT_EQ(nullptr, only->m_next);

    // A key of another envelope is refused.
    Reference<Envelope> other = linearRamp();
    env->addKey(EnvelopeKey::createLinear(9, 9));
    EXPECT_FALSE(env->removeKey(other->getFirstKey()));
    EXPECT_EQ(2, other->getNumKeys());
}

TEST(EnvelopeTest, EditingOperations)
{
    Reference<Envelope> env = linearRamp();
    EnvelopeKey* created = env->createKey(4.0f);
    EXPECT_EQ(3, env->getNumKeys());
    // The new key takes the ramp's value at time 4 and a linear span.
    EXPECT_FLOAT_EQ(4.0f, created->m_value);
    EXPECT_EQ(EnvelopeKey::ST_LINEAR, created->m_spantype);
    // 4.0f + 1e-7f rounds back to 4.0f, since floats near 4 are about 4.8e-7 apart, so the
    // existing key is returned instead of a second one.
    EXPECT_EQ(created, env->createKey(4.0f + 1e-7f));

    EnvelopeKey* atEnd = env->createKey(12.0f);
    EXPECT_EQ(EnvelopeKey::ST_LINEAR, atEnd->m_spantype);
    // Past the last key the constant post behaviour gives 10.
    EXPECT_EQ(10.0f, atEnd->m_value);

    // Without leave to create, no key near 7 gives null. With it, a key is made at 7 with the ramp
    // value 7 and raised by 1 to 8. 7.05 is within 0.1 of that key, so the next call raises it
    // again, to 9.
    EXPECT_EQ(nullptr, env->offsetKeyValue(7.0f, 1.0f, false, 0.1f));
    EnvelopeKey* offset = env->offsetKeyValue(7.0f, 1.0f, true, 0.1f);
    ASSERT_NE(nullptr, offset);
    EXPECT_FLOAT_EQ(8.0f, offset->m_value);
    EXPECT_EQ(offset, env->offsetKeyValue(7.05f, 1.0f, false, 0.1f));
    EXPECT_FLOAT_EQ(9.0f, offset->m_value);

    Reference<Envelope> ramp = linearRamp();
    // The end key moves from 10 to 12 and its value 10 becomes 30. Halving the times then puts it
    // at 6, and adding 1 to the values makes time 0 evaluate to 1.
    ramp->offsetKeyTimes(5.0f, 2.0f);
    ramp->scaleKeyValues(5.0f, 3.0f);
    EXPECT_EQ(12.0f, ramp->getEndTime());
    EXPECT_EQ(30.0f, ramp->evaluate(12.0f));
    ramp->scaleKeyTimes(-1.0f, 0.5f);
    ramp->offsetKeyValues(0.0f, 1.0f);
    EXPECT_EQ(6.0f, ramp->getEndTime());
    EXPECT_EQ(1.0f, ramp->evaluate(0.0f));
}

TEST(EnvelopeTest, TangentComputation)
{
    Reference<Envelope> env = new Envelope();
    EnvelopeKey* keys[4] = {EnvelopeKey::createCatmullRom(1, 0), EnvelopeKey::createCatmullRom(4, 1),
                            EnvelopeKey::createHermite(2, 2), EnvelopeKey::createBezier2(8, 4, 9, 9, 9, 9)};
    // This preset tangent is overwritten, because a Catmull-Rom key without both neighbours gets
    // zero tangents.
    keys[0]->m_params[0] = 5;
    for (EnvelopeKey* k : keys)
        env->addKey(k);
    // The tangent parameters are recomputed from key values with a factor of 0.5, and all four 9s
    // of the Bezier key are replaced.
    env->computeTangents();
    // Catmull-Rom without both neighbours: zero tangents.
    EXPECT_EQ(0.0f, keys[0]->m_params[0]);
    EXPECT_EQ(0.0f, keys[0]->m_params[1]);
    EXPECT_FLOAT_EQ((2 - 1) * 0.5f, keys[1]->m_params[0]);
    EXPECT_FLOAT_EQ((8 - 4) * 0.5f, keys[1]->m_params[1]);
    EXPECT_FLOAT_EQ((8 - 4) * 0.5f, keys[2]->m_params[0]);
    EXPECT_EQ(0.0f, keys[2]->m_params[1]);
    EXPECT_FLOAT_EQ((2 - 4) * 0.5f, keys[3]->m_params[0]);
    EXPECT_FLOAT_EQ((2 - 8) * 0.5f, keys[3]->m_params[1]);
    EXPECT_EQ(0.0f, keys[3]->m_params[2]);
    EXPECT_EQ(0.0f, keys[3]->m_params[3]);
}

TEST(EnvelopeTest, CloneCopiesKeysAndSettings)
{
    Reference<Envelope> env = new Envelope();
    env->addKey(EnvelopeKey::createTCB(1, 0, 0.1f, 0.2f, 0.3f));
    env->addKey(EnvelopeKey::createTCB(5, 3, 0, 0, 0));
    env->setBehaviors(Envelope::EB_REPEAT, Envelope::EB_LINEAR);
    env->setReserved(42);
    Reference<Envelope> copy = env->clone();
    // The clone is a new object held only by copy. Its keys are separate objects with the same
    // settings, so it evaluates the same at every time tried.
    EXPECT_EQ(1, copy->getReferenceCount());
    EXPECT_EQ(2, copy->getNumKeys());
    EXPECT_NE(env->getFirstKey(), copy->getFirstKey());
    EXPECT_EQ(0.2f, copy->getFirstKey()->m_continuity);
    EXPECT_EQ(Envelope::EB_REPEAT, copy->getPreBehavior());
    EXPECT_EQ(Envelope::EB_LINEAR, copy->getPostBehavior());
    EXPECT_EQ(42, copy->getReserved());
    for (float t : {-2.0f, 1.0f, 2.5f, 7.0f})
        EXPECT_EQ(env->evaluate(t), copy->evaluate(t));
}

TEST(EnvelopeTest, ProgrammingErrorsAreReportedWithoutCrashing)
{
    std::string dir = testsupport::makeTempDir("envelopeasserts");
    Logger::getInstance()->open(dir + "/log.txt");
    Reference<Envelope> env = new Envelope();
    // An empty envelope has no first or last key, so start and end times fall back to 0. The log
    // must hold the function name, m_lastKey, and the null check on clone's argument.
    EXPECT_EQ(0.0f, env->getStartTime());
    EXPECT_EQ(0.0f, env->getEndTime());
    env->clone(nullptr);
    std::string log = testsupport::readFile(dir + "/log.txt");
    EXPECT_NE(std::string::npos, log.find("Envelope::getStartTime"));
    EXPECT_NE(std::string::npos, log.find("\tm_lastKey"));
    EXPECT_NE(std::string::npos, log.find("env!= 0"));
    // Destroying the logger keeps the file logging from carrying over into later tests.
    Logger::destroyInstance();
}
