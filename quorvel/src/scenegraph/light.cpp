/*
 * Sets up the shared light state, which is white at intensity 1 by default, with shadows off and
 * an identity shadow matrix, and releases the shadow map reference on destruction.
 */
#include "scenegraph/light.h"

#include "rend/texture.h"

Light::Light(NodeType type) : Light(type, Vector3<float>(1.f, 1.f, 1.f), 1.f) {}

Light::Light(NodeType type, const Vector3<float>& color, float intensity)
    : Node(type), m_color(color), m_intensity(intensity), m_castShadows(false)
{
    setIdentity(m_shadowMatrix);
}

Light::~Light() { m_shadowMap = nullptr; }
