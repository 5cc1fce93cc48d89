#include "springfunctors.h"

Vector3<float> DefaultSpringForceFunc::evaluate(const Vector3<float>& /*position*/)
{
    return m_force;
}

void DefaultSpringConstraintFunc::evaluate(Vector3<float>& a, Vector3<float>& b, float restLength)
{
    Vector3<float> v = b - a;
    float l = v.length();
    // Coinciding ends (or a broken length) give no direction to push along.
    if (!(l > 0.0f) || !std::isfinite(l))
        return;
    v *= (l - restLength) / l * 0.5f;
    a += v;
    b -= v;
}
