/*
 * Keeps a bind pose as an inverse translation and rotation, and turns the current world transform
 * into a skinning matrix relative to it. setBindPose or setInverseBindPose must come before
 * update. update reads the transform's world matrix and world position, so those must already be
 * current.
 */
#include "skeleton/bone.h"

#include "skeleton/capsule.h"

Bone::Bone() : Node(NT_BONE), m_radius(1.0f), m_length(1.0f)
{
    m_inverseBindTranslation.set(0.0f, 0.0f, 0.0f);
    m_inverseBindRotation.set(0.0f, 0.0f, 0.0f, 1.0f);
    setIdentity(m_matrix);
}

Bone::~Bone() {}

void Bone::setBindPose()
{
    const Vector3<float>& position = m_transform.m_worldPosition;
    m_inverseBindTranslation.set(-position.x, -position.y, -position.z);
    m_inverseBindRotation = inverse(fromMatrix4(m_transform.m_worldMatrix));
}

void Bone::setInverseBindPose(const Vector3<float>& translation, const Quaternion<float>& rotation)
{
    m_inverseBindTranslation = translation;
    m_inverseBindRotation = rotation;
}

void Bone::update()
{
    // The matrix maps a point p to W * B^-1 * (p - bind position) + world position, where W is the
    // world rotation and B the bind rotation. Right after setBindPose, with the transform
    // unchanged, q is the identity and the translation cancels to zero, so the result is an
    // identity matrix.
    Quaternion<float> q = fromMatrix4(m_transform.m_worldMatrix) * m_inverseBindRotation;
    Matrix4<float> rotation = toMatrix4(q);
    Vector3<float> moved = transformPoint(rotation, m_inverseBindTranslation);
    const Vector3<float>& position = m_transform.m_worldPosition;
    m_matrix = rotation;
    m_matrix(0, 3) = position.x + moved.x;
    m_matrix(1, 3) = position.y + moved.y;
    m_matrix(2, 3) = position.z + moved.z;
}

void Bone::resetMatrix()
{
    setIdentity(m_matrix);
}

float Bone::calculateInfluence(const Vector3<float>& point) const
{
    const Vector3<float>& a = m_transform.m_worldPosition;
    // The capsule's far end is the point length units along the bone's local z axis, carried into
    // world space.
    Vector3<float> b = transformPoint(m_transform.m_worldMatrix, Vector3<float>(0.0f, 0.0f, m_length));
    return calculateCapsuleWeight(a, m_radius, b, m_radius, point, m_length);
}

float Bone::calculateInfluence(const Bone& a, const Bone& b, const Vector3<float>& point)
{
    const Vector3<float>& pa = a.getTransform().m_worldPosition;
    const Vector3<float>& pb = b.getTransform().m_worldPosition;
    return calculateCapsuleWeight(pa, a.m_radius, pb, b.m_radius, point, distance(pa, pb));
}
