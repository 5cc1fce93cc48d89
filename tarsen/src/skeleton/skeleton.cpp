/*
 * Holds bones by reference in insertion order, and that order is the bone index used both in the
 * matrix array and in the per-vertex bone indices. The update, bind-pose and reset calls simply
 * visit every bone. calculateBoneInfluences asks every bone for its capsule weight at each vertex
 * and keeps the strongest four.
 */
#include "skeleton/skeleton.h"

#include "core/assert.h"

#include <algorithm>

Skeleton::Skeleton() : Node(NT_GROUP) {}

Skeleton::~Skeleton()
{
    m_bones.clear();
}

void Skeleton::addBone(Bone* bone)
{
    if (!bone)
        return;
    // The duplicate check is a linear scan comparing pointers.
    for (const Reference<Bone>& held : m_bones)
        if (held == bone)
            return;
    m_bones.push_back(bone);
}

void Skeleton::updateBones()
{
    for (Reference<Bone>& bone : m_bones)
        bone->update();
}

void Skeleton::setBindPose()
{
    for (Reference<Bone>& bone : m_bones)
        bone->setBindPose();
}

void Skeleton::resetBones()
{
    for (Reference<Bone>& bone : m_bones)
        bone->resetMatrix();
}

unsigned int Skeleton::getBoneMatrices(Matrix4<float>* boneMatrices, unsigned int count) const
{
    QV_ASSERT(boneMatrices != 0);
    QV_ASSERT(count >= m_bones.size());
    if (!boneMatrices || count < m_bones.size())
        return 0;
    for (size_t i = 0; i < m_bones.size(); ++i)
        boneMatrices[i] = m_bones[i]->getMatrix();
    return static_cast<unsigned int>(m_bones.size());
}

namespace
{
// Largest weight first: each slot against every later one.
void sortSlots(float* indices, float* weights)
{
    // Exchange sort over the four slots: after pass i, slot i holds the largest remaining weight,
    // and each index moves with its weight.
    for (int i = 0; i < Skeleton::MAX_VERTEX_BONES; ++i)
        for (int k = i + 1; k < Skeleton::MAX_VERTEX_BONES; ++k)
            if (weights[k] > weights[i])
            {
                std::swap(weights[i], weights[k]);
                std::swap(indices[i], indices[k]);
            }
}
}

void Skeleton::calculateBoneInfluences(const Reference<SoftwareMesh>& mesh) const
{
    QV_ASSERT(m_bones.size() >= 4);
    QV_ASSERT(mesh != 0);
    if (mesh == nullptr)
        return;
    QV_ASSERT(!mesh->getVertices().empty());

    for (SoftwareMesh::Vertex& vertex : mesh->getVertices())
    {
        float* indices = vertex.boneIndices;
        float* weights = vertex.boneWeights;
        for (int i = 0; i < MAX_VERTEX_BONES; ++i)
            indices[i] = weights[i] = 0.0f;
        int boneCount = 0;
        for (size_t j = 0; j < m_bones.size(); ++j)
        {
            float w = m_bones[j]->calculateInfluence(vertex.position);
            if (!(w > 0.0f))
                continue;
            if (boneCount < MAX_VERTEX_BONES)
            {
                // A new weight goes into the first empty slot. Empty slots hold 0 and w is
                // positive, so sorting moves the new weight ahead of them.
                indices[boneCount] = static_cast<float>(j);
                weights[boneCount] = w;
                sortSlots(indices, weights);
                ++boneCount;
            }
            else if (w > weights[MAX_VERTEX_BONES - 1])
            {
                // Once all four slots are full, a stronger bone replaces the weakest one in the
                // last slot and is then sorted into place.
                indices[MAX_VERTEX_BONES - 1] = static_cast<float>(j);
                weights[MAX_VERTEX_BONES - 1] = w;
                sortSlots(indices, weights);
            }
        }
        QV_ASSERT(boneCount > 0 && boneCount <= 4);
        float sum = weights[0] + weights[1] + weights[2] + weights[3];
        QV_ASSERT(sum > 0.f);
        // No bone reached this vertex, so its weights stay zero instead of being divided by zero.
        if (!(sum > 0.0f))
            continue;
        // Weights 0.6 and 0.2 sum to 0.8 and become 0.75 and 0.25.
        for (int i = 0; i < MAX_VERTEX_BONES; ++i)
            weights[i] /= sum;
    }
}
