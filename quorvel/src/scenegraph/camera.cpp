/*
 * Builds a camera's projection and view matrices. The projection is rebuilt only when an update
 * method is called with the current aspect, using the stored field of view and near and far
 * planes. The view is rebuilt after each node update: a plain camera inverts its local matrix, and
 * a LookAtCamera looks toward its target's world position.
 */
#include "scenegraph/camera.h"

#include "core/assert.h"

Camera::Camera(float fieldOfView, float near, float far)
    : Node(NT_CAMERA), m_fieldOfView(fieldOfView), m_near(near), m_far(far)
{
    // Both matrices start as identity, so they can be used before the first update.
    setIdentity(m_projectionMatrix);
    setIdentity(m_viewMatrix);
}

Camera::~Camera() {}

void Camera::setFieldOfView(float fieldOfView)
{
    QV_ASSERT(fieldOfView > 0.f && fieldOfView < 180.f);
    m_fieldOfView = fieldOfView;
}

void Camera::updateProjectionMatrix(float aspect)
{
    setPerspective(m_projectionMatrix, m_fieldOfView, aspect, m_near, m_far);
}

void Camera::updateProjectionMatrix(float aspect, float) { updateProjectionMatrix(aspect); }

void Camera::updateOrthographicProjectionMatrix(float aspect, float)
{
    // With near 1 and far 100 the height is 100 / 99, about 1.01, and the width is that height
    // times the aspect.
    const float height = m_far / (m_far - m_near);
    setOrtho(m_projectionMatrix, height * aspect, height, m_near, m_far);
}

void Camera::onPostUpdate(float) { m_viewMatrix = inverse(m_transform.m_localMatrix); }

LookAtCamera::LookAtCamera(float fieldOfView, float near, float far) : Camera(fieldOfView, near, far) {}

LookAtCamera::LookAtCamera(float fieldOfView, float near, float far, const Reference<Node>& target)
    : Camera(fieldOfView, near, far), m_target(target)
{
}

LookAtCamera::~LookAtCamera() { m_target = nullptr; }

void LookAtCamera::onPostUpdate(float)
{
    QV_ASSERT(m_target != 0);
    if (!m_target)
        return;
    // Only the camera's world position is used here; its own rotation has no effect on the view.
    lookAt(m_viewMatrix, m_transform.m_worldPosition, m_target->getTransform().m_worldPosition,
           Vector3<float>(0.f, 1.f, 0.f));
}
