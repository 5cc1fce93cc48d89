/*
 * Builds, reshapes, copies and serializes single envelope keys. The public factories allocate a
 * key with new and fill it through setShape. The static setters reshape an existing key in place
 * and do nothing for a null key. computeTangents reads a key's m_prev and m_next links, so
 * neighbour-based shapes appear only once the key is linked. Copies carry the data fields but
 * never the links, and the stream methods move the same ten fields as one 40-byte record.
 */
#include "math/envelopekey.h"

#include "core/streamhelpers.h"

#include <cmath>
#include <cstdint>
#include <cstring>

// A default key is a stepped span at time 0 with value 0, zero shape fields and no neighbours.
EnvelopeKey::EnvelopeKey()
    : m_value(0.0f), m_time(0.0f), m_spantype(ST_STEPPED), m_tension(0.0f), m_continuity(0.0f), m_bias(0.0f),
      m_prev(nullptr), m_next(nullptr)
{
    for (float& p : m_params)
        p = 0.0f;
}

EnvelopeKey::EnvelopeKey(const EnvelopeKey& other) : m_prev(nullptr), m_next(nullptr)
{
    copyData(other);
}

EnvelopeKey& EnvelopeKey::operator=(const EnvelopeKey& other)
{
    // The links are cleared after every assignment, self-assignment included; only the data fields
    // come from other.
    if (this != &other)
        copyData(other);
    m_prev = nullptr;
    m_next = nullptr;
    return *this;
}

void EnvelopeKey::copyData(const EnvelopeKey& other)
{
    m_value = other.m_value;
    m_time = other.m_time;
    m_spantype = other.m_spantype;
    m_tension = other.m_tension;
    m_continuity = other.m_continuity;
    m_bias = other.m_bias;
    for (int i = 0; i < 4; ++i)
        m_params[i] = other.m_params[i];
}

void EnvelopeKey::setShape(int spanType, float value, float time, float tension, float continuity, float bias,
                           float p0, float p1, float p2, float p3)
{
    // setShape writes every data field and leaves m_prev and m_next alone, which is what lets the
    // in-place setters keep a key linked.
    m_spantype = spanType;
    m_value = value;
    m_time = time;
    m_tension = tension;
    m_continuity = continuity;
    m_bias = bias;
    m_params[0] = p0;
    m_params[1] = p1;
    m_params[2] = p2;
    m_params[3] = p3;
}

EnvelopeKey* EnvelopeKey::create(int spanType, float value, float time, float tension, float continuity, float bias,
                                 float p0, float p1, float p2, float p3)
{
    // The new key is unlinked, and the caller owns it until it is handed to an envelope.
    EnvelopeKey* key = new EnvelopeKey();
    key->setShape(spanType, value, time, tension, continuity, bias, p0, p1, p2, p3);
    return key;
}

EnvelopeKey* EnvelopeKey::createTCB(float value, float time, float tension, float continuity, float bias)
{
    return create(ST_TCB, value, time, tension, continuity, bias, 0, 0, 0, 0);
}

EnvelopeKey* EnvelopeKey::createHermite(float value, float time)
{
    return create(ST_HERMITE, value, time, 0, 0, 0, 0, 0, 0, 0);
}

EnvelopeKey* EnvelopeKey::createBezier(float value, float time, float p0, float p1)
{
    return create(ST_BEZIER, value, time, 0, 0, 0, p0, p1, 0, 0);
}

EnvelopeKey* EnvelopeKey::createLinear(float value, float time)
{
    return create(ST_LINEAR, value, time, 0, 0, 0, 0, 0, 0, 0);
}

EnvelopeKey* EnvelopeKey::createStepped(float value, float time)
{
    return create(ST_STEPPED, value, time, 0, 0, 0, 0, 0, 0, 0);
}

EnvelopeKey* EnvelopeKey::createBezier2(float value, float time, float p0, float p1, float p2, float p3)
{
    return create(ST_BEZIER2, value, time, 0, 0, 0, p0, p1, p2, p3);
}

EnvelopeKey* EnvelopeKey::createCatmullRom(float value, float time)
{
    return create(ST_CATMULLROM, value, time, 0, 0, 0, 0, 0, 0, 0);
}

void EnvelopeKey::setTCB(EnvelopeKey* key, float value, float time, float tension, float continuity, float bias)
{
    if (!key)
        return;
    // The other setters zero the parameters they don't take. setTCB passes the key's current
    // parameters back in, so only value, time, tension, continuity and bias change.
    key->setShape(ST_TCB, value, time, tension, continuity, bias, key->m_params[0], key->m_params[1],
                  key->m_params[2], key->m_params[3]);
}

void EnvelopeKey::setHermite(EnvelopeKey* key, float value, float time)
{
    if (key)
        key->setShape(ST_HERMITE, value, time, 0, 0, 0, 0, 0, 0, 0);
}

void EnvelopeKey::setBezier(EnvelopeKey* key, float value, float time, float p0, float p1)
{
    if (key)
        key->setShape(ST_BEZIER, value, time, 0, 0, 0, p0, p1, 0, 0);
}

void EnvelopeKey::setLinear(EnvelopeKey* key, float value, float time)
{
    if (key)
        key->setShape(ST_LINEAR, value, time, 0, 0, 0, 0, 0, 0, 0);
}

void EnvelopeKey::setStepped(EnvelopeKey* key, float value, float time)
{
    if (key)
        key->setShape(ST_STEPPED, value, time, 0, 0, 0, 0, 0, 0, 0);
}

void EnvelopeKey::setBezier2(EnvelopeKey* key, float value, float time, float p0, float p1, float p2, float p3)
{
    if (key)
        key->setShape(ST_BEZIER2, value, time, 0, 0, 0, p0, p1, p2, p3);
}

void EnvelopeKey::computeTangents(EnvelopeKey* key)
{
    if (!key)
        return;
    EnvelopeKey* prev = key->m_prev;
    EnvelopeKey* next = key->m_next;
    switch (key->m_spantype)
    {
    case ST_HERMITE:
    case ST_BEZIER:
    case ST_CATMULLROM:
        // With both neighbours, the first parameter is half the difference of the neighbours'
        // values: prev 2 and next 6 give 2. Without both, Hermite and Bezier keys keep their old
        // parameters and only Catmull-Rom keys are zeroed.
        if (prev && next)
        {
            key->m_params[0] = (next->m_value - prev->m_value) * 0.5f;
            key->m_params[1] = next->m_next ? (next->m_next->m_value - key->m_value) * 0.5f : 0.0f;
        }
        else if (key->m_spantype == ST_CATMULLROM)
        {
            key->m_params[0] = 0.0f;
            key->m_params[1] = 0.0f;
        }
        break;
    case ST_BEZIER2:
        // The in-handle points halfway to the previous key as a time offset and a value offset. A
        // key at time 10, value 4 with a previous key at time 6, value 0 gets (-2, -2). A missing
        // neighbour gives a zero handle.
        if (prev)
        {
            key->m_params[0] = (prev->m_time - key->m_time) * 0.5f;
            key->m_params[1] = (prev->m_value - key->m_value) * 0.5f;
        }
        else
        {
            key->m_params[0] = 0.0f;
            key->m_params[1] = 0.0f;
        }
        // The out-handle is built the same way toward the next key.
        if (next)
        {
            key->m_params[2] = (next->m_time - key->m_time) * 0.5f;
            key->m_params[3] = (next->m_value - key->m_value) * 0.5f;
        }
        else
        {
            key->m_params[2] = 0.0f;
            key->m_params[3] = 0.0f;
        }
        break;
    // TCB, linear and stepped keys are left untouched.
    default:
        break;
    }
}

void EnvelopeKey::setFileParameters(const float* parameters, float timeScale)
{
    // The span type chooses the layout, so parameters needs seven entries for other types and four
    // for a 2D Bezier key. With timeScale 2, handle time offsets -1.5 and 0.5 become -3 and 1,
    // while the value offsets stay as read.
    if (m_spantype == ST_BEZIER2)
    {
        m_tension = 0.0f;
        m_continuity = 0.0f;
        m_bias = 0.0f;
        m_params[0] = parameters[0] * timeScale;
        m_params[1] = parameters[1];
        m_params[2] = parameters[2] * timeScale;
        m_params[3] = parameters[3];
        return;
    }
    m_tension = parameters[0];
    m_continuity = parameters[1];
    m_bias = parameters[2];
    for (int i = 0; i < 4; ++i)
        m_params[i] = parameters[3 + i];
}

bool EnvelopeKey::hasFiniteParameters() const
{
    bool finite = std::isfinite(m_tension) && std::isfinite(m_continuity) && std::isfinite(m_bias);
    for (float parameter : m_params)
        finite = finite && std::isfinite(parameter);
    return finite;
}

bool EnvelopeKey::readFromStream(std::istream& stream)
{
    // On a short read the function returns before copying, so the key keeps its previous fields.
    char record[RECORD_SIZE];
    if (!stream.read(record, RECORD_SIZE))
        return false;
    int32_t spanType;
    // Value, time, span type, tension, continuity and bias sit at 4-byte steps from offset 0, and
    // the four parameters fill offsets 24 to 39. Bytes are copied as they lie in memory, so the
    // record uses the host's byte order.
    std::memcpy(&m_value, record + 0, 4);
    std::memcpy(&m_time, record + 4, 4);
    // The span type passes through an int32_t, so the record holds exactly four bytes for it
    // whatever the width of int.
    std::memcpy(&spanType, record + 8, 4);
    std::memcpy(&m_tension, record + 12, 4);
    std::memcpy(&m_continuity, record + 16, 4);
    std::memcpy(&m_bias, record + 20, 4);
    std::memcpy(m_params, record + 24, 16);
    m_spantype = spanType;
    return true;
}

bool EnvelopeKey::writeToStream(std::ostream& stream) const
{
    char record[RECORD_SIZE];
    int32_t spanType = m_spantype;
    std::memcpy(record + 0, &m_value, 4);
    std::memcpy(record + 4, &m_time, 4);
    std::memcpy(record + 8, &spanType, 4);
    std::memcpy(record + 12, &m_tension, 4);
    std::memcpy(record + 16, &m_continuity, 4);
    std::memcpy(record + 20, &m_bias, 4);
    std::memcpy(record + 24, m_params, 16);
    return static_cast<bool>(stream.write(record, RECORD_SIZE));
}
