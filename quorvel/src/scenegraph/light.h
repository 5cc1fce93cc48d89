#pragma once

#include "scenegraph/node.h"

class Texture;

// Base of the eight light kinds: colour, intensity, and the shadow map and
// shadow matrix that the deferred renderer fills. Position and direction come
// from the node's transform.
class Light : public Node
{
public:
    explicit Light(NodeType type);
    Light(NodeType type, const Vector3<float>& color, float intensity);
    ~Light() override;

    Vector3<float>& getColor() { return m_color; }
    void setColor(const Vector3<float>& color) { m_color = color; }
    float getIntensity() const { return m_intensity; }
    void setIntensity(float intensity) { m_intensity = intensity; }
    bool getCastShadows() const { return m_castShadows; }
    void setCastShadows(bool castShadows) { m_castShadows = castShadows; }
    Reference<Texture>& getShadowMap() { return m_shadowMap; }
    Matrix4<float>& getShadowMatrix() { return m_shadowMatrix; }
    void setShadowMatrix(const Matrix4<float>& matrix) { m_shadowMatrix = matrix; }

protected:
    Vector3<float> m_color;
    float m_intensity;
    bool m_castShadows;
    Reference<Texture> m_shadowMap;
    Matrix4<float> m_shadowMatrix;
};
