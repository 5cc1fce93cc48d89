/*
 * Tests LightwaveSceneLoader::loadMeshChain, which builds nodes from a half-open range of the
 * loader's scene items over one mesh. Object layers become drawables showing bin layer-1, and
 * other items become groups. Each test writes or hand-writes a scene file into a temp directory
 * and opens it in a loader constructed with 140.0f. It then checks the tree under a fresh root
 * Group, the calls made to a RecordingOp, and the messages in the log file the fixture opens.
 */
#include "lightwavesceneloader.h"
#include "lightwavescenewriter.h"
#include "testsupport.h"

#include "core/logger.h"
#include "rend/device.h"
#include "rend/mesh.h"
#include "rend/program.h"
#include "scenegraph/group.h"
#include "scenegraph/model.h"
#include "scenegraph/scene.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{
typedef LightwaveSceneLoader::Node Record;

// Three bins; bin i starts at index 100 (i + 1).
Reference<Mesh> makeMesh()
{
    Reference<Mesh> mesh = new Mesh();
    IndexBin* bins = new IndexBin[3];
    for (int i = 0; i < 3; ++i)
        bins[i] = IndexBin{100 * (i + 1), 100 * (i + 1) + 5, 6, i * 10, i * 10 + 3, 4};
    mesh->setIndexBins(bins, 3);
    return mesh;
}

// For each node handed to the loader's op, records the item's name, whether the node is still
// detached from parent, sibling and child, and its controller count. This shows the op runs before
// linking but after controllers are attached.
class RecordingOp : public LightwaveSceneLoader::NodeOp
{
public:
    void operator()(Reference<Node>& node, const Record& record) override
    {
        names.push_back(record.name);
        unlinked.push_back(node->getParent() == nullptr && node->getSibling() == nullptr &&
                           node->getChild() == nullptr);
        controllers.push_back(node->getControllerCount());
    }
    std::vector<std::string> names;
    std::vector<bool> unlinked;
    std::vector<int> controllers;
};

// Builds an object-layer item at static position (0,0,1) with zero rotation; parent -1 means no
// parent item. Nesting two of these gives the turret its world z of 2.
LightwaveItem layerItem(const char* path, int layer, int parent = -1)
{
    LightwaveItem item;
    item.kind = LIK_OBJECT_LAYER;
    item.name = path;
    item.layer = layer;
    item.parent = parent;
    item.setStaticTransform(Vector3<float>(0.0f, 0.0f, 1.0f), Vector3<float>(0.0f, 0.0f, 0.0f));
    return item;
}

class LightwaveSceneMeshesTest : public ::testing::Test
{
protected:
    // The logger writes into the temp dir, so tests can search refusal messages through log().
    void SetUp() override
    {
        m_dir = testsupport::makeTempDir("lwsmeshes");
        Logger::getInstance()->open(m_dir + "/log.txt");
        m_root = new Group();
        m_mesh = makeMesh();
    }

    // Frees whatever tree successful loadMeshChain calls built under m_root.
    void TearDown() override { releaseNodeTree(m_root); }

    void load(const LightwaveScene& scene, LightwaveSceneLoader& loader)
    {
        std::string path = m_dir + "/scene.lwz";
        ASSERT_TRUE(writeLightwaveScene(scene, path));
        ASSERT_TRUE(loader.open(path));
    }

    std::string log() const { return testsupport::readFile(m_dir + "/log.txt"); }

    std::string m_dir;
    Reference<Node> m_root;
    Reference<Mesh> m_mesh;
};
}

TEST_F(LightwaveSceneMeshesTest, ObjectLayersDrawTheirBinAndOtherItemsBecomeGroups)
{
    LightwaveScene scene;
    scene.add(layerItem("Objects/other.lwo", 1)); // outside the chain below
    int hull = scene.add(layerItem("Objects/ship.lwo", 2));
    LightwaveItem pivot;
    pivot.kind = LIK_NULL_OBJECT;
    pivot.name = "TurretPivot";
    pivot.parent = hull;
    pivot.setStaticTransform(Vector3<float>(0.0f, 1.0f, 0.0f), Vector3<float>(0.0f, 0.0f, 0.0f));
    int pivotIndex = scene.add(pivot);
    LightwaveItem turret = layerItem("Objects/ship.lwo", 3, pivotIndex);
    turret.dissolve = LightwaveEnvelope().key(0.0f, 0.0f).key(lightwaveSecondsFromBeats(4.0f), 1.0f);
    scene.add(turret);

    LightwaveSceneLoader loader(140.0f);
    load(scene, loader);
    RecordingOp op;
    // Range [1,4) skips item 0 (other.lwo); the pass mask 0x3 is later read back from the hull
    // node.
    ASSERT_TRUE(loader.loadMeshChain(m_root, m_mesh, 1, 4, true, 0x3u, &op));

    // Names come back without the Objects/ directory.
    const std::vector<std::string> names = {"ship.lwo", "TurretPivot", "ship.lwo"};
    EXPECT_EQ(names, op.names);
    EXPECT_EQ(std::vector<bool>({true, true, true}), op.unlinked);
    EXPECT_EQ(std::vector<int>({0, 0, 1}), op.controllers); // the dissolve controller

    // Only ship.lwo hangs from the root, with no sibling, so index 0 was left out. Its layer 2
    // selects bin 1, which starts at index 200.
    Reference<Node> hullNode = m_root->getChild();
    ASSERT_NE(nullptr, hullNode.get());
    EXPECT_EQ(nullptr, hullNode->getSibling().get());
    EXPECT_EQ(NT_DRAWABLE, hullNode->getType());
    EXPECT_EQ(200, static_cast<SubModel*>(hullNode.get())->getIndexBin().firstIndex);
    EXPECT_EQ(0x3u, hullNode->getPassMask());
    Reference<Node> pivotNode = hullNode->getChild();
    ASSERT_NE(nullptr, pivotNode.get());
    EXPECT_EQ(NT_GROUP, pivotNode->getType());
    Reference<Node> turretNode = pivotNode->getChild();
    ASSERT_NE(nullptr, turretNode.get());
    const IndexBin& bin = static_cast<SubModel*>(turretNode.get())->getIndexBin();
    EXPECT_EQ(300, bin.firstIndex);
    EXPECT_EQ(6, bin.indexCount);
    EXPECT_EQ(23, bin.maxVertex);

    // The turret dissolves away once the value passes 0.5 at beat 2.
    updateNodeTree(m_root.get(), 1.9f);
    EXPECT_TRUE(turretNode->isEnabled());
    updateNodeTree(m_root.get(), 2.1f);
    EXPECT_FALSE(turretNode->isEnabled());
    EXPECT_TRUE(hullNode->isEnabled());
    // The hull's z of 1 plus the turret's z of 1 gives 2; the pivot only adds y.
    EXPECT_NEAR(2.0f, transformPoint(turretNode->getTransform().m_worldMatrix, Vector3<float>(0.0f, 0.0f, 0.0f)).z,
                1e-5f);
}

TEST_F(LightwaveSceneMeshesTest, LayersOutsideTheBinsAndBadArgumentsAreRefused)
{
    LightwaveScene scene;
    scene.add(layerItem("Objects/a.lwo", 1));
    scene.add(layerItem("Objects/b.lwo", 4));
    scene.add(layerItem("Objects/c.lwo", 3));
    LightwaveSceneLoader loader(140.0f);
    load(scene, loader);
    // A layer 0 can only come from a hand-written file.
    std::string path = m_dir + "/zero.lws";
    {
        std::string channels = "NumChannels 6\n";
        for (int i = 0; i < 6; ++i)
            channels += "Channel " + std::to_string(i) + "\n{ Envelope\n  1\n  Key 0 0 0 0 0 0 0 0 0 0\n}\n";
        std::ofstream(path.c_str(), std::ios::binary) << "LWSC\n5\nLoadObjectLayer 0 10000009 Objects/zero.lwo\n"
                                                      << channels;
    }
    // Opening a second file adds to the loader's nodes: three from the written scene plus zero.lwo
    // at index 3.
    ASSERT_TRUE(loader.open(path));
    ASSERT_EQ(4u, loader.getNodes().size());

    RecordingOp op;
    // Range [0,2) covers a.lwo (layer 1) and b.lwo (layer 4). Layer 4 fails the 1..bin-count
    // check, so the call fails before any op call or linking. The empty names and childless root
    // below confirm this.
    EXPECT_FALSE(loader.loadMeshChain(m_root, m_mesh, 0, 2, true, 1u, &op));
    EXPECT_NE(std::string::npos, log().find("object layer b.lwo 4 is not one of the mesh's 3 bins"));
    EXPECT_NE(std::string::npos, log().find("lwsn.layer > 0 && lwsn.layer < (mesh->getIndexBinCount() + 1)"));
    EXPECT_FALSE(loader.loadMeshChain(m_root, m_mesh, 3, 4, true, 1u, &op));
    EXPECT_NE(std::string::npos, log().find("object layer zero.lwo 0 is not one of the mesh's 3 bins"));
    EXPECT_TRUE(op.names.empty());
    EXPECT_EQ(nullptr, m_root->getChild().get());

    Reference<Mesh> noMesh;
    EXPECT_FALSE(loader.loadMeshChain(m_root, noMesh, 0, 1, true, 1u, nullptr));
    EXPECT_NE(std::string::npos, log().find("mesh != 0"));
    // An empty range [2,2) is refused, and so is a range that ends past the four nodes.
    EXPECT_FALSE(loader.loadMeshChain(m_root, m_mesh, 2, 2, true, 1u, nullptr));
    EXPECT_FALSE(loader.loadMeshChain(m_root, m_mesh, 0, 5, true, 1u, nullptr));
    EXPECT_EQ(nullptr, m_root->getChild().get());

    // Layers 1 and 3 of a three-bin mesh are fine.
    EXPECT_TRUE(loader.loadMeshChain(m_root, m_mesh, 2, 3, true, 1u, nullptr));
    EXPECT_TRUE(loader.loadMeshChain(m_root, m_mesh, 0, 1, true, 1u, nullptr));

    // A loader that never opened a file has no nodes, so even [0,1) is refused.
    LightwaveSceneLoader empty(140.0f);
    EXPECT_FALSE(empty.loadMeshChain(m_root, m_mesh, 0, 1, true, 1u, nullptr));
}
