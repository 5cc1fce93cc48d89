/*
 * Tests Scene update order, propagation of world transforms, transform caching with its log lines,
 * and release of trees whose parent and child links reference each other. TraceController records
 * the visit order as a string of node names. UpdateThread runs one Scene::update on a Thread, and
 * its results are read only after join. The CountedGroup cases check that NodeTreeGuard frees a
 * half-built tree unless keep is called.
 */
#include "core/thread.h"
#include "scenegraph/group.h"
#include "scenegraph/nodeutils.h"
#include "scenegraph/scene.h"
#include "scenetestutil.h"

#include <string>

using scenetest::nearVector;
using scenetest::SceneGraphTest;

namespace
{
// Appends its node's name to a shared trace on every update.
class TraceController : public Controller
{
public:
    explicit TraceController(std::string* trace) : m_trace(trace) {}
    // m_trace is not owned; the string must outlive every node that carries this controller.
    void update(Node* node, float) override { *m_trace += node->getName(); }
    std::string* m_trace;
};

class SceneTest : public SceneGraphTest
{
protected:
    Reference<Node> makeNode(const std::string& name, std::string* trace = nullptr)
    {
        Reference<Node> n = new Group();
        n->setName(name);
        // Nodes made without a trace get no controller.
        if (trace)
            n->addController(new TraceController(trace));
        return n;
    }
};

class UpdateThread : public Thread
{
public:
    UpdateThread(Scene* scene, float time) : m_scene(scene), m_time(time) {}
    // Scene::update runs with no locking; the test reads the results only after join returns.
    void run() override { m_scene->update(m_time); }
    Scene* m_scene;
    float m_time;
};
}

TEST_F(SceneTest, UpdateVisitsParentsBeforeChildrenAndChildrenBeforeSiblings)
{
    std::string trace;
    Reference<Scene> scene = new Scene();
    // R1 { A { A1 }, B (disabled) }, R2
    Reference<Node> r1 = makeNode("1", &trace), r2 = makeNode("2", &trace);
    Reference<Node> a = makeNode("a", &trace), a1 = makeNode("x", &trace), b = makeNode("b", &trace);
    NodeConnector::insertChildSibling(r1, a, true);
    NodeConnector::insertChildSibling(r1, b, true);
    NodeConnector::insertChild(a, a1);
    // R2 is a sibling of the root, so the scene update also walks the root's sibling chain.
    NodeConnector::insertSibling(r1, r2, true);
    b->setEnabled(false);
    scene->setRoot(r1);

    scene->update(2.5f);
    // Order "1axb2": node 1 before its children, a's child x before a's sibling b, and the second
    // root last. b appears even though it is disabled, so disabling does not skip its own
    // controller.
    EXPECT_EQ("1axb2", trace);
    EXPECT_EQ(2.5f, scene->getTime());
}

TEST_F(SceneTest, ChildSeesItsParentsWorldMatrixOfTheSameFrame)
{
    Reference<Scene> scene = new Scene();
    Reference<Node> parent = makeNode("p"), child = makeNode("c");
    NodeConnector::insertChild(parent, child);
    parent->getTransform().m_flags = TF_TRANSLATION;
    child->getTransform().m_flags = TF_TRANSLATION;
    child->getTransform().m_translation.set(0, 1, 0);
    scene->setRoot(parent);
    for (int frame = 1; frame <= 3; ++frame)
    {
        // The parent moves each frame, and the child must land at (frame, 1, 0) in the same
        // update. So the parent's world matrix is built before the child's.
        parent->getTransform().m_translation.set(float(frame), 0, 0);
        scene->update(float(frame));
        EXPECT_TRUE(nearVector(Vector3<float>(float(frame), 1, 0), child->getTransform().m_worldPosition));
    }
}

TEST_F(SceneTest, UpdateRunsOnAWorkerThread)
{
    Reference<Scene> scene = new Scene();
    Reference<Node> node = makeNode("n");
    node->getTransform().m_flags = TF_TRANSLATION;
    node->getTransform().m_translation.set(4, 5, 6);
    scene->setRoot(node);
    Reference<UpdateThread> worker = new UpdateThread(scene.get(), 1.f);
    ASSERT_TRUE(worker->start());
    // join orders the worker's writes before the checks below.
    ASSERT_TRUE(worker->join());
    EXPECT_TRUE(nearVector(Vector3<float>(4, 5, 6), node->getTransform().m_worldPosition, 0.f));
    EXPECT_EQ(1.f, scene->getTime());
}

TEST_F(SceneTest, UpdateNodeTreeWalksASubtreeWithItsOwnTime)
{
    std::string trace;
    Reference<Node> top = makeNode("t", &trace), child = makeNode("c", &trace), next = makeNode("n", &trace);
    NodeConnector::insertChild(top, child);
    NodeConnector::insertSibling(top, next, false);
    // Called on a node outside any Scene, updateNodeTree still walks the child and then the
    // sibling: t, c, n.
    updateNodeTree(top.get(), 0.f);
    EXPECT_EQ("tcn", trace);
    // The parent and child links hold each other, so the tree is freed explicitly.
    releaseNodeTree(top);
}

TEST_F(SceneTest, CacheTransformsFreezesWorldMatricesOnlyAboveAndBesideAnimatedNodes)
{
    Reference<Scene> scene = new Scene();
    // R { M (animated) { K }, S }
    Reference<Node> r = makeNode("R"), m = makeNode("M"), k = makeNode("K"), s = makeNode("S");
    NodeConnector::insertChildSibling(r, m, true);
    NodeConnector::insertChildSibling(r, s, true);
    NodeConnector::insertChild(m, k);
    for (Node* n : {r.get(), m.get(), k.get(), s.get()})
    {
        n->getTransform().m_flags = TF_TRANSLATION;
        n->getTransform().m_translation.set(1, 0, 0);
    }
    // M is animated, so its transform changes between frames.
    m->getTransform().m_flags |= TF_ANIMATED;
    scene->setRoot(r);
    // R and S have no animated node at or below them, so both their matrices freeze. M freezes
    // neither. K keeps a cached local matrix, but its world matrix still depends on M. Counts:
    // local 3 (R, S, K), world 2 (R, S).
    scene->cacheTransforms();

    const uint32_t bothCached = TF_LOCAL_CACHED | TF_WORLD_CACHED;
    EXPECT_EQ(bothCached, r->getTransform().m_flags & bothCached);
    EXPECT_EQ(bothCached, s->getTransform().m_flags & bothCached);
    EXPECT_EQ(0u, m->getTransform().m_flags & bothCached);
    EXPECT_EQ(uint32_t(TF_LOCAL_CACHED), k->getTransform().m_flags & bothCached);
    // Frozen world matrices were computed during caching: S sits at R + S.
    EXPECT_TRUE(nearVector(Vector3<float>(2, 0, 0), s->getTransform().m_worldPosition, 0.f));

    EXPECT_EQ(4, scene->getNodeCount());
    EXPECT_EQ(3, scene->getLocalCachedCount());
    EXPECT_EQ(2, scene->getWorldCachedCount());
    std::vector<std::string> lines = logLines();
    ASSERT_EQ(2u, lines.size());
    // The log text is matched exactly, including the trailing space.
    EXPECT_EQ("Scene node count : 4 ", lines[0]);
    EXPECT_EQ("Cached node transforms - local:3 world:2", lines[1]);

    // The animated node still moves and carries its child along; frozen ones do not.
    m->getTransform().m_translation.set(5, 0, 0);
    s->getTransform().m_translation.set(9, 0, 0);
    scene->update(1.f);
    EXPECT_TRUE(nearVector(Vector3<float>(6, 0, 0), m->getTransform().m_worldPosition, 0.f));
    EXPECT_TRUE(nearVector(Vector3<float>(7, 0, 0), k->getTransform().m_worldPosition, 0.f));
    EXPECT_TRUE(nearVector(Vector3<float>(2, 0, 0), s->getTransform().m_worldPosition, 0.f));
}

TEST_F(SceneTest, CacheTransformsLogsTheNodeCountOfAOneRootTwoChildrenTree)
{
    Reference<Scene> scene = new Scene();
    Reference<Node> root = makeNode("r");
    NodeConnector::insertChildSibling(root, makeNode("a"), true);
    NodeConnector::insertChildSibling(root, makeNode("b"), true);
    scene->setRoot(root);
    scene->cacheTransforms();
    ASSERT_FALSE(logLines().empty());
    // The count covers the root and its two children.
    EXPECT_EQ("Scene node count : 3 ", logLines()[0]);
}

TEST_F(SceneTest, ReleasingASceneFreesEveryNodeOfItsTree)
{
    {
        Reference<Scene> scene = new Scene();
        std::string trace;
        Reference<Node> root = makeNode("r", &trace);
        for (int i = 0; i < 3; ++i)
        {
            Reference<Node> child = makeNode("c", &trace);
            NodeConnector::insertChildSibling(root, child, true);
            NodeConnector::insertChild(child, makeNode("g", &trace));
        }
        NodeConnector::insertSibling(root, makeNode("s", &trace), true);
        scene->setRoot(root);
        scene->update(0.f);
        // One scene, eight groups and their eight controllers are alive here, 17 in all.
        EXPECT_GT(liveObjectsMade(), 10);
    }
    // Parent and child links hold each other; only the recursive release frees them.
    EXPECT_EQ(0, liveObjectsMade());
}

TEST_F(SceneTest, NodesHeldElsewhereSurviveTheReleaseWithTheirParentLink)
{
    Reference<Node> kept;
    {
        Reference<Scene> scene = new Scene();
        Reference<Node> root = makeNode("r");
        kept = makeNode("k");
        NodeConnector::insertChild(root, kept);
        NodeConnector::insertChild(kept, makeNode("g"));
        scene->setRoot(root);
    }
    ASSERT_TRUE(kept != nullptr);
    // After the release the kept node still names r as parent, but its link to its child g was
    // cut. Dropping the last outside reference then frees everything.
    EXPECT_EQ("r", kept->getParent()->getName());
    EXPECT_FALSE(kept->getChild().get());
    kept = nullptr;
    EXPECT_EQ(0, liveObjectsMade());
}

namespace
{
// A group that counts the instances alive.
class CountedGroup : public Group
{
public:
    CountedGroup() { ++s_alive; }
    ~CountedGroup() override { --s_alive; }
    static int s_alive;
};
int CountedGroup::s_alive = 0;

// Builds R { A { B }, C } from counted groups, with the parent links that keep
// a tree alive on its own once the last outside reference is gone.
void buildCountedTree(Reference<Node>& root)
{
    root = new CountedGroup();
    Reference<Node> a = new CountedGroup(), b = new CountedGroup(), c = new CountedGroup();
    NodeConnector::insertChildSibling(root, a, true);
    NodeConnector::insertChildSibling(root, c, true);
    NodeConnector::insertChild(a, b);
}
}

TEST_F(SceneTest, NodeTreeGuardFreesATreeGivenUpHalfWayAndLeavesAKeptOneAlone)
{
    {
        Reference<Node> root;
        // The guard is bound to the root variable, not to its value. The tree assigned after the
        // guard is built is still the one it frees.
        NodeTreeGuard guard(root);
        buildCountedTree(root);
        EXPECT_EQ(4, CountedGroup::s_alive);
    }
    EXPECT_EQ(0, CountedGroup::s_alive) << "a tree given up half-way is freed";

    Reference<Scene> scene = new Scene();
    {
        Reference<Node> root;
        NodeTreeGuard guard(root);
        buildCountedTree(root);
        // After keep, the guard leaves the tree alone, and the scene takes it over.
        guard.keep();
        scene->setRoot(root);
    }
    EXPECT_EQ(4, CountedGroup::s_alive) << "a kept tree stays whole";
    ASSERT_TRUE(scene->getRoot() != nullptr);
    EXPECT_TRUE(scene->getRoot()->getChild() != nullptr);
    EXPECT_TRUE(scene->getRoot()->getChild()->getChild() != nullptr);
    // Releasing the scene frees all four counted groups.
    scene = nullptr;
    EXPECT_EQ(0, CountedGroup::s_alive);
}
