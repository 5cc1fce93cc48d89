/*
 * Builds a transform's local matrix from the components its flag bits select, with shortcuts for
 * common combinations, and composes the world matrix from the parent's world matrix. Callers run
 * updateLocalMatrix and then updateWorldMatrix, parents before children, because the world step
 * reads the parent's world matrix as it currently stands.
 */
#include "scenegraph/transform.h"

void setScale(Matrix4<float>& m, const Vector3<float>& s)
{
    m = Matrix4<float>(s.x, 0.f, 0.f, 0.f, 0.f, s.y, 0.f, 0.f, 0.f, 0.f, s.z, 0.f, 0.f, 0.f, 0.f, 1.f);
}

Transform::Transform()
    : m_flags(0),
      m_translation(0.f, 0.f, 0.f),
      m_rotation(0.f, 0.f, 0.f),
      m_scale(1.f, 1.f, 1.f),
      m_pivot(0.f, 0.f, 0.f),
      m_worldPosition(0.f, 0.f, 0.f)
{
    setIdentity(m_localMatrix);
    setIdentity(m_worldMatrix);
}

void Transform::updateLocalMatrix()
{
    // With no bits set, or with the local-cached bit, the matrix stays as it is: the identity from
    // the constructor or the last one built.
    if (m_flags == 0 || (m_flags & TF_LOCAL_CACHED) != 0)
        return;

    const uint32_t components = m_flags & (TF_TRANSLATION | TF_ROTATION | TF_SCALE | TF_PIVOT);
    switch (components)
    {
    case 0:
        break;
    case TF_TRANSLATION:
        setTranslation(m_localMatrix, m_translation);
        break;
    case TF_ROTATION:
        fromEulerAngles(m_localMatrix, m_rotation);
        break;
    case TF_SCALE:
        setScale(m_localMatrix, m_scale);
        break;
    // Writing the translation column into a pure rotation gives the same result as translation
    // times rotation, without a matrix product.
    case TF_TRANSLATION | TF_ROTATION:
        fromEulerAngles(m_localMatrix, m_rotation);
        m_localMatrix(0, 3) = m_translation.x;
        m_localMatrix(1, 3) = m_translation.y;
        m_localMatrix(2, 3) = m_translation.z;
        break;
    case TF_TRANSLATION | TF_SCALE:
        setScale(m_localMatrix, m_scale);
        m_localMatrix(0, 3) = m_translation.x;
        m_localMatrix(1, 3) = m_translation.y;
        m_localMatrix(2, 3) = m_translation.z;
        break;
    case TF_TRANSLATION | TF_ROTATION | TF_SCALE:
    {
        Matrix4<float> rotation, scale;
        fromEulerAngles(rotation, m_rotation);
        setScale(scale, m_scale);
        // The translation column of rotation times scale is zero, so filling it in gives
        // translation times rotation times scale.
        m_localMatrix = rotation * scale;
        m_localMatrix(0, 3) = m_translation.x;
        m_localMatrix(1, 3) = m_translation.y;
        m_localMatrix(2, 3) = m_translation.z;
        break;
    }
    default:
    {
        // Rotation with scale, or anything with a pivot: the full product,
        // every component taking part whatever its bit says.
        Matrix4<float> translation, rotation, scale, pivot;
        setTranslation(translation, m_translation);
        fromEulerAngles(rotation, m_rotation);
        setScale(scale, m_scale);
        // The pivot is moved to the origin first, so a point p maps to T*R*S*(p - pivot); with
        // pivot (1,0,0), scale 2 and the other components at their defaults, the point (1,0,0)
        // lands at the origin.
        setTranslation(pivot, Vector3<float>(-m_pivot.x, -m_pivot.y, -m_pivot.z));
        m_localMatrix = translation * rotation * scale * pivot;
        break;
    }
    }
}

void Transform::updateWorldMatrix(const Transform* parent)
{
    if ((m_flags & TF_WORLD_CACHED) != 0)
        return;
    if (parent)
        m_worldMatrix = parent->m_worldMatrix * m_localMatrix;
    else
        m_worldMatrix = m_localMatrix;
    m_worldPosition.set(m_worldMatrix(0, 3), m_worldMatrix(1, 3), m_worldMatrix(2, 3));
}

Vector3<float> Transform::getZRow() const
{
    return Vector3<float>(m_worldMatrix(2, 0), m_worldMatrix(2, 1), m_worldMatrix(2, 2));
}
