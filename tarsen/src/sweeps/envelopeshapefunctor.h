#pragma once

#include "core/reference.h"
#include "math/envelope.h"
#include "shapefunctor.h"

// The sweep path of the production: seven keyframed curves evaluated at the
// path parameter give the point (x, y, z), the orientation (three angles in
// radians, returned negated) and the outline scale (times a constant factor).
class EnvelopeShapeFunctor : public ShapeFunctor
{
public:
    enum EnvelopeIndex
    {
        ESF_X = 0,
        ESF_Y,
        ESF_Z,
        ESF_ANGLE0,
        ESF_ANGLE1,
        ESF_ANGLE2,
        ESF_SCALE,
        ESF_ENVELOPE_COUNT
    };

    // Copies envelopes[0] to envelopes[6]. A null array or null envelope is
    // reported and replaced by an empty curve (which evaluates to 0); isValid()
    // then tells false. Use create() to have such input refused.
    EnvelopeShapeFunctor(const Reference<Envelope>* envelopes, float scale);
    ~EnvelopeShapeFunctor() override;

    // A new functor, or null when the array or one of its seven envelopes is null.
    static EnvelopeShapeFunctor* create(const Reference<Envelope>* envelopes, float scale);

    Vector3<float> evaluate(float t, Vector3<float>& angles, float& scale) override;
    Vector3<float> evaluate(float t, float& scale) override;

    bool isValid() const { return m_valid; }
    const Reference<Envelope>& getEnvelope(int index) const { return m_envelopes[index]; }
    float getScale() const { return m_scale; }

private:
    Reference<Envelope> m_envelopes[ESF_ENVELOPE_COUNT];
    float m_scale;
    bool m_valid;
};
