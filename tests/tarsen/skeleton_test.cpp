/*
 * Checks skeleton skinning pieces: a bone's capsule influence over a point, the matrix a bone
 * gives relative to its bind pose, and how a Skeleton picks, orders and normalises up to four bone
 * weights per vertex and copies out bone matrices. The helpers below build root bones and update
 * them once, so their world transform is current before any query. Failed preconditions are not
 * thrown; the tests find them as assertion text in the captured log and then check the fallback
 * results.
 */
#include "skeleton/bone.h"
#include "skeleton/capsule.h"
#include "skeleton/skeleton.h"

#include "logcapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A root bone placed in the world by translation and rotation.
Reference<Bone> makeBone(const Vector3<float>& position, const Vector3<float>& rotation, float radius = 1.0f,
                         float length = 1.0f)
{
    // Only the two parts set here are flagged; update(0) then builds the world transform that the
    // influence and matrix queries read.
    Reference<Bone> bone = new Bone();
    Transform& transform = bone->getTransform();
    transform.m_translation = position;
    transform.m_rotation = rotation;
    transform.m_flags = TF_TRANSLATION | TF_ROTATION;
    bone->update(0.0f);
    bone->setRadius(radius);
    bone->setLength(length);
    return bone;
}

// Moves an existing bone and refreshes its world transform, leaving radius, length and any bind
// pose as they were.
void place(Bone& bone, const Vector3<float>& position, const Vector3<float>& rotation)
{
    bone.getTransform().m_translation = position;
    bone.getTransform().m_rotation = rotation;
    bone.update(0.0f);
}

// Value-initialised, so every field but the position, including bone indices and weights, starts
// at zero.
SoftwareMesh::Vertex vertexAt(const Vector3<float>& position)
{
    SoftwareMesh::Vertex v = {};
    v.position = position;
    return v;
}
}

TEST(Bone, CapsuleWeightIsOneInsideThreeQuartersHalfWayOutAndZeroBeyond)
{
    // Along z from (1, 2, 3), length 2, radius 0.5: the falloff is 2 wide.
    Reference<Bone> bone = makeBone(Vector3<float>(1.0f, 2.0f, 3.0f), Vector3<float>(0.0f, 0.0f, 0.0f), 0.5f, 2.0f);
    // Expected weights fit 1 - ((distance - 0.5) / 2)^2 clamped at 0, with distance taken from the
    // segment z 0..2 above the bone's origin. For example, 1.5 off the axis gives (1.5 - 0.5) / 2
    // = 0.5 and 1 - 0.25 = 0.75, and 1.5 before the start or past the end gives the same. 2.5 off
    // gives 1 - 1 = 0, and 2.6 before the start would go below 0.
    struct Case
    {
        Vector3<float> offset;
        float weight;
    } cases[] = {
        {{0.0f, 0.0f, 1.0f}, 1.0f},  {{0.3f, 0.0f, 0.2f}, 1.0f},   {{0.0f, 0.0f, 2.4f}, 1.0f},
        {{1.5f, 0.0f, 1.0f}, 0.75f}, {{0.0f, -1.5f, 0.5f}, 0.75f}, {{0.0f, 0.0f, -1.5f}, 0.75f},
        {{0.0f, 0.0f, 3.5f}, 0.75f}, {{2.5f, 0.0f, 1.0f}, 0.0f},   {{0.0f, 3.0f, 1.0f}, 0.0f},
        {{0.0f, 0.0f, -2.6f}, 0.0f},
    };
    // Each offset is added to the bone's position, so the cases read as points in the bone's own
    // frame, which has no rotation here.
    for (const Case& c : cases)
        EXPECT_NEAR(c.weight, bone->calculateInfluence(Vector3<float>(1.0f, 2.0f, 3.0f) + c.offset), 1e-5f)
            << c.offset.x << ", " << c.offset.y << ", " << c.offset.z;
}

TEST(Bone, ZeroLengthBoneGivesNoNaN)
{
    // Radius 1, length 0 and a tilt: the rotation must not matter, since a segment of no length is
    // a point.
    Reference<Bone> bone = makeBone(Vector3<float>(0.0f, 1.0f, 0.0f), Vector3<float>(0.3f, 0.2f, 0.1f), 1.0f, 0.0f);
    const Vector3<float> points[] = {{0.0f, 1.0f, 0.0f}, {0.5f, 1.0f, 0.0f}, {3.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    // With no length there is no falloff band: points 0 and 0.5 away weigh 1, while 3 away and
    // even 1 away, exactly on the radius, weigh 0.
    const float weights[] = {1.0f, 1.0f, 0.0f, 0.0f};
    for (int i = 0; i < 4; ++i)
    {
        float w = bone->calculateInfluence(points[i]);
        EXPECT_FALSE(std::isnan(w));
        EXPECT_EQ(weights[i], w) << "point " << i;
    }
    // The general capsule: a zero-length segment is a sphere; tapering radii interpolate.
    Vector3<float> a(0.0f, 0.0f, 0.0f), b(0.0f, 0.0f, 4.0f);
    // Both ends are at a, so only the first radius, 2, counts: 1.9 is in and 2.1 is out although
    // the second radius is 5, and with the last argument 0 the edge is hard.
    EXPECT_EQ(1.0f, calculateCapsuleWeight(a, 2.0f, a, 5.0f, Vector3<float>(1.9f, 0.0f, 0.0f), 0.0f));
    EXPECT_EQ(0.0f, calculateCapsuleWeight(a, 2.0f, a, 5.0f, Vector3<float>(2.1f, 0.0f, 0.0f), 0.0f));
    // Halfway from a to b the radius is (1 + 3) / 2 = 2, so the same 1.9 and 2.1 fall in and out.
    EXPECT_EQ(1.0f, calculateCapsuleWeight(a, 1.0f, b, 3.0f, Vector3<float>(1.9f, 0.0f, 2.0f), 0.0f));
    EXPECT_EQ(0.0f, calculateCapsuleWeight(a, 1.0f, b, 3.0f, Vector3<float>(2.1f, 0.0f, 2.0f), 0.0f));
}

TEST(Bone, MatrixIsIdentityAtTheBindPoseAndCarriesBindPointsAfterwards)
{
    Reference<Bone> bone = makeBone(Vector3<float>(1.0f, -2.0f, 0.5f), Vector3<float>(0.4f, -0.3f, 1.1f));
    // setBindPose records the current world transform, so getMatrix is expected to be the identity
    // right after it.
    bone->setBindPose();
    bone->update();
    Matrix4<float> m = bone->getMatrix();
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            EXPECT_NEAR(row == col ? 1.0f : 0.0f, m(row, col), 1e-5f) << row << ", " << col;

    // A point fixed to the bone follows it when the bone moves and turns.
    Vector3<float> local(0.5f, 0.25f, 2.0f);
    // bound is a world point of the bind pose; after the move, getMatrix must carry it to where
    // the same local point now lies, which is the current world transform times the inverse bind
    // transform.
    Vector3<float> bound = transformPoint(bone->getTransform().m_worldMatrix, local);
    place(*bone, Vector3<float>(3.0f, 1.0f, -1.0f), Vector3<float>(1.2f, 0.1f, -0.4f));
    bone->update();
    Vector3<float> moved = transformPoint(bone->getMatrix(), bound);
    Vector3<float> expected = transformPoint(bone->getTransform().m_worldMatrix, local);
    EXPECT_NEAR(expected.x, moved.x, 1e-4f);
    EXPECT_NEAR(expected.y, moved.y, 1e-4f);
    EXPECT_NEAR(expected.z, moved.z, 1e-4f);

    // resetMatrix returns the matrix to identity, checked here on one diagonal entry and one
    // translation entry.
    bone->resetMatrix();
    EXPECT_EQ(1.0f, bone->getMatrix()(1, 1));
    EXPECT_EQ(0.0f, bone->getMatrix()(0, 3));
    EXPECT_EQ(NT_BONE, bone->getType());
}

TEST(Skeleton, KeepsTheFourStrongestBonesNormalisedLargestFirst)
{
    Skeleton skeleton;
    // Five bones along x; the vertex sits at a different distance from each.
    const float distances[] = {2.2f, 1.3f, 1.9f, 1.5f, 1.7f};
    for (int i = 0; i < 5; ++i)
        skeleton.addBone(makeBone(Vector3<float>(distances[i], 0.0f, -0.5f), Vector3<float>(0.0f, 0.0f, 0.0f), 1.0f,
                                  1.5f)
                             .get());
    // Re-adding a bone that is already present and adding null both leave the count at five.
    Reference<Bone> duplicate = skeleton.getBone(2);
    skeleton.addBone(duplicate.get());
    skeleton.addBone(nullptr);
    EXPECT_EQ(5, skeleton.getBoneCount());

    Reference<SoftwareMesh> mesh = new SoftwareMesh();
    // Vertex 0 at the origin sees each bone at exactly its x distance, because each bone runs
    // along z from -0.5 to 1.0 and so passes z = 0.
    mesh->getVertices().push_back(vertexAt(Vector3<float>(0.0f, 0.0f, 0.0f)));
    mesh->getVertices().push_back(vertexAt(Vector3<float>(1.3f, 0.0f, 0.0f)));
    skeleton.calculateBoneInfluences(mesh);

    const SoftwareMesh::Vertex& v = mesh->getVertices()[0];
    // Nearest first: bones 1 (1.3), 3 (1.5), 4 (1.7), 2 (1.9); bone 0 (2.2) is dropped.
    const float order[] = {1.0f, 3.0f, 4.0f, 2.0f};
    float raw[4];
    float sum = 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(order[i], v.boneIndices[i]) << "slot " << i;
        // Distance minus radius 1, over a band 1.5 wide: for bone 1 that is 0.3 / 1.5 = 0.2,
        // giving a raw weight of 1 - 0.04 = 0.96.
        float d = distances[static_cast<int>(order[i])] - 1.0f;
        raw[i] = 1.0f - (d / 1.5f) * (d / 1.5f);
        sum += raw[i];
    }
    float total = 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(raw[i] / sum, v.boneWeights[i], 1e-5f) << "slot " << i;
        total += v.boneWeights[i];
        if (i > 0)
        {
            EXPECT_GE(v.boneWeights[i - 1], v.boneWeights[i]);
        }
    }
    EXPECT_NEAR(1.0f, total, 1e-5f);

    // Inside every capsule: equal weights, the first four bones kept in their order.
    const SoftwareMesh::Vertex& w = mesh->getVertices()[1];
    // Vertex 1 at x 1.3 is at most 0.9 from any bone, inside radius 1 for all five, so all tie at
    // 1; the first four in index order are kept, each with weight 1 / 4.
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(static_cast<float>(i), w.boneIndices[i]);
        EXPECT_FLOAT_EQ(0.25f, w.boneWeights[i]);
    }
}

TEST(Skeleton, VertexOutOfReachIsReportedWithZeroWeights)
{
    testsupport::LogCapture log("skeleton_reach");
    Skeleton skeleton;
    // Four bones of radius 0.5 and no length at x 0..3, 1 apart, so no point is reached by two of
    // them.
    for (int i = 0; i < 4; ++i)
        skeleton.addBone(makeBone(Vector3<float>(static_cast<float>(i), 0.0f, 0.0f),
                                  Vector3<float>(0.0f, 0.0f, 0.0f), 0.5f, 0.0f)
                             .get());
    Reference<SoftwareMesh> mesh = new SoftwareMesh();
    // Vertex 0 is 10 above and reaches no bone, so the count check fails in the log and its
    // weights stay 0. Vertex 1 is 0.1 from bone 2 and just over 1 from bones 1 and 3, so bone 2
    // alone takes weight 1.
    mesh->getVertices().push_back(vertexAt(Vector3<float>(0.0f, 10.0f, 0.0f)));
    mesh->getVertices().push_back(vertexAt(Vector3<float>(2.0f, 0.1f, 0.0f)));
    skeleton.calculateBoneInfluences(mesh);
    EXPECT_TRUE(log.contains("boneCount > 0 && boneCount <= 4"));
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(0.0f, mesh->getVertices()[0].boneWeights[i]);
        EXPECT_FALSE(std::isnan(mesh->getVertices()[1].boneWeights[i]));
    }
    EXPECT_EQ(2.0f, mesh->getVertices()[1].boneIndices[0]);
    EXPECT_EQ(1.0f, mesh->getVertices()[1].boneWeights[0]);

    // A null mesh is rejected through the log.
    skeleton.calculateBoneInfluences(Reference<SoftwareMesh>());
    EXPECT_TRUE(log.contains("mesh != 0"));
}

TEST(Skeleton, HandsOutEveryBoneMatrixWhenThereIsRoom)
{
    testsupport::LogCapture log("skeleton_matrices");
    Skeleton skeleton;
    for (int i = 0; i < 3; ++i)
        skeleton.addBone(makeBone(Vector3<float>(static_cast<float>(i), 0.0f, 0.0f),
                                  Vector3<float>(0.0f, 0.0f, 0.0f))
                             .get());
    // Bind pose at y 0, then each bone is raised by 1, so each skinning matrix translates y by 1.
    skeleton.setBindPose();
    for (int i = 0; i < 3; ++i)
        place(*skeleton.getBone(i), Vector3<float>(static_cast<float>(i), 1.0f, 0.0f), Vector3<float>(0.0f, 0.0f, 0.0f));
    skeleton.updateBones();
    Matrix4<float> matrices[4];
    // With room for 4, all three matrices are written and their count is returned; room for 2 or a
    // null array returns 0 and logs the failed check.
    EXPECT_EQ(3u, skeleton.getBoneMatrices(matrices, 4));
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(1.0f, matrices[i](1, 3), 1e-5f);
    EXPECT_EQ(0u, skeleton.getBoneMatrices(matrices, 2));
    EXPECT_EQ(0u, skeleton.getBoneMatrices(nullptr, 4));
    EXPECT_TRUE(log.contains("count >= m_bones.size()"));
    EXPECT_TRUE(log.contains("boneMatrices != 0"));
    // resetBones removes the movement, so bone 2's y translation reads 0 again.
    skeleton.resetBones();
    skeleton.getBoneMatrices(matrices, 4);
    EXPECT_EQ(0.0f, matrices[2](1, 3));
}
