/*
 * Tests base Node behaviour: construction defaults, controllers run during update, pass-mask
 * matching, and release of forward-linked chains counted by liveObjectsMade. The controllers write
 * to the node's local translation or enabled flag. The tests read m_worldPosition right after
 * update, which shows that controllers run before the world transform is built in the same call.
 */
#include "scenegraph/group.h"
#include "scenegraph/node.h"
#include "scenetestutil.h"

using scenetest::nearVector;
using scenetest::SceneGraphTest;

namespace
{
// Moves its node along x at two units per time unit, and counts its runs.
class SlideController : public Controller
{
public:
    void update(Node* node, float time) override
    {
        ++m_runs;
        // Writes the local translation; the node's world position then reads 2 * time after the
        // same update.
        node->getTransform().m_translation.x = 2.f * time;
    }
    int m_runs = 0;
};

// Switches its node off once time reaches a threshold.
class BlinkController : public Controller
{
public:
    // At time 1.5 this disables the node; at 0 and 0.5 it stays enabled.
    void update(Node* node, float time) override { node->setEnabled(time < 1.f); }
};

class NodeTest : public SceneGraphTest
{
};
}

TEST_F(NodeTest, NewNodeHasDefaults)
{
    Reference<Node> node = new Node(NT_BONE);
    EXPECT_EQ(NT_BONE, node->getType());
    EXPECT_TRUE(node->isEnabled());
    EXPECT_EQ(0u, node->getPassMask());
    EXPECT_TRUE(!node->getParent() && !node->getSibling() && !node->getChild());
    EXPECT_EQ(0u, node->getTransform().m_flags);
    EXPECT_TRUE(nearVector(Vector3<float>(1, 1, 1), node->getTransform().m_scale, 0.f));
    EXPECT_EQ(NT_GROUP, Reference<Node>(new Group())->getType());
}

TEST_F(NodeTest, ControllersAnimateANodeOverTime)
{
    Reference<Node> node = new Group();
    Reference<SlideController> slide = new SlideController();
    // TF_TRANSLATION makes m_translation count in the world matrix; without it the slide would not
    // show in m_worldPosition.
    node->getTransform().m_flags = TF_TRANSLATION | TF_ANIMATED;
    EXPECT_TRUE(node->addController(slide.get()));
    EXPECT_TRUE(node->addController(new BlinkController()));

    const float times[] = {0.f, 0.5f, 1.5f};
    for (float time : times)
    {
        node->update(time);
        // At time 0.5 the slide controller sets x = 1, so the world position is (1, 0, 0).
        EXPECT_TRUE(nearVector(Vector3<float>(2.f * time, 0, 0), node->getTransform().m_worldPosition));
        EXPECT_EQ(time < 1.f, node->isEnabled());
    }
    EXPECT_EQ(3, slide->m_runs);
}

TEST_F(NodeTest, SameControllerIsAddedOnceAndRunsOncePerUpdate)
{
    Reference<Node> node = new Group();
    Reference<SlideController> slide = new SlideController();
    EXPECT_TRUE(node->addController(slide.get()));
    // A second add of the same controller is refused, so it cannot run twice per update.
    EXPECT_FALSE(node->addController(slide.get()));
    EXPECT_EQ(1, node->getControllerCount());
    node->update(0.f);
    EXPECT_EQ(1, slide->m_runs);

    EXPECT_TRUE(node->removeController(slide.get()));
    // Removing a controller that is no longer attached returns false.
    EXPECT_FALSE(node->removeController(slide.get()));
    node->update(0.f);
    EXPECT_EQ(1, slide->m_runs);
}

TEST_F(NodeTest, OneControllerCanDriveSeveralNodes)
{
    Reference<SlideController> slide = new SlideController();
    Reference<Node> a = new Group();
    Reference<Node> b = new Group();
    // The controller keeps no per-node state, so each node gets x = 2 * its own time: 2 for a and
    // 4 for b.
    a->addController(slide.get());
    b->addController(slide.get());
    a->getTransform().m_flags = b->getTransform().m_flags = TF_TRANSLATION;
    a->update(1.f);
    b->update(2.f);
    EXPECT_EQ(2.f, a->getTransform().m_worldPosition.x);
    EXPECT_EQ(4.f, b->getTransform().m_worldPosition.x);
}

TEST_F(NodeTest, PassMaskMatchesWhenOneBitIsShared)
{
    Reference<Node> node = new Group();
    // 10 is binary 1010. Mask 2 shares bit 1, and all-ones shares both bits. 5 (0101) and 0 share
    // none, so they fail.
    node->setPassMask(10);
    EXPECT_TRUE(node->matchesPassMask(2));
    EXPECT_TRUE(node->matchesPassMask(0xffffffffu));
    EXPECT_FALSE(node->matchesPassMask(5));
    EXPECT_FALSE(node->matchesPassMask(0));
}

TEST_F(NodeTest, DestroyingANodeReleasesItsChildAndSiblingChain)
{
    {
        Reference<Node> head = new Group();
        Reference<Node> child = new Group();
        Reference<Node> sibling = new Group();
        Reference<Node> next = new Group();
        head->setChild(child);
        head->setSibling(sibling);
        sibling->setSibling(next);
        child->addController(new SlideController());
        // Five live objects: the four groups plus the controller held by child.
        EXPECT_EQ(5, liveObjectsMade());
    }
    // Only forward links existed, so dropping the head frees the whole chain.
    EXPECT_EQ(0, liveObjectsMade());
}
