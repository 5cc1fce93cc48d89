/*
 * Keeps a float curve as a time-sorted, doubly linked list of owned keys, with m_keys and
 * m_lastKey as its ends and m_numKeys as its length. addKey keeps the time order and removeKey
 * refuses to drop the only key. createKey samples the current curve, so a new key leaves the shape
 * in place. evaluate maps an out-of-range time by the pre or post behaviour, using wrapTime for
 * the repeating ones. It then finds the surrounding span and interpolates by the span type of the
 * key ending it, using the static tangent, Hermite and Bézier helpers. readFromStream and
 * writeToStream use the same field order.
 */
#include "math/envelope.h"

#include "core/assert.h"
#include "core/logger.h"
#include "core/streamhelpers.h"

#include <climits>
#include <cmath>

namespace
{
const char ENVELOPE_TAG[4] = {'E', 'N', 'V', 'L'};
// Cap on halvings in solveBezier2Parameter; 256 halvings go past the resolution of a float
// parameter in [0, 1].
const int MAX_BEZIER_STEPS = 256;

// (key1 - key0) / (key1 - other) of the key times; the factor that carries a
// tangent measured over two spans onto one.
float spanScale(float t0, float t1, float tOther0, float tOther1)
{
    return (t1 - t0) / (tOther1 - tOther0);
}

// Whole periods as an int; 0 where the float has no integer meaning.
int toPeriods(double x)
{
    // Values beyond ±INT_MAX / 2, infinities and NaN give 0, so the cast below never overflows.
    if (!std::isfinite(x) || x > double(INT_MAX / 2) || x < -double(INT_MAX / 2))
        return 0;
    return static_cast<int>(x);
}
}

Envelope::Envelope()
    : m_reserved(0), m_numKeys(0), m_keys(nullptr), m_lastKey(nullptr), m_preBehavior(EB_CONSTANT),
      m_postBehavior(EB_CONSTANT)
{
}

Envelope::~Envelope()
{
    deleteKeys();
}

void Envelope::deleteKeys()
{
    // Frees each key by walking m_next, then resets the list to empty; used by the destructor and
    // after a refused read.
    EnvelopeKey* key = m_keys;
    while (key)
    {
        EnvelopeKey* next = key->m_next;
        delete key;
        key = next;
    }
    m_keys = nullptr;
    m_lastKey = nullptr;
    m_numKeys = 0;
}

bool Envelope::addKey(EnvelopeKey* key)
{
    QV_ASSERT(key != 0);
    if (!key)
        return false;
    QV_ASSERT(key->m_spantype >= EnvelopeKey::ST_TCB && key->m_spantype <= EnvelopeKey::ST_CATMULLROM);

    // Links are cleared first so that pointers left in a copied or reused key never reach this
    // list.
    key->m_prev = nullptr;
    key->m_next = nullptr;
    if (!m_keys)
    {
        m_keys = key;
        m_lastKey = key;
        m_numKeys = 1;
        return true;
    }

    // Keys are usually added in time order: one at or after the last key
    // goes to the end without walking the list (the walk would end there too).
    EnvelopeKey* after = key->m_time >= m_lastKey->m_time ? nullptr : m_keys;
    // Stops at the first key strictly later than the new one, so a key equal in time to existing
    // keys goes after them.
    while (after && !(after->m_time > key->m_time))
        after = after->m_next;

    if (after)
    {
        key->m_next = after;
        key->m_prev = after->m_prev;
        if (after->m_prev)
            after->m_prev->m_next = key;
        else
            m_keys = key;
        after->m_prev = key;
    }
    else
    {
        // No later key exists, so the new key becomes the tail.
        key->m_prev = m_lastKey;
        m_lastKey->m_next = key;
        m_lastKey = key;
    }
    ++m_numKeys;
    return true;
}

bool Envelope::removeKey(EnvelopeKey* key)
{
    // The envelope never drops below one key through this call.
    if (!key || m_numKeys == 1)
        return false;
    // Membership is checked by walking this list, so a key from another envelope is refused
    // instead of being unlinked from the wrong list.
    EnvelopeKey* k = m_keys;
    while (k && k != key)
        k = k->m_next;
    if (!k)
        return false;

    if (key->m_prev)
        key->m_prev->m_next = key->m_next;
    else
        m_keys = key->m_next;
    if (key->m_next)
        key->m_next->m_prev = key->m_prev;
    else
        m_lastKey = key->m_prev;
    --m_numKeys;
    delete key;
    return true;
}

bool Envelope::removeKey(float time, float tolerance)
{
    EnvelopeKey* key = findKey(time, tolerance);
    if (!key)
        return false;
    return removeKey(key);
}

EnvelopeKey* Envelope::findKey(float time, float tolerance) const
{
    // A time before the first key finds nothing, even within tolerance of it; otherwise the first
    // key within tolerance, in list order, is returned.
    if (!m_keys || time < m_keys->m_time)
        return nullptr;
    for (EnvelopeKey* key = m_keys; key; key = key->m_next)
        if (time - tolerance <= key->m_time && key->m_time <= time + tolerance)
            return key;
    return nullptr;
}

EnvelopeKey* Envelope::createKey(float time)
{
    // An existing key within 1e-6 of time is returned unchanged.
    EnvelopeKey* key = findKey(time, 1e-6f);
    if (key)
        return key;
    // The new key takes the curve's current value at time, so adding it keeps the value there as
    // it was; with no keys, evaluate gives 0.
    key = EnvelopeKey::createTCB(evaluate(time), time, 0.0f, 0.0f, 0.0f);
    addKey(key);
    // The span type is borrowed from the next key, else from the previous one; a sole key keeps
    // its own type.
    if (key->m_next)
        key->m_spantype = key->m_next->m_spantype;
    else if (key->m_prev)
        key->m_spantype = key->m_prev->m_spantype;
    EnvelopeKey::computeTangents(key);
    return key;
}

EnvelopeKey* Envelope::offsetKeyValue(float time, float delta, bool create, float tolerance)
{
    EnvelopeKey* key = findKey(time, tolerance);
    if (!key)
    {
        if (!create)
            return nullptr;
        key = createKey(time);
    }
    // A newly created key gets the delta on top of its sampled value.
    key->m_value += delta;
    return key;
}

EnvelopeKey* Envelope::getKey(int index) const
{
    EnvelopeKey* key = m_keys;
    // An index past the end gives null; a negative index gives the first key.
    for (int i = 0; i < index && key; ++i)
        key = key->m_next;
    return key;
}

float Envelope::getStartTime() const
{
    QV_ASSERT(m_keys);
    // An empty envelope gives 0 where the assertion does not stop execution.
    return m_keys ? m_keys->m_time : 0.0f;
}

float Envelope::getEndTime() const
{
    QV_ASSERT(m_lastKey);
    return m_lastKey ? m_lastKey->m_time : 0.0f;
}

void Envelope::computeTangents()
{
    for (EnvelopeKey* key = m_keys; key; key = key->m_next)
        EnvelopeKey::computeTangents(key);
}

void Envelope::offsetKeyTimes(float from, float delta)
{
    for (EnvelopeKey* key = m_keys; key; key = key->m_next)
        if (key->m_time >= from)
            key->m_time += delta;
}

void Envelope::offsetKeyValues(float from, float delta)
{
    for (EnvelopeKey* key = m_keys; key; key = key->m_next)
        if (key->m_time >= from)
            key->m_value += delta;
}

void Envelope::scaleKeyTimes(float from, float factor)
{
    // Times are scaled about 0, not about from: with from 1 and factor 2, a key at 3 moves to 6.
    for (EnvelopeKey* key = m_keys; key; key = key->m_next)
        if (key->m_time >= from)
            key->m_time *= factor;
}

void Envelope::scaleKeyValues(float from, float factor)
{
    for (EnvelopeKey* key = m_keys; key; key = key->m_next)
        if (key->m_time >= from)
            key->m_value *= factor;
}

void Envelope::clone(Envelope* env) const
{
    QV_ASSERT(env!= 0);
    if (!env)
        return;
    for (const EnvelopeKey* key = m_keys; key; key = key->m_next)
        env->addKey(new EnvelopeKey(*key));
    env->m_reserved = m_reserved;
    env->m_preBehavior = m_preBehavior;
    env->m_postBehavior = m_postBehavior;
}

Envelope* Envelope::clone() const
{
    Envelope* env = new Envelope();
    clone(env);
    return env;
}

float Envelope::wrapTime(float v, float lo, float hi)
{
    int periods;
    return wrapTime(v, lo, hi, periods);
}

float Envelope::wrapTime(float v, float lo, float hi, int& periods)
{
    // The range in double: the distance of two far-apart finite floats may
    // exceed the largest float.
    double r = double(hi) - double(lo);
    // A zero-length range maps every time to lo, with zero periods.
    if (r == 0.0)
    {
        periods = 0;
        return lo;
    }
    // Whole periods between lo and v, in double so that times many periods
    // away still land near the right place.
    double k = std::floor((double(v) - double(lo)) / r);
    float w = static_cast<float>(double(v) - k * r);
    periods = toPeriods(k);
    // Rounding may still leave the result a hair outside the range; the
    // wrapped time of a finite v always lies in [lo, hi] (NaN stays NaN).
    if (r > 0.0)
    {
        if (w < lo)
            w = lo;
        else if (w > hi)
            w = hi;
    }
    return w;
}

void Envelope::hermiteBasis(float u, float& h1, float& h2, float& h3, float& h4)
{
    float u2 = u * u;
    float u3 = u * u2;
    // Cubic Hermite weights: h1 = 2u³ - 3u² + 1, h2 = 3u² - 2u³, h3 = u³ - 2u² + u and h4 = u³ -
    // u². At u = 0.5 they are 0.5, 0.5, 0.125 and -0.125.
    h2 = 3.0f * u2 - u3 - u3;
    h1 = 1.0f - h2;
    h4 = u3 - u2;
    h3 = h4 - u2 + u;
}

// Gives the slope leaving key0 toward key1 in value per whole span; evaluate weights it with h3,
// and the linear extrapolation divides it by the span length.
float Envelope::outgoingTangent(const EnvelopeKey* key0, const EnvelopeKey* key1)
{
    const EnvelopeKey* prev = key0->m_prev;
    float d = key1->m_value - key0->m_value;
    switch (key0->m_spantype)
    {
    case EnvelopeKey::ST_TCB:
    {
        float t = key0->m_tension, c = key0->m_continuity, b = key0->m_bias;
        // The a weight scales the difference from prev to key0 and bb the one from key0 to key1;
        // with t = c = b = 0 both weights are 1.
        float a = (1.0f - t) * (1.0f + c) * (1.0f + b);
        float bb = (1.0f - t) * (1.0f - c) * (1.0f - b);
        // With prev, the tangent measured over prev..key1 is carried onto this span: keys at 0, 1
        // and 3 with key0 at 1 give (3 - 1) / (3 - 0) = 2/3.
        if (prev)
            return (a * (key0->m_value - prev->m_value) + bb * d) *
                   spanScale(key0->m_time, key1->m_time, prev->m_time, key1->m_time);
        // At the first key only the outgoing difference counts.
        return bb * d;
    }
    case EnvelopeKey::ST_HERMITE:
    case EnvelopeKey::ST_BEZIER:
    case EnvelopeKey::ST_CATMULLROM:
        // Hermite, Bézier and Catmull-Rom keys store their outgoing tangent in m_params[1].
        if (prev)
            return key0->m_params[1] * spanScale(key0->m_time, key1->m_time, prev->m_time, key1->m_time);
        return key0->m_params[1];
    case EnvelopeKey::ST_LINEAR:
        if (prev)
            return (key0->m_value - prev->m_value + d) *
                   spanScale(key0->m_time, key1->m_time, prev->m_time, key1->m_time);
        return d;
    case EnvelopeKey::ST_BEZIER2:
    {
        // A Bezier2 handle is a time offset m_params[2] and a value offset m_params[3]. The slope
        // is their ratio times the span length. A time offset of 1e-5 or less in magnitude is
        // replaced by a multiplication by 1e5.
        float out = key0->m_params[3] * (key1->m_time - key0->m_time);
        if (std::fabs(key0->m_params[2]) > 1e-5f)
            return out / key0->m_params[2];
        return out * 1e5f;
    }
    default:
        return 0.0f;
    }
}

float Envelope::incomingTangent(const EnvelopeKey* key0, const EnvelopeKey* key1)
{
    // Mirrors outgoingTangent for the slope arriving at key1, using key1's span type, its
    // m_params[0] and the key after it.
    const EnvelopeKey* next = key1->m_next;
    float d = key1->m_value - key0->m_value;
    switch (key1->m_spantype)
    {
    case EnvelopeKey::ST_TCB:
    {
        float t = key1->m_tension, c = key1->m_continuity, b = key1->m_bias;
        // Continuity enters these weights with the opposite sign to the outgoing case.
        float a = (1.0f - t) * (1.0f - c) * (1.0f + b);
        float bb = (1.0f - t) * (1.0f + c) * (1.0f - b);
        if (next)
            return (bb * (next->m_value - key1->m_value) + a * d) *
                   spanScale(key0->m_time, key1->m_time, key0->m_time, next->m_time);
        return a * d;
    }
    case EnvelopeKey::ST_HERMITE:
    case EnvelopeKey::ST_BEZIER:
    case EnvelopeKey::ST_CATMULLROM:
        if (next)
            return key1->m_params[0] * spanScale(key0->m_time, key1->m_time, key0->m_time, next->m_time);
        return key1->m_params[0];
    case EnvelopeKey::ST_LINEAR:
        if (next)
            return (next->m_value - key1->m_value + d) *
                   spanScale(key0->m_time, key1->m_time, key0->m_time, next->m_time);
        return d;
    case EnvelopeKey::ST_BEZIER2:
    {
        // key1's incoming handle is its value offset m_params[1] over its time offset m_params[0].
        float in = key1->m_params[1] * (key1->m_time - key0->m_time);
        if (std::fabs(key1->m_params[0]) > 1e-5f)
            return in / key1->m_params[0];
        return in * 1e5f;
    }
    default:
        return 0.0f;
    }
}

float Envelope::bezierValue(float x0, float x1, float x2, float x3, float s)
{
    // Power-basis form of the cubic Bézier with control values x0 to x3: s = 0 gives x0, and s = 1
    // gives a + b + c + x0 = x3.
    float c = 3.0f * (x1 - x0);
    float b = 3.0f * (x2 - x1) - c;
    float a = x3 - x0 - c - b;
    return a * s * s * s + b * s * s + c * s + x0;
}

float Envelope::solveBezier2Parameter(float x0, float x1, float x2, float x3, float target, float lower,
                                      float upper)
{
    // Bisection on the time coordinate, at most 256 steps deep per solve.
    for (int depth = 0; depth < MAX_BEZIER_STEPS; ++depth)
    {
        // Bisection assumes x rises with s over [lower, upper]; each step halves the interval.
        float s = (upper - lower) * 0.5f + lower;
        float v = bezierValue(x0, x1, x2, x3, s);
        // Written as a negated comparison so that a NaN difference also ends the search at once.
        if (!(std::fabs(target - v) > 0.0001f))
            return s;
        if (v > target)
            upper = s;
        else
            lower = s;
    }
    // If the tolerance is not reached within the step cap, the midpoint of the final interval is
    // returned.
    return lower + (upper - lower) * 0.5f;
}

float Envelope::evaluateBezier2Span(const EnvelopeKey* key0, const EnvelopeKey* key1, float time)
{
    bool bezier0 = key0->m_spantype == EnvelopeKey::ST_BEZIER2;
    // The outgoing time handle is key0's own for a Bezier2 key and otherwise a third of the span;
    // the incoming handle is always key1's m_params[0] offset.
    float x1 = bezier0 ? key0->m_time + key0->m_params[2] : key0->m_time + (key1->m_time - key0->m_time) / 3.0f;
    // Finds the parameter s whose time coordinate equals time, then evaluates the value curve at
    // that same s.
    float s = solveBezier2Parameter(key0->m_time, x1, key1->m_time + key1->m_params[0], key1->m_time, time, 0.0f,
                                    1.0f);
    // The value handle follows the same rule: m_params[3] for a Bezier2 key0, otherwise a third of
    // its stored outgoing tangent m_params[1].
    float y1 = bezier0 ? key0->m_value + key0->m_params[3] : key0->m_value + key0->m_params[1] / 3.0f;
    return bezierValue(key0->m_value, y1, key1->m_value + key1->m_params[1], key1->m_value, s);
}

float Envelope::evaluate(float time) const
{
    // No keys give 0, and a single key gives its value at every time, whatever the behaviours.
    if (m_numKeys == 0 || !m_keys)
        return 0.0f;
    if (m_numKeys == 1)
        return m_keys->m_value;

    const EnvelopeKey* startKey = m_keys;
    const EnvelopeKey* endKey = m_lastKey;
    float fTime = time;
    float offset = 0.0f;
    int periods = 0;

    if (fTime < startKey->m_time)
    {
        switch (m_preBehavior)
        {
        case EB_RESET:
            return 0.0f;
        case EB_CONSTANT:
            return startKey->m_value;
        case EB_REPEAT:
            fTime = wrapTime(fTime, startKey->m_time, endKey->m_time);
            QV_ASSERT(fTime >= startKey->m_time && fTime <= endKey->m_time);
            break;
        case EB_OSCILLATE:
            fTime = wrapTime(fTime, startKey->m_time, endKey->m_time, periods);
            // With keys at 0 and 4 and time -1, wrapTime gives 3 with periods -1. Since -1 % 2 is
            // -1, the time mirrors to 4 - (3 - 0) = 1.
            if (periods % 2 != 0)
                fTime = endKey->m_time - (fTime - startKey->m_time);
            break;
        case EB_OFFSET_REPEAT:
            fTime = wrapTime(fTime, startKey->m_time, endKey->m_time, periods);
            // Each whole period shifts the curve by the rise from the first value to the last;
            // with periods -1 and values 2 and 5, offset is -3.
            offset = float(periods) * (endKey->m_value - startKey->m_value);
            QV_ASSERT(fTime >= startKey->m_time && fTime <= endKey->m_time);
            break;
        case EB_LINEAR:
        {
            const EnvelopeKey* next = startKey->m_next;
            // Extrapolates along the first span's outgoing slope per unit time, starting from the
            // unwrapped time.
            float slope = outgoingTangent(startKey, next) / (next->m_time - startKey->m_time);
            return slope * (time - startKey->m_time) + startKey->m_value;
        }
        default:
            // An unknown pre-behaviour leaves fTime before the first key, so the search below
            // takes the first span and evaluates it beyond its start.
            break;
        }
    }
    else if (fTime > endKey->m_time)
    {
        switch (m_postBehavior)
        {
        case EB_RESET:
            return 0.0f;
        case EB_CONSTANT:
            return endKey->m_value;
        case EB_REPEAT:
            fTime = wrapTime(fTime, startKey->m_time, endKey->m_time);
            break;
        case EB_OSCILLATE:
            fTime = wrapTime(fTime, startKey->m_time, endKey->m_time, periods);
            if (periods % 2 != 0)
                fTime = endKey->m_time - (fTime - startKey->m_time);
            break;
        case EB_OFFSET_REPEAT:
            fTime = wrapTime(fTime, startKey->m_time, endKey->m_time, periods);
            offset = float(periods) * (endKey->m_value - startKey->m_value);
            QV_ASSERT(fTime >= startKey->m_time && fTime <= endKey->m_time);
            break;
        case EB_LINEAR:
        {
            const EnvelopeKey* prev = endKey->m_prev;
            float slope = incomingTangent(prev, endKey) / (endKey->m_time - prev->m_time);
            return slope * (time - endKey->m_time) + endKey->m_value;
        }
        default:
            // An unknown behaviour leaves no span to interpolate: hold the last value.
            return endKey->m_value;
        }
    }

    const EnvelopeKey* key0 = startKey;
    // key0 becomes the last key whose successor is not earlier than fTime, so fTime lies in the
    // span (key0, key1].
    while (key0->m_next && fTime > key0->m_next->m_time)
        key0 = key0->m_next;
    const EnvelopeKey* key1 = key0->m_next;
    // Only reachable with a time that compares false with everything (NaN).
    if (!key1)
        return key0->m_value + offset;

    // Exact key times return the key value directly, without evaluating the span.
    if (fTime == key0->m_time)
        return key0->m_value + offset;
    if (fTime == key1->m_time)
        return key1->m_value + offset;

    float u = (fTime - key0->m_time) / (key1->m_time - key0->m_time);
    float v;
    // The shape of a span is chosen by the type of the key that ends it, key1.
    switch (key1->m_spantype)
    {
    case EnvelopeKey::ST_LINEAR:
        v = key0->m_value + (key1->m_value - key0->m_value) * u;
        break;
    case EnvelopeKey::ST_STEPPED:
        // A stepped span holds key0's value until key1's time, where the exact-match check above
        // returns key1's value.
        v = key0->m_value;
        break;
    case EnvelopeKey::ST_BEZIER2:
        v = evaluateBezier2Span(key0, key1, fTime);
        break;
    case EnvelopeKey::ST_TCB:
    case EnvelopeKey::ST_HERMITE:
    case EnvelopeKey::ST_BEZIER:
    case EnvelopeKey::ST_CATMULLROM:
    {
        float out = outgoingTangent(key0, key1);
        float in = incomingTangent(key0, key1);
        float h1, h2, h3, h4;
        hermiteBasis(u, h1, h2, h3, h4);
        v = h1 * key0->m_value + h2 * key1->m_value + h3 * out + h4 * in;
        break;
    }
    default:
        v = 0.0f;
        break;
    }
    return v + offset;
}

bool Envelope::readFromStream(std::istream& stream)
{
    QV_ASSERT(0 == m_keys);
    Logger* log = Logger::getInstance();
    if (!readTag(stream, ENVELOPE_TAG))
    {
        log->log("Envelope: expected an \"ENVL\" record");
        return false;
    }

    // Header order: pre behaviour, post behaviour, reserved word, key count, matching what
    // writeToStream writes.
    int32_t header[4];
    if (!readRaw(stream, header))
    {
        log->log("Envelope: \"ENVL\" record ends inside its header");
        return false;
    }
    // The behaviours and reserved word are set before any key is checked, and they stay set if a
    // key is later refused.
    m_preBehavior = header[0];
    m_postBehavior = header[1];
    m_reserved = header[2];
    int32_t count = header[3];
    if (count <= 0)
    {
        log->logf("Envelope: \"ENVL\" record with %d keys", static_cast<int>(count));
        return false;
    }

    for (int32_t i = 0; i < count; ++i)
    {
        EnvelopeKey* key = new EnvelopeKey();
        bool good = false;
        if (!key->readFromStream(stream))
            log->logf("Envelope: \"ENVL\" record ends after %d of %d keys", static_cast<int>(i),
                      static_cast<int>(count));
        else if (key->m_spantype < EnvelopeKey::ST_TCB || key->m_spantype > EnvelopeKey::ST_CATMULLROM)
            log->logf("Envelope: \"ENVL\" key %d has span type %d, outside %d to %d", static_cast<int>(i),
                      static_cast<int>(key->m_spantype), EnvelopeKey::ST_TCB, EnvelopeKey::ST_CATMULLROM);
        // Keys stay in time order and spans have a length only with finite times.
        else if (!std::isfinite(key->m_time))
            log->logf("Envelope: \"ENVL\" key %d has a time that is not a finite number", static_cast<int>(i));
        // A value or shape parameter that is not finite spoils every point of the curve near the key.
        else if (!std::isfinite(key->m_value))
            log->logf("Envelope: \"ENVL\" key %d has a value that is not a finite number", static_cast<int>(i));
        else if (!key->hasFiniteParameters())
            log->logf("Envelope: \"ENVL\" key %d has a parameter that is not a finite number", static_cast<int>(i));
        else
            good = true;
        if (!good)
        {
            // Nothing of a bad record is kept.
            delete key;
            deleteKeys();
            return false;
        }
        // addKey sorts each key into place, so the keys need not be stored in time order.
        addKey(key);
    }
    return true;
}

bool Envelope::writeToStream(std::ostream& stream) const
{
    writeTag(stream, ENVELOPE_TAG);
    // Written as separate int32 fields in the order readFromStream expects.
    int32_t behaviors[2] = {m_preBehavior, m_postBehavior};
    writeRaw(stream, behaviors);
    writeRaw(stream, m_reserved);
    writeRaw(stream, m_numKeys);
    // Keys are counted as they are written so the list can be checked against m_numKeys.
    int32_t numKeys = 0;
    for (const EnvelopeKey* key = m_keys; key; key = key->m_next)
    {
        key->writeToStream(stream);
        ++numKeys;
    }
    QV_ASSERT(numKeys == m_numKeys);
    // Only a stream failure is reported; the count mismatch is only asserted.
    return !stream.fail();
}
