#pragma once

#include "scenegraph/light.h"

// The light kinds. Angles are given in radians and stored as cosines.

class AmbientLight : public Light
{
public:
    AmbientLight(const Vector3<float>& color, float intensity);
};

class DirectionalLight : public Light
{
public:
    // The two values are kept as given; nothing reads them.
    DirectionalLight(const Vector3<float>& color, float intensity, float first, float second);

protected:
    float m_first;
    float m_second;
};

class PointLight : public Light
{
public:
    PointLight(const Vector3<float>& color, float intensity, float radius);
    float getRadius() const { return m_radius; }

protected:
    float m_radius;
};

// Shines along its local +z axis; full strength inside coneAngle - edgeAngle,
// fading out to coneAngle.
class SpotLight : public Light
{
public:
    SpotLight(const Vector3<float>& color, float intensity, float range, float coneAngle, float edgeAngle);
    float getRange() const { return m_range; }
    float getCosConeAngle() const { return m_cosConeAngle; }
    float getCosInnerAngle() const { return m_cosInnerAngle; }

protected:
    float m_range;
    float m_cosConeAngle;
    float m_cosInnerAngle;
};

// A tube of light of the given length along its local z axis.
class LinearLight : public Light
{
public:
    LinearLight(const Vector3<float>& color, float intensity, float length, float radius);
    float getLength() const { return m_length; }
    float getRadius() const { return m_radius; }

protected:
    float m_length;
    float m_radius;
};

class AreaLight : public Light
{
public:
    AreaLight(const Vector3<float>& color, float intensity, float radius);
    float getRadius() const { return m_radius; }

protected:
    float m_radius;
};

// A point light whose colour is looked up in a cube map.
class CubeLight : public Light
{
public:
    CubeLight(const Vector3<float>& color, float intensity, float radius, const Reference<Texture>& cubeMap);
    ~CubeLight() override;
    float getRadius() const { return m_radius; }
    Reference<Texture>& getCubeMap() { return m_cubeMap; }

protected:
    Reference<Texture> m_cubeMap;
    float m_radius;
};

// A spot light that projects a texture; field of view in degrees.
class ProjectiveLight : public Light
{
public:
    ProjectiveLight(const Vector3<float>& color, float intensity, float range, float fieldOfView, float coneAngle,
                    float edgeAngle, const Reference<Texture>& texture);
    ~ProjectiveLight() override;

    float getRange() const { return m_range; }
    float getFieldOfView() const { return m_fieldOfView; }
    float getCosConeAngle() const { return m_cosConeAngle; }
    float getCosInnerAngle() const { return m_cosInnerAngle; }
    Reference<Texture>& getProjectionTexture() { return m_projectionTexture; }
    Matrix4<float>& getProjectionMatrix() { return m_projectionMatrix; }

    // Maps a view-space position (camera view matrix given) to the light's
    // projected texture coordinates, before the division by w.
    void updateProjectionMatrix(const Matrix4<float>& viewMatrix);

protected:
    float m_range;
    float m_fieldOfView;
    float m_cosConeAngle;
    float m_cosInnerAngle;
    Reference<Texture> m_projectionTexture;
    Matrix4<float> m_projectionMatrix;
};
