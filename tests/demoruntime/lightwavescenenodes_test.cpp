/*
 * Tests how LightwaveSceneLoader turns LightWave scene records into scene graph nodes under a
 * Group root. Each test first builds a scene, either with writeLightwaveScene or as raw text, and
 * then opens it. loadChain turns a range of records into linked nodes through a NodeCreator.
 * loadCameras appends camera nodes after the root and passes each one to an optional NodeOp before
 * it is linked. The checks cover hierarchy, pass masks, transform flags, controller counts, world
 * positions at given beats, and the log messages and untouched root left by every refused load.
 * The fixture gives each test its own temp directory, a log file and a fresh root, and releases
 * that root in TearDown.
 */
#include "lightwavesceneloader.h"
#include "lightwavescenewriter.h"
#include "testsupport.h"

#include "core/logger.h"
#include "scenegraph/camera.h"
#include "scenegraph/group.h"
#include "scenegraph/nodeutils.h"
#include "scenegraph/scene.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{
// Single-precision pi, used for the quarter-turn key and the expected camera rotation.
const float PI = 3.1415927f;
// Short name for the loader's per-item record, which the creator and op callbacks receive.
typedef LightwaveSceneLoader::Node Record;

// Makes a named Group for every record and keeps the names in call order, so a test can prove that
// a refused chain created nothing.
class GroupCreator : public LightwaveSceneLoader::NodeCreator
{
public:
    Reference<Node> create(const Record& record) override
    {
        names.push_back(record.name);
        Reference<Node> node = new Group();
        node->setName(record.name);
        return node;
    }
    std::vector<std::string> names;
};

// Always returns an empty reference, which makes the loader report "no node was made" for the
// first record.
class NullCreator : public LightwaveSceneLoader::NodeCreator
{
public:
    Reference<Node> create(const Record&) override { return Reference<Node>(); }
};

// Records what it sees, and whether the node was still unlinked at the time.
class RecordingOp : public LightwaveSceneLoader::NodeOp
{
public:
    void operator()(Reference<Node>& node, const Record& record) override
    {
        names.push_back(record.name);
        // True only if the node has neither parent nor sibling when the op runs, which shows the
        // op is called before linking.
        unlinked.push_back(node->getParent() == nullptr && node->getSibling() == nullptr);
        // Flags and controller count are copied at callback time, so they show what the loader had
        // already set up before handing the node over.
        flags.push_back(node->getTransform().m_flags);
        controllers.push_back(node->getControllerCount());
    }
    std::vector<std::string> names;
    std::vector<bool> unlinked;
    std::vector<uint32_t> flags;
    std::vector<int> controllers;
};

class LightwaveSceneNodesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A separate directory per fixture keeps the scene files and log of one test apart from
        // the others.
        m_dir = testsupport::makeTempDir("lwsnodes");
        // The logger writes to this file so log() can search it for the loader's failure messages.
        Logger::getInstance()->open(m_dir + "/log.txt");
        m_root = new Group();
    }

    void TearDown() override { releaseNodeTree(m_root); }

    // Writes the scene and opens it.
    void load(const LightwaveScene& scene, LightwaveSceneLoader& loader)
    {
        // ASSERT_TRUE inside a void helper only returns from the helper, so a failed write or open
        // still lets the test body carry on.
        std::string path = m_dir + "/scene.lwz";
        ASSERT_TRUE(writeLightwaveScene(scene, path));
        ASSERT_TRUE(loader.open(path));
    }

    void loadText(const std::string& body, LightwaveSceneLoader& loader)
    {
        std::string path = m_dir + "/scene.lws";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the loader opens it. The body follows the "LWSC" header line and the 5
        // line.
        std::ofstream(path.c_str(), std::ios::binary) << "LWSC\n5\n" << body;
        ASSERT_TRUE(loader.open(path));
    }

    std::string log() const { return testsupport::readFile(m_dir + "/log.txt"); }

    // Counts only direct children of the root, by walking the sibling chain from the first child.
    int childCount() const
    {
        int count = 0;
        for (Node* n = m_root->getChild().get(); n != nullptr; n = n->getSibling().get())
            ++count;
        return count;
    }

    std::string m_dir;
    Reference<Node> m_root;
};

// A null object with a static position and zero rotation. The default parent of -1 is what
// top-level items use; children pass the index returned by scene.add.
LightwaveItem nullItem(const char* name, const Vector3<float>& position, int parent = -1)
{
    LightwaveItem item;
    item.kind = LIK_NULL_OBJECT;
    item.name = name;
    item.parent = parent;
    item.setStaticTransform(position, Vector3<float>(0.0f, 0.0f, 0.0f));
    return item;
}

// Only meaningful after updateNodeTree or update has refreshed the world matrix.
Vector3<float> worldOf(Node* node, const Vector3<float>& point)
{
    return transformPoint(node->getTransform().m_worldMatrix, point);
}

void expectPoint(const Vector3<float>& expected, const Vector3<float>& actual, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-4f) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-4f) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-4f) << what;
}

// Channels 0 to 5 only, each holding a one-key envelope at zero. Going by the loader's messages (1
// is position y, 5 is bank), these cover position and rotation, so a record built from this alone
// has no scale channels 6 to 8.
std::string sixChannels()
{
    std::string text = "NumChannels 6\n";
    for (int i = 0; i < 6; ++i)
        text += "Channel " + std::to_string(i) + "\n{ Envelope\n  1\n  Key 0 0 0 0 0 0 0 0 0 0\n  Behaviors 1 1\n}\n";
    return text;
}
}

TEST_F(LightwaveSceneNodesTest, TwoLevelHierarchyWithPivotsAndAnimatedHeadingGivesWorldMatrices)
{
    LightwaveScene scene;
    LightwaveItem arm = nullItem("Arm", Vector3<float>(1.0f, 0.0f, 0.0f));
    arm.pivot = Vector3<float>(0.0f, 1.0f, 0.0f);
    // Heading from 0 to a quarter turn over two beats.
    arm.channels[3] = LightwaveEnvelope().key(0.0f, 0.0f).key(lightwaveSecondsFromBeats(2.0f), PI / 2);
    int armIndex = scene.add(arm);
    LightwaveItem hand = nullItem("Hand", Vector3<float>(0.0f, 0.0f, 2.0f), armIndex);
    hand.pivot = Vector3<float>(0.0f, 0.0f, 1.0f);
    scene.add(hand);

    LightwaveSceneLoader loader(140.0f);
    load(scene, loader);
    GroupCreator creator;
    // Records 0 up to but not including 2, animated, with pass mask 0x5.
    ASSERT_TRUE(loader.loadChain(m_root, 0, 2, true, 0x5u, &creator));

    Reference<Node> armNode = m_root->getChild();
    ASSERT_NE(nullptr, armNode.get());
    Reference<Node> handNode = armNode->getChild();
    ASSERT_NE(nullptr, handNode.get());
    EXPECT_EQ("Arm", armNode->getName());
    EXPECT_EQ("Hand", handNode->getName());
    // The pass mask reaches the child as well, not only the top node of the chain.
    EXPECT_EQ(0x5u, handNode->getPassMask());
    // The keyed heading adds TF_ANIMATED and TF_ROTATION. The nonzero static position and pivot
    // add TF_TRANSLATION and TF_PIVOT.
    EXPECT_EQ(static_cast<uint32_t>(TF_ANIMATED | TF_ROTATION | TF_TRANSLATION | TF_PIVOT),
              armNode->getTransform().m_flags);
    EXPECT_EQ(1, armNode->getControllerCount());
    // The hand has no keys, so it gets flags for its static position and pivot but no controller.
    EXPECT_EQ(static_cast<uint32_t>(TF_TRANSLATION | TF_PIVOT), handNode->getTransform().m_flags);
    EXPECT_EQ(0, handNode->getControllerCount());

    // Beat 0: no turn. The hand's origin: minus its pivot, plus its position,
    // minus the arm's pivot, plus the arm's position.
    updateNodeTree(m_root.get(), 0.0f);
    expectPoint(Vector3<float>(1.0f, -1.0f, 1.0f), worldOf(handNode.get(), Vector3<float>(0.0f, 0.0f, 0.0f)),
                "beat 0");

    // Beat 2: the arm has turned a quarter; a LightWave heading of +90 degrees
    // turns +z toward +x. Arm space (0, -1, 1) becomes (1, -1, 0).
    updateNodeTree(m_root.get(), 2.0f);
    // (1, -1, 0) in arm space plus the arm position (1, 0, 0) gives (2, -1, 0).
    expectPoint(Vector3<float>(2.0f, -1.0f, 0.0f), worldOf(handNode.get(), Vector3<float>(0.0f, 0.0f, 0.0f)),
                "beat 2 origin");
    // The hand's +x axis points along world -z.
    expectPoint(Vector3<float>(2.0f, -1.0f, -1.0f), worldOf(handNode.get(), Vector3<float>(1.0f, 0.0f, 0.0f)),
                "beat 2 x axis");
    // Only the arm's pivot and position apply: (0, -1, 0) is unchanged by a turn about y, and
    // adding (1, 0, 0) gives (1, -1, 0).
    expectPoint(Vector3<float>(1.0f, -1.0f, 0.0f), worldOf(armNode.get(), Vector3<float>(0.0f, 0.0f, 0.0f)),
                "arm origin");
}

TEST_F(LightwaveSceneNodesTest, StaticChannelsSetTheTransformWithoutControllers)
{
    LightwaveScene scene;
    LightwaveItem item = nullItem("Static", Vector3<float>(0.0f, 0.0f, 0.0f));
    item.setStaticTransform(Vector3<float>(0.0f, 0.0f, 0.0f), Vector3<float>(0.25f, 0.5f, -0.75f),
                            Vector3<float>(1.0f, 2.0f, 1.0f));
    scene.add(item);
    LightwaveItem plain = nullItem("Plain", Vector3<float>(0.0f, 0.0f, 0.0f));
    plain.setStaticTransform(Vector3<float>(0.0f, 0.0f, 0.0f), Vector3<float>(0.0f, 0.0f, 0.0f),
                             Vector3<float>(1.0f, 1.0f, 1.000001f));
    plain.pivot = Vector3<float>(0.000001f, 0.0f, 0.0f);
    scene.add(plain);

    LightwaveSceneLoader loader(140.0f);
    load(scene, loader);
    GroupCreator creator;
    // Animation is requested, but nothing is keyed, so neither record should get a controller.
    ASSERT_TRUE(loader.loadChain(m_root, 0, 2, true, 1u, &creator));
    Reference<Node> first = m_root->getChild();
    Transform& transform = first->getTransform();
    // The position is zero, so there is no TF_TRANSLATION. The static rotation is stored negated:
    // heading 0.25 becomes x -0.25, pitch 0.5 becomes y -0.5 and bank -0.75 becomes z 0.75.
    EXPECT_EQ(static_cast<uint32_t>(TF_ROTATION | TF_SCALE), transform.m_flags);
    EXPECT_FLOAT_EQ(-0.25f, transform.m_rotation.x);
    EXPECT_FLOAT_EQ(-0.5f, transform.m_rotation.y);
    EXPECT_FLOAT_EQ(0.75f, transform.m_rotation.z);
    EXPECT_FLOAT_EQ(2.0f, transform.m_scale.y);
    EXPECT_EQ(0, first->getControllerCount());
    Reference<Node> second = first->getSibling();
    ASSERT_NE(nullptr, second.get());
    EXPECT_EQ(0u, second->getTransform().m_flags); // near zero and near one count as none
}

TEST_F(LightwaveSceneNodesTest, AnimatedGroupsGetTheirControllersAndFlags)
{
    struct Case
    {
        bool position, rotation, scale;
        uint32_t flags;
        int controllers;
    };
    // Position and rotation keys together still give one controller, but scale added to both gives
    // a second, so scale is counted apart from them.
    const Case cases[] = {
        {true, false, false, TF_ANIMATED | TF_TRANSLATION, 1},
        {false, true, false, TF_ANIMATED | TF_ROTATION, 1},
        {true, true, false, TF_ANIMATED | TF_ROTATION | TF_TRANSLATION, 1},
        {false, false, true, TF_ANIMATED | TF_SCALE, 1},
        {true, true, true, TF_ANIMATED | TF_ROTATION | TF_TRANSLATION | TF_SCALE, 2},
    };
    for (const Case& c : cases)
    {
        LightwaveScene scene;
        LightwaveItem item = nullItem("Moving", Vector3<float>(0.0f, 0.0f, 0.0f));
        // Channel 1 is position y, 5 is bank and 8 is scale z. Each is keyed at time 0 and at 1
        // second.
        if (c.position)
            item.channels[1] = LightwaveEnvelope().key(0.0f, 0.0f).key(1.0f, 1.0f);
        if (c.rotation)
            item.channels[5] = LightwaveEnvelope().key(0.0f, 0.0f).key(1.0f, 1.0f);
        if (c.scale)
            item.channels[8] = LightwaveEnvelope().key(0.0f, 1.0f).key(1.0f, 3.0f);
        scene.add(item);
        // At 60 bpm one beat is one second, so update(1.0f) below lands exactly on the second key.
        LightwaveSceneLoader loader(60.0f);
        load(scene, loader);
        Reference<Node> root = new Group();
        GroupCreator creator;
        ASSERT_TRUE(loader.loadChain(root, 0, 1, true, 1u, &creator));
        Reference<Node> node = root->getChild();
        EXPECT_EQ(c.flags, node->getTransform().m_flags);
        EXPECT_EQ(c.controllers, node->getControllerCount());

        // At one beat (one second at 60 bpm) the keyed channels have their second key.
        node->update(1.0f);
        const Transform& t = node->getTransform();
        EXPECT_FLOAT_EQ(c.position ? 1.0f : 0.0f, t.m_translation.y);
        // Rotation is stored negated, so a bank key of 1 reads back as -1.
        EXPECT_FLOAT_EQ(c.rotation ? -1.0f : 0.0f, t.m_rotation.z);
        EXPECT_FLOAT_EQ(c.scale ? 3.0f : 1.0f, t.m_scale.z);

        // Without animation: the values at time 0 and no controllers.
        Reference<Node> still = new Group();
        // The same records loaded with animation off keep the time-0 values and get no controller
        // and no TF_ANIMATED.
        ASSERT_TRUE(loader.loadChain(still, 0, 1, false, 1u, &creator));
        EXPECT_EQ(0, still->getChild()->getControllerCount());
        EXPECT_EQ(0u, still->getChild()->getTransform().m_flags & TF_ANIMATED);
        // These roots were built here rather than in the fixture, so the test releases them
        // itself.
        releaseNodeTree(root);
        releaseNodeTree(still);
    }
}

TEST_F(LightwaveSceneNodesTest, CamerasGetTheCameraControllerAndFollowRoot)
{
    LightwaveScene scene;
    scene.add(nullItem("Target", Vector3<float>(0.0f, 0.0f, 0.0f)));
    LightwaveItem camera;
    camera.kind = LIK_CAMERA;
    // Its copy below sets parent to -1, and both copies are loaded, so the parent index makes no
    // difference to cameras.
    camera.parent = 0; // ignored for cameras
    camera.setStaticTransform(Vector3<float>(0.0f, 2.0f, -10.0f), Vector3<float>(0.0f, 0.0f, 0.0f));
    // Only position and rotation channels, six in total. Channel 4 keys pitch to 0.5 at two beats.
    camera.channels.resize(6);
    camera.channels[4] = LightwaveEnvelope().key(0.0f, 0.0f).key(lightwaveSecondsFromBeats(2.0f), 0.5f);
    scene.add(camera);
    LightwaveItem second = camera;
    second.parent = -1;
    scene.add(second);

    LightwaveSceneLoader loader(140.0f);
    load(scene, loader);
    Reference<Node> sibling = new Group();
    // A sibling after the root makes the test prove that cameras go after the last sibling, not
    // straight after the root.
    NodeConnector::insertSibling(m_root, sibling, true);
    std::vector<Reference<Node>> cameras;
    RecordingOp op;
    ASSERT_TRUE(loader.loadCameras(m_root, cameras, 45.0f, 0.25f, 512.0f, &op));
    ASSERT_EQ(2u, cameras.size());
    EXPECT_EQ(NT_CAMERA, cameras[0]->getType());
    Camera* first = static_cast<Camera*>(cameras[0].get());
    EXPECT_FLOAT_EQ(45.0f, first->getFieldOfView());
    EXPECT_FLOAT_EQ(0.25f, first->getNear());
    EXPECT_FLOAT_EQ(512.0f, first->getFar());
    EXPECT_EQ(0x43u, first->getTransform().m_flags);
    EXPECT_EQ(1, first->getControllerCount());
    // Appended after root's last sibling, in order.
    EXPECT_EQ(cameras[0], sibling->getSibling());
    EXPECT_EQ(cameras[1], cameras[0]->getSibling());
    // Cameras are never made children of the root.
    EXPECT_EQ(nullptr, m_root->getChild().get());
    // The callback saw each camera with its record before it was linked.
    ASSERT_EQ(2u, op.names.size());
    EXPECT_EQ("Camera", op.names[0]);
    EXPECT_TRUE(op.unlinked[0]);
    EXPECT_TRUE(op.unlinked[1]);
    // The controller is already attached when the op sees the camera.
    EXPECT_EQ(1, op.controllers[0]);

    // At beat 2 the pitch key has reached 0.5. Unlike null objects, it appears unnegated in
    // rotation.y, while rotation.x reads pi at zero heading.
    first->update(2.0f);
    const Transform& t = first->getTransform();
    EXPECT_FLOAT_EQ(PI, t.m_rotation.x);
    EXPECT_NEAR(0.5f, t.m_rotation.y, 1e-5f);
    EXPECT_FLOAT_EQ(-10.0f, t.m_translation.z);
    // With no turn the camera looks toward world +z: a point ahead of it lies
    // on the view's -z axis.
    first->update(0.0f);
    // The camera stands at (0, 2, -10), so (0, 2, 0) lies 10 units straight ahead and maps to (0,
    // 0, -10) in view space.
    Vector3<float> ahead = transformPoint(first->getViewMatrix(), Vector3<float>(0.0f, 2.0f, 0.0f));
    expectPoint(Vector3<float>(0.0f, 0.0f, -10.0f), ahead, "view");

    sibling = nullptr;
}

TEST_F(LightwaveSceneNodesTest, RecordsWithoutTheirChannelsFailTheLoadWithAMessage)
{
    LightwaveSceneLoader loader(140.0f);
    loadText("AddNullObject 10000000 Whole\n" + sixChannels() +
                 "AddNullObject 10000001 NoBank\nNumChannels 5\n"
                 "Channel 0\n{ Envelope\n  1\n  Key 0 0 0 0 0 0 0 0 0 0\n}\n"
                 "Channel 1\n{ Envelope\n  1\n  Key 0 0 0 0 0 0 0 0 0 0\n}\n"
                 "Channel 2\n{ Envelope\n  1\n  Key 0 0 0 0 0 0 0 0 0 0\n}\n"
                 "Channel 3\n{ Envelope\n  1\n  Key 0 0 0 0 0 0 0 0 0 0\n}\n"
                 "Channel 4\n{ Envelope\n  1\n  Key 0 0 0 0 0 0 0 0 0 0\n}\n"
                 "AddNullObject 10000002 ScaledY\n" +
                 sixChannels() +
                 "Channel 7\n{ Envelope\n  2\n  Key 1 0 3 0 0 0 0 0 0 0\n  Key 2 1 3 0 0 0 0 0 0 0\n}\n"
                 "AddCamera 30000000\nNumChannels 3\n"
                 "Channel 0\n{ Envelope\n  1\n  Key 0 0 0 0 0 0 0 0 0 0\n}\n",
             loader);
    // Three null objects plus the camera: cameras are counted among the records.
    ASSERT_EQ(4u, loader.getNodes().size());
    GroupCreator creator;

    // Only Whole is in the range, and it has all six channels.
    EXPECT_TRUE(loader.loadChain(m_root, 0, 1, true, 1u, &creator));
    EXPECT_EQ(1, childCount());

    // NoBank stops the whole chain, and Whole, though also in range, is not linked again: the
    // count stays 1 until ScaledY loads.
    EXPECT_FALSE(loader.loadChain(m_root, 0, 2, true, 1u, &creator));
    EXPECT_NE(std::string::npos, log().find("item NoBank has no bank channel (5)"));
    // A scale-animated record needs all three scale channels, but only when animated.
    EXPECT_FALSE(loader.loadChain(m_root, 2, 3, true, 1u, &creator));
    EXPECT_NE(std::string::npos, log().find("item ScaledY has no scale x channel (6)"));
    // Without animation only the static values are used, so the missing scale x channel no longer
    // matters.
    EXPECT_TRUE(loader.loadChain(m_root, 2, 3, false, 1u, &creator));
    // The two refused loads added nothing, so only ScaledY was added on top of Whole.
    EXPECT_EQ(2, childCount());

    std::vector<Reference<Node>> cameras;
    // The camera lists three channels but defines only channel 0, so it is refused, and neither
    // the list nor the root's siblings change.
    EXPECT_FALSE(loader.loadCameras(m_root, cameras, 45.0f, 0.25f, 512.0f, nullptr));
    EXPECT_TRUE(cameras.empty());
    EXPECT_NE(std::string::npos, log().find("item Camera has no position y channel (1)"));
    EXPECT_EQ(nullptr, m_root->getSibling().get());
}

TEST_F(LightwaveSceneNodesTest, ChainsRefuseParentsOutsideTheRangeAndBadRanges)
{
    LightwaveSceneLoader loader(140.0f);
    loadText("AddNullObject 10000000 A\n" + sixChannels() + "AddNullObject 10000001 B\n" + sixChannels() +
                 "ParentItem 10000000\n"
                 "AddNullObject 10000002 C\n" +
                 sixChannels() +
                 "ParentItem 10000003\n"
                 "AddNullObject 10000003 D\n" +
                 sixChannels() +
                 "ParentItem 10000002\n"
                 "AddNullObject 10000004 E\n" +
                 sixChannels() +
                 "ParentItem 1000BEEF\n"
                 "AddNullObject 10000005 F\n" +
                 sixChannels() + "ParentItem 10000005\n",
             loader);
    // A has no parent. B points at A. C and D point at each other. E names an id with no item. F
    // names itself.
    ASSERT_EQ(6u, loader.getNodes().size());
    GroupCreator creator;

    struct Case
    {
        unsigned first, last;
        const char* message;
    };
    // Parents must lie inside the requested range (the message shows it inclusively, as 1 to 1 for
    // the range 1 to 2). Empty, backward and out-of-bounds ranges are refused with the failed
    // condition's text.
    const Case cases[] = {
        {1, 2, "the parent of item B (record 0) lies outside records 1 to 1"},
        {2, 4, "item C is its own ancestor"},
        {4, 5, "item E names a parent id that is no item"},
        {5, 6, "item F is its own ancestor"},
        {1, 1, "last > first"},
        {2, 1, "last > first"},
        {6, 7, "first < m_nodes.size()"},
        {0, 7, "last <= m_nodes.size()"},
    };
    for (const Case& c : cases)
    {
        // Every refused chain leaves the root with no children.
        EXPECT_FALSE(loader.loadChain(m_root, c.first, c.last, true, 1u, &creator)) << c.message;
        EXPECT_NE(std::string::npos, log().find(c.message)) << c.message;
        EXPECT_EQ(nullptr, m_root->getChild().get()) << c.message;
    }
    EXPECT_TRUE(creator.names.empty()); // nothing was made for a refused chain

    NullCreator nullCreator;
    EXPECT_FALSE(loader.loadChain(m_root, 0, 2, true, 1u, &nullCreator));
    EXPECT_NE(std::string::npos, log().find("no node was made for item A"));
    // A null creator or a null root is refused before anything is built, and the condition appears
    // in the log.
    EXPECT_FALSE(loader.loadChain(m_root, 0, 2, true, 1u, nullptr));
    EXPECT_NE(std::string::npos, log().find("creator != 0"));
    Reference<Node> noRoot;
    EXPECT_FALSE(loader.loadChain(noRoot, 0, 2, true, 1u, &creator));
    EXPECT_NE(std::string::npos, log().find("root != 0"));
    EXPECT_EQ(nullptr, m_root->getChild().get());

    // The good part of the file links A above B.
    ASSERT_TRUE(loader.loadChain(m_root, 0, 2, true, 1u, &creator));
    ASSERT_NE(nullptr, m_root->getChild().get());
    EXPECT_EQ("A", m_root->getChild()->getName());
    EXPECT_EQ("B", m_root->getChild()->getChild()->getName());
    EXPECT_EQ(m_root->getChild(), m_root->getChild()->getChild()->getParent());
}

TEST_F(LightwaveSceneNodesTest, EveryLoadFailsWithoutRecords)
{
    LightwaveSceneLoader loader(140.0f);
    loadText("FirstFrame 0\n", loader);
    // A file with no Add lines yields no records.
    EXPECT_TRUE(loader.getNodes().empty());
    GroupCreator creator;
    std::vector<Reference<Node>> cameras;
    EXPECT_FALSE(loader.loadCameras(m_root, cameras, 45.0f, 0.25f, 512.0f, nullptr));
    EXPECT_FALSE(loader.loadChain(m_root, 0, 1, true, 1u, &creator));
    // Even the range 0 to 1 is out of bounds when there are no records.
    EXPECT_EQ(nullptr, m_root->getChild().get());
}
