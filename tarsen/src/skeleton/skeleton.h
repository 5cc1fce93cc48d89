#pragma once

#include "core/reference.h"
#include "math/matrix4.h"
#include "rend/softwaremesh.h"
#include "scenegraph/node.h"
#include "skeleton/bone.h"

#include <vector>

// A group of bones: hands out their skinning matrices and computes the bone
// indices and weights of a CPU mesh from the bones' capsules.
class Skeleton : public Node
{
public:
    // Bones that can influence one vertex.
    static constexpr int MAX_VERTEX_BONES = 4;

    Skeleton();
    ~Skeleton() override;

    // Appends the bone unless it is already there (or null).
    void addBone(Bone* bone);
    int getBoneCount() const { return static_cast<int>(m_bones.size()); }
    const Reference<Bone>& getBone(int index) const { return m_bones[index]; }

    void updateBones();
    void setBindPose();
    void resetBones();

    // Copies bone i's matrix to boneMatrices[i]; returns the bone count, or 0
    // (nothing copied) when the array is null or shorter than the bone count.
    unsigned int getBoneMatrices(Matrix4<float>* boneMatrices, unsigned int count) const;

    // Per vertex: the (at most four) most influential bones, largest weight
    // first, weights normalised to sum 1. A vertex that no bone reaches is
    // reported and keeps zero weights.
    void calculateBoneInfluences(const Reference<SoftwareMesh>& mesh) const;

private:
    std::vector<Reference<Bone>> m_bones;
};
