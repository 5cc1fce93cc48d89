/*
 * Wraps seven envelopes in the shape-functor interface used for sweeps. The constructor always
 * fills all seven slots, putting empty curves in place of missing input, so the evaluate methods
 * can call every slot without null checks. create refuses such input instead.
 */
#include "sweeps/envelopeshapefunctor.h"

#include "core/assert.h"

EnvelopeShapeFunctor::EnvelopeShapeFunctor(const Reference<Envelope>* envelopes, float scale)
    : m_scale(scale), m_valid(true)
{
    QV_ASSERT(envelopes != 0);
    for (int i = 0; i < ESF_ENVELOPE_COUNT; ++i)
    {
        if (envelopes && envelopes[i] != nullptr)
        {
            m_envelopes[i] = envelopes[i];
            continue;
        }
        if (envelopes)
            QV_ASSERT(envelopes[i] != 0);
        // Never evaluated through a null reference: an empty curve gives 0.
        m_envelopes[i] = new Envelope();
        m_valid = false;
    }
}

EnvelopeShapeFunctor::~EnvelopeShapeFunctor() {}

EnvelopeShapeFunctor* EnvelopeShapeFunctor::create(const Reference<Envelope>* envelopes, float scale)
{
    // Checked here so that the constructor's assertions and substitutions are never reached
    // through create.
    if (!envelopes)
        return nullptr;
    for (int i = 0; i < ESF_ENVELOPE_COUNT; ++i)
        if (envelopes[i] == nullptr)
            return nullptr;
    return new EnvelopeShapeFunctor(envelopes, scale);
}

Vector3<float> EnvelopeShapeFunctor::evaluate(float t, Vector3<float>& angles, float& scale)
{
    float a0 = m_envelopes[ESF_ANGLE0]->evaluate(t);
    float a1 = m_envelopes[ESF_ANGLE1]->evaluate(t);
    float a2 = m_envelopes[ESF_ANGLE2]->evaluate(t);
    angles.set(-a0, -a1, -a2);
    // Point and scale come from the two-argument overload, so both paths evaluate them the same
    // way.
    return EnvelopeShapeFunctor::evaluate(t, scale);
}

Vector3<float> EnvelopeShapeFunctor::evaluate(float t, float& scale)
{
    Vector3<float> point(m_envelopes[ESF_X]->evaluate(t), m_envelopes[ESF_Y]->evaluate(t),
                         m_envelopes[ESF_Z]->evaluate(t));
    // A scale curve value of 0.5 with a factor of 2 gives an outline scale of 1.
    scale = m_envelopes[ESF_SCALE]->evaluate(t) * m_scale;
    return point;
}
