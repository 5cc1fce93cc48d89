// The generated data of the fighters' landing, in the build's data
// directory: the shared scene holds the fighter's chain, its tentacle nodes,
// touch-down legs and blaster paths where PrepareToFight looks for them, and
// the sky tentacles, pipe and cameras where TheSkies does; the parameter file
// holds exactly its three records.
#include "lightwavesceneloader.h"
#include "testsupport.h"

#include "core/gzstream.h"
#include "math/envelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>

namespace
{
// DATA is the build's data directory, shared by the scene fixture and the parameter file test.
const std::string DATA = QV_BUILD_DATA_DIR;
typedef LightwaveSceneLoader::Node Item;

// The scene is opened once for the whole suite with a loader constructed with 140. Each SetUp
// asserts that the open succeeded, so a failed open fails every test instead of letting them read
// an empty node list.
class PrepareToFightSceneTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_loader = new LightwaveSceneLoader(140.0f);
        s_opened = s_loader->open(DATA + "/scenes/preparetofight.lwz");
    }
    // Resetting the Reference drops the fixture's hold on the shared loader.
    static void TearDownTestSuite() { s_loader = nullptr; }
    void SetUp() override { ASSERT_TRUE(s_opened); }

    static const std::vector<Item>& items() { return s_loader->getNodes(); }
    // Turns a node pointer into its index by subtracting the address of node 0, with null giving
    // -1. This only holds while the node vector is not reallocated after open.
    static int indexOf(const Item* item) { return item == nullptr ? -1 : int(item - &items()[0]); }

    static Reference<LightwaveSceneLoader> s_loader;
    static bool s_opened;
};
Reference<LightwaveSceneLoader> PrepareToFightSceneTest::s_loader;
bool PrepareToFightSceneTest::s_opened = false;
}

TEST_F(PrepareToFightSceneTest, FighterChainHoldsItsLayersTentacleNodesAndLegs)
{
    // Indices 2 to 22 hold the fighter chain, and the tests treat index 23 as the sky tentacle
    // root.
    ASSERT_GE(items().size(), 24u);
    // layers is indexed by layer number 1 to 12, and slot 0 is unused.
    int springNodes = 0, layers[13] = {0};
    for (int i = 2; i < 23; ++i)
    {
        SCOPED_TRACE(i);
        const Item& item = items()[i];
        for (int c = 0; c < 9; ++c)
            ASSERT_TRUE(item.channels[c] != nullptr);
        // Parents stay inside the chain (or there are none).
        int parent = indexOf(item.parent);
        EXPECT_TRUE(parent == -1 || (parent >= 2 && parent < 23)) << parent;
        if (item.kind == LightwaveSceneLoader::NK_OBJECT_LAYER)
        {
            EXPECT_EQ("fighter.lwo", item.name);
            ASSERT_GE(item.layer, 1);
            ASSERT_LE(item.layer, 12);
            ++layers[item.layer];
        }
        if (item.kind == LightwaveSceneLoader::NK_NULL_OBJECT && item.name == "SpringNode")
            ++springNodes;
    }
    EXPECT_GE(springNodes, 4);
    // Each of the twelve layers must appear exactly once in the chain.
    for (int layer = 1; layer <= 12; ++layer)
        EXPECT_EQ(1, layers[layer]) << layer;
    // The first leg in file order is layer 8, the second layer 10.
    EXPECT_EQ(8, items()[12].layer);
    EXPECT_EQ(10, items()[16].layer);
    // Element 0 of animated must be set on the chain's first item, index 2.
    EXPECT_TRUE(items()[2].animated[0]);
}

TEST_F(PrepareToFightSceneTest, BlasterPathsRunInsideTheBlasterWindowAndAreLongEnoughToSweep)
{
    // Items 14 and 15 are the blaster paths. Their channel 0 keys must lie between beats 228 and
    // 244, allowing 0.001 either side.
    for (int i : {14, 15})
    {
        SCOPED_TRACE(i);
        const Item& item = items()[i];
        ASSERT_TRUE(item.channels[0] != nullptr && item.channels[6] != nullptr);
        ASSERT_GE(item.channels[0]->getNumKeys(), 2);
        float start = item.channels[0]->getStartTime(), stop = item.channels[0]->getEndTime();
        EXPECT_GE(start, 228.0f - 1.0e-3f);
        EXPECT_LE(stop, 244.0f + 1.0e-3f);
        // The shared extrusion sweeps 8 segments a beat and needs two rings.
        EXPECT_GE(8.0f * (stop - start), 2.0f);
        // Channel 6 must be above 0.5 at beat 236, the middle of the window.
        EXPECT_GT(item.channels[6]->evaluate(236.0f), 0.5f);
    }
}

TEST_F(PrepareToFightSceneTest, SkyTentacleRootHeadsChainsOfTwoToNineAnimatedItems)
{
    const Item& root = items()[23];
    int tentacles = 0;
    for (const Item* head = root.firstChild; head != nullptr; head = head->nextSibling)
    {
        ++tentacles;
        int length = 0;
        // The walk follows firstChild only, so each tentacle is one chain and the head itself is
        // not counted in its length.
        for (const Item* node = head->firstChild; node != nullptr; node = node->firstChild)
        {
            ++length;
            for (int c = 0; c < 9; ++c)
                ASSERT_TRUE(node->channels[c] != nullptr);
            EXPECT_TRUE(node->animated[0]);
        }
        EXPECT_GE(length, 2);
        EXPECT_LE(length, 9);
    }
    EXPECT_GE(tentacles, 4);
    EXPECT_LE(tentacles, 6);
}

TEST_F(PrepareToFightSceneTest, PipeGrowsAtLeastABeatInsideTheSkiesAndCamerasServeBothParts)
{
    int pipe = s_loader->findNodeByName("Pipe", 0);
    ASSERT_GE(pipe, 0);
    const Item& item = items()[pipe];
    for (int c = 0; c < 7; ++c)
        ASSERT_TRUE(item.channels[c] != nullptr);
    ASSERT_GE(item.channels[0]->getNumKeys(), 2);
    // The pipe's channel 0 keys must span at least one beat and lie between beats 244 and 270.
    float start = item.channels[0]->getStartTime(), stop = item.channels[0]->getEndTime();
    EXPECT_GE(stop - start, 1.0f);
    EXPECT_GE(start, 244.0f);
    EXPECT_LE(stop, 270.0f);

    int cameras = 0, shadowed = 0;
    for (const Item& candidate : items())
    {
        cameras += candidate.kind == LightwaveSceneLoader::NK_CAMERA ? 1 : 0;
        // A light counts as shadowed only with a positive shadowType and lightType 2 or 5.
        if (candidate.kind == LightwaveSceneLoader::NK_LIGHT && candidate.shadowType > 0 &&
            (candidate.lightType == 2 || candidate.lightType == 5))
            ++shadowed;
    }
    // The scene holds exactly nine cameras, and node 0 is one of them.
    EXPECT_EQ(9, cameras);
    EXPECT_EQ(LightwaveSceneLoader::NK_CAMERA, items()[0].kind);
    EXPECT_GE(shadowed, 1);
    EXPECT_LE(shadowed, 4);
}

TEST(PrepareToFightParameterFileTest, BlitBlockThenExactlyTheCameraAndGammaCurves)
{
    // The decompressed file is a 243-byte block tagged BLIT, with the gamma float at byte 44,
    // followed by two envelope records.
    std::string bytes = testsupport::readGzipFile(DATA + "/preparetofight.dat");
    ASSERT_GE(bytes.size(), 243u);
    EXPECT_EQ(0, bytes.compare(0, 4, "BLIT"));
    float gamma;
    // memcpy reads the float from a position that may be unaligned, in the host's byte order.
    std::memcpy(&gamma, bytes.data() + 44, 4);
    EXPECT_FLOAT_EQ(2.2f, gamma);
    std::istringstream rest(bytes.substr(243), std::ios::binary);
    Reference<Envelope> cameras(new Envelope()), gammaFactor(new Envelope());
    ASSERT_TRUE(cameras->readFromStream(rest));
    ASSERT_TRUE(gammaFactor->readFromStream(rest));
    // peek returning end of file proves no bytes follow the second envelope.
    EXPECT_EQ(rest.peek(), std::char_traits<char>::eof()) << "nothing after the third record";
    // Out of black at 132 (where the intro ended), the part's own six cameras in order.
    EXPECT_NEAR(0.0f, gammaFactor->evaluate(132.0f), 1.0e-4f);
    EXPECT_GT(gammaFactor->evaluate(160.0f), 0.9f);
    float previous = -1.0f;
    // The sampling runs every half beat from 132 to 243.5. The camera value must be a whole number
    // that never drops and never exceeds 5; starting previous at -1 lets the first sample pass.
    for (float beat = 132.0f; beat < 244.0f; beat += 0.5f)
    {
        float value = cameras->evaluate(beat);
        EXPECT_FLOAT_EQ(std::floor(value), value) << beat;
        EXPECT_GE(value, previous);
        EXPECT_LE(value, 5.0f);
        previous = value;
    }
}
