#pragma once

#include "math/matrix4.h"
#include "math/quaternion.h"
#include "math/vector3.h"
#include "scenegraph/node.h"

// A skinning bone: a scene node whose skinning matrix carries points from the
// stored bind pose to where the bone's world transform has moved them, with a
// capsule of influence along its local z axis.
class Bone : public Node
{
public:
    Bone();
    ~Bone() override;

    // Stores the inverse of the current world transform as the bind pose.
    void setBindPose();
    void setInverseBindPose(const Vector3<float>& translation, const Quaternion<float>& rotation);

    // The scene graph's per-frame update stays available beside the skinning one.
    using Node::update;
    // Computes the skinning matrix from the world matrix and the bind pose.
    void update();
    void resetMatrix();
    Matrix4<float> getMatrix() const { return m_matrix; }

    // Capsule weight of a world-space point: from the bone's world position
    // along its z axis for its length, radius m_radius, falloff m_length.
    float calculateInfluence(const Vector3<float>& point) const;
    // The same between the world positions of two bones, with their radii and
    // their distance as the falloff.
    static float calculateInfluence(const Bone& a, const Bone& b, const Vector3<float>& point);

    void setRadius(float radius) { m_radius = radius; }
    float getRadius() const { return m_radius; }
    void setLength(float length) { m_length = length; }
    float getLength() const { return m_length; }
    const Vector3<float>& getInverseBindTranslation() const { return m_inverseBindTranslation; }
    const Quaternion<float>& getInverseBindRotation() const { return m_inverseBindRotation; }

private:
    Vector3<float> m_inverseBindTranslation;
    Quaternion<float> m_inverseBindRotation;
    Matrix4<float> m_matrix;
    float m_radius;
    float m_length;
};
