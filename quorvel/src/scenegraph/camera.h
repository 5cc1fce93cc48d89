#pragma once

#include "scenegraph/node.h"

// A perspective camera whose view matrix follows its own local matrix.
class Camera : public Node
{
public:
    Camera(float fieldOfView, float near, float far);
    ~Camera() override;

    float getFieldOfView() const { return m_fieldOfView; }
    float getNear() const { return m_near; }
    float getFar() const { return m_far; }
    Matrix4<float>& getProjectionMatrix() { return m_projectionMatrix; }
    Matrix4<float>& getViewMatrix() { return m_viewMatrix; }

    // Vertical field of view in degrees, within (0, 180); does not rebuild the projection.
    void setFieldOfView(float fieldOfView);
    void setNear(float near) { m_near = near; }
    void setFar(float far) { m_far = far; }

    void updateProjectionMatrix(float aspect);
    // Only the first value is used, as the aspect.
    void updateProjectionMatrix(float aspect, float unused);
    // Orthographic volume of height far / (far - near); the second value is unused.
    void updateOrthographicProjectionMatrix(float aspect, float unused);

    // View = inverse of the local matrix of this frame (parents are ignored:
    // cameras are top-level nodes).
    void onPostUpdate(float time) override;

protected:
    Matrix4<float> m_projectionMatrix;
    Matrix4<float> m_viewMatrix;
    float m_fieldOfView;
    float m_near;
    float m_far;
};

// A camera that looks from its own world position at a target node's, up = +y.
class LookAtCamera : public Camera
{
public:
    LookAtCamera(float fieldOfView, float near, float far);
    LookAtCamera(float fieldOfView, float near, float far, const Reference<Node>& target);
    ~LookAtCamera() override;

    void setTarget(const Reference<Node>& target) { m_target = target; }
    Reference<Node>& getTarget() { return m_target; }

    // Without a target the view of the previous update is kept.
    void onPostUpdate(float time) override;

protected:
    Reference<Node> m_target;
};
