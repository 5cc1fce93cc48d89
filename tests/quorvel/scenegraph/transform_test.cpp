#include "scenegraph/group.h"
#include "scenegraph/transform.h"
#include "scenetestutil.h"

#include <cmath>

using scenetest::nearMatrix;
using scenetest::nearVector;

namespace
{
const float HALF_PI = 1.5707963f;

struct LocalCase
{
    const char* name;
    uint32_t flags;
    Vector3<float> expected; // where the probe point (2, 1, 1) lands
};

// Components used by every case: translation (1, 2, 3), bank a quarter turn,
// scale (2, 3, 4), pivot (1, 1, 1). The expected points were worked by hand
// with the rotation convention RZ(b): x' = x cos b + y sin b, y' = -x sin b + y cos b.
const LocalCase LOCAL_CASES[] = {
    {"no flags keeps identity", 0, {2, 1, 1}},
    {"animated bit alone builds nothing", TF_ANIMATED, {2, 1, 1}},
    {"translation", TF_TRANSLATION, {3, 3, 4}},
    {"rotation", TF_ROTATION, {1, -2, 1}},
    {"scale", TF_SCALE, {4, 3, 4}},
    {"rotation then translation", TF_TRANSLATION | TF_ROTATION, {2, 0, 4}},
    {"scale then translation", TF_TRANSLATION | TF_SCALE, {5, 5, 7}},
    {"scale, rotation, translation ignore the pivot", TF_TRANSLATION | TF_ROTATION | TF_SCALE, {4, -2, 7}},
    // 6 and every pivot form use the full T R S P product whatever the bits say.
    {"rotation and scale take the general form", TF_ROTATION | TF_SCALE, {1, 0, 3}},
    {"pivot alone takes the general form", TF_PIVOT, {1, 0, 3}},
    {"all four components", TF_TRANSLATION | TF_ROTATION | TF_SCALE | TF_PIVOT, {1, 0, 3}},
    {"cached local matrix is left alone", TF_LOCAL_CACHED | TF_TRANSLATION, {2, 1, 1}},
};
}

TEST(TransformTest, LocalMatrixFollowsTheComponentBits)
{
    for (const LocalCase& c : LOCAL_CASES)
    {
        SCOPED_TRACE(c.name);
        Transform t;
        t.m_flags = c.flags;
        t.m_translation.set(1, 2, 3);
        t.m_rotation.set(0, 0, HALF_PI);
        t.m_scale.set(2, 3, 4);
        t.m_pivot.set(1, 1, 1);
        t.updateLocalMatrix();
        EXPECT_TRUE(nearVector(c.expected, transformPoint(t.m_localMatrix, Vector3<float>(2, 1, 1))));
    }
}

TEST(TransformTest, PivotWithDefaultComponentsIsATranslationByMinusThePivot)
{
    Transform t;
    t.m_flags = TF_PIVOT;
    t.m_pivot.set(4, -5, 6);
    t.updateLocalMatrix();
    EXPECT_TRUE(nearMatrix(scenetest::translation(-4, 5, -6), t.m_localMatrix));
}

TEST(TransformTest, SetScaleZeroesEverythingButTheDiagonal)
{
    Matrix4<float> m = scenetest::translation(7, 8, 9);
    setScale(m, Vector3<float>(2, 3, 4));
    Matrix4<float> expected(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1);
    EXPECT_TRUE(nearMatrix(expected, m, 0.f));
}

TEST(TransformTest, WorldMatrixOfAHierarchyWithPivotAndEulerAngles)
{
    Reference<Node> root = new Group();
    Reference<Node> child = new Group();
    root->setChild(child);
    child->setParent(root);

    // Root: heading a quarter turn, then moved 10 along x.
    Transform& r = root->getTransform();
    r.m_flags = TF_TRANSLATION | TF_ROTATION;
    r.m_translation.set(10, 0, 0);
    r.m_rotation.set(HALF_PI, 0, 0);
    // Child: pivot (1, 0, 0), scale 2, bank a quarter turn, moved 5 along z.
    Transform& c = child->getTransform();
    c.m_flags = TF_TRANSLATION | TF_ROTATION | TF_SCALE | TF_PIVOT;
    c.m_translation.set(0, 0, 5);
    c.m_rotation.set(0, 0, HALF_PI);
    c.m_scale.set(2, 2, 2);
    c.m_pivot.set(1, 0, 0);

    root->update(0.f);
    child->update(0.f);

    // Child origin: pivot -> (-1,0,0), scale -> (-2,0,0), bank -> (0,2,0),
    // move -> (0,2,5); root heading -> (-5,2,0), root move -> (5,2,0).
    EXPECT_TRUE(nearVector(Vector3<float>(5, 2, 0), c.m_worldPosition));
    // Child-space (1,1,0): (0,1,0) -> (0,2,0) -> (2,0,0) -> (2,0,5) -> (-5,0,2) -> (5,0,2).
    EXPECT_TRUE(nearVector(Vector3<float>(5, 0, 2), transformPoint(c.m_worldMatrix, Vector3<float>(1, 1, 0))));
    // The root has no parent: world = local, position = translation column.
    EXPECT_TRUE(nearMatrix(r.m_localMatrix, r.m_worldMatrix, 0.f));
    EXPECT_TRUE(nearVector(Vector3<float>(10, 0, 0), r.m_worldPosition, 0.f));
    // Third row of RY(quarter) x RZ(quarter) x 2: (0, 2, 0).
    EXPECT_TRUE(nearVector(Vector3<float>(0, 2, 0), c.getZRow()));

    child->setParent(Reference<Node>());
    root->setChild(Reference<Node>());
}

TEST(TransformTest, NodeWithoutFlagsTakesItsParentsWorldMatrix)
{
    Reference<Node> parent = new Group();
    Reference<Node> child = new Group();
    child->setParent(parent);
    parent->getTransform().m_flags = TF_TRANSLATION;
    parent->getTransform().m_translation.set(1, 2, 3);
    parent->update(0.f);
    child->update(0.f);
    EXPECT_TRUE(nearMatrix(scenetest::identity(), child->getTransform().m_localMatrix, 0.f));
    EXPECT_TRUE(nearMatrix(parent->getTransform().m_worldMatrix, child->getTransform().m_worldMatrix, 0.f));
    child->setParent(Reference<Node>());
}

TEST(TransformTest, CachedNodeKeepsItsMatricesWhenItsComponentsChange)
{
    Reference<Node> node = new Group();
    Transform& t = node->getTransform();
    t.m_flags = TF_TRANSLATION;
    t.m_translation.set(1, 0, 0);
    node->update(0.f);
    t.m_flags |= TF_LOCAL_CACHED | TF_WORLD_CACHED;
    t.m_translation.set(9, 9, 9);
    node->update(1.f);
    EXPECT_TRUE(nearMatrix(scenetest::translation(1, 0, 0), t.m_localMatrix, 0.f));
    EXPECT_TRUE(nearMatrix(scenetest::translation(1, 0, 0), t.m_worldMatrix, 0.f));
    EXPECT_TRUE(nearVector(Vector3<float>(1, 0, 0), t.m_worldPosition, 0.f));
}
