#pragma once

#include "math/matrix4.h"
#include "math/vector3.h"

#include <cstdint>

// Which components of a Transform take part in its local matrix, and which
// matrices are frozen.
enum TransformFlag
{
    TF_TRANSLATION = 0x01,
    TF_ROTATION = 0x02,
    TF_SCALE = 0x04,
    TF_PIVOT = 0x08,
    TF_LOCAL_CACHED = 0x10, // the local matrix is final
    TF_WORLD_CACHED = 0x20, // the world matrix and world position are final
    TF_ANIMATED = 0x40      // never frozen by transform caching
};

// Scale matrix: diagonal (s.x, s.y, s.z, 1), everything else 0.
void setScale(Matrix4<float>& m, const Vector3<float>& s);

// A node's placement: components, the local matrix built from them and the
// world matrix built from the parent's. A plain record; callers write the
// fields directly and set the matching flag bits.
struct Transform
{
    Transform();

    // Rebuilds the local matrix from the components named by the flag bits.
    void updateLocalMatrix();
    // World = parent world × local (or local for a root); world position is its
    // translation column.
    void updateWorldMatrix(const Transform* parent);

    // Third row of the world matrix.
    Vector3<float> getZRow() const;

    uint32_t m_flags;
    Vector3<float> m_translation;
    Vector3<float> m_rotation; // heading, pitch, bank in radians
    Vector3<float> m_scale;
    Vector3<float> m_pivot;
    Matrix4<float> m_localMatrix;
    Vector3<float> m_worldPosition;
    Matrix4<float> m_worldMatrix;
};
