/*
 * Constructs each light kind with its node type and its parameters. Spot and projective lights
 * turn their cone and inner angles into cosines once, at construction. ProjectiveLight also builds
 * the matrix that takes view-space positions to its projected texture coordinates.
 */
#include "scenegraph/lights.h"

#include "rend/texture.h"

#include <cmath>

AmbientLight::AmbientLight(const Vector3<float>& color, float intensity) : Light(NT_AMBIENTLIGHT, color, intensity) {}

DirectionalLight::DirectionalLight(const Vector3<float>& color, float intensity, float first, float second)
    : Light(NT_DIRECTIONALLIGHT, color, intensity), m_first(first), m_second(second)
{
}

PointLight::PointLight(const Vector3<float>& color, float intensity, float radius)
    : Light(NT_POINTLIGHT, color, intensity), m_radius(radius)
{
}

// The inner cosine uses coneAngle - edgeAngle: a cone of 0.5 rad and an edge of 0.1 rad give cos
// 0.5 ≈ 0.878 and cos 0.4 ≈ 0.921, so the inner cosine is the larger of the two.
SpotLight::SpotLight(const Vector3<float>& color, float intensity, float range, float coneAngle, float edgeAngle)
    : Light(NT_SPOTLIGHT, color, intensity), m_range(range), m_cosConeAngle(std::cos(coneAngle)),
      m_cosInnerAngle(std::cos(coneAngle - edgeAngle))
{
}

LinearLight::LinearLight(const Vector3<float>& color, float intensity, float length, float radius)
    : Light(NT_LINEARLIGHT, color, intensity), m_length(length), m_radius(radius)
{
}

AreaLight::AreaLight(const Vector3<float>& color, float intensity, float radius)
    : Light(NT_AREALIGHT, color, intensity), m_radius(radius)
{
}

CubeLight::CubeLight(const Vector3<float>& color, float intensity, float radius, const Reference<Texture>& cubeMap)
    : Light(NT_CUBELIGHT, color, intensity), m_cubeMap(cubeMap), m_radius(radius)
{
}

// Releases the cube map reference when the light is destroyed.
CubeLight::~CubeLight() { m_cubeMap = nullptr; }

ProjectiveLight::ProjectiveLight(const Vector3<float>& color, float intensity, float range, float fieldOfView,
                                 float coneAngle, float edgeAngle, const Reference<Texture>& texture)
    : Light(NT_PROJECTIVELIGHT, color, intensity), m_range(range), m_fieldOfView(fieldOfView),
      m_cosConeAngle(std::cos(coneAngle)), m_cosInnerAngle(std::cos(coneAngle - edgeAngle)),
      m_projectionTexture(texture)
{
    setIdentity(m_projectionMatrix);
}

ProjectiveLight::~ProjectiveLight() { m_projectionTexture = nullptr; }

void ProjectiveLight::updateProjectionMatrix(const Matrix4<float>& viewMatrix)
{
    // With the entries read row by row, the bias maps -1..1 to 0..1 on x, y and z: x = -1 gives
    // 0.5 * -1 + 0.5 = 0, and x = 1 gives 1.
    const Matrix4<float> bias(0.5f, 0.f, 0.f, 0.5f, 0.f, 0.5f, 0.f, 0.5f, 0.f, 0.f, 0.5f, 0.5f, 0.f, 0.f, 0.f, 1.f);
    Matrix4<float> projection;
    // The projection uses aspect 1 and the fixed planes 1 and 256, not the stored range.
    setPerspective(projection, m_fieldOfView, 1.f, 1.f, 256.f);
    // Read right to left, this goes from view space back to world space, into the light's local
    // space, through the light's perspective and finally through the bias.
    m_projectionMatrix = bias * projection * inverse(m_transform.m_worldMatrix) * inverse(viewMatrix);
}
