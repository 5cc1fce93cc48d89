/*
 * Checks how a loaded LightWave scene becomes scene-graph lights. The fixture makes a temporary
 * directory, sends the log there, and sets up the texture registry and a root Group. Most tests
 * build a LightwaveScene in memory, write it with writeLightwaveScene, open it with
 * LightwaveSceneLoader and call loadLights, which links the new lights after the root where
 * lights() collects them. Other tests write scene text by hand, for unknown types, missing
 * projection images or missing channels, and then search the log for the messages.
 */
#include "lightwavesceneloader.h"
#include "lightwavescenewriter.h"
#include "testsupport.h"

#include "core/logger.h"
#include "rend/texture2d.h"
#include "rend/textureregistry.h"
#include "scenegraph/group.h"
#include "scenegraph/lights.h"
#include "scenegraph/nodeutils.h"
#include "scenegraph/scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace
{
const float PI = 3.1415927f;
typedef LightwaveSceneLoader::Node Record;

// Marks lights with a shadow type as shadow casters, as the production's callback does.
class ShadowMarkingOp : public LightwaveSceneLoader::NodeOp
{
public:
    // Records every name it is called with, in call order, so tests can see which records became
    // lights; the static_cast relies on the node passed in being a light.
    void operator()(Reference<Node>& node, const Record& record) override
    {
        seen.push_back(record.name);
        if (record.shadowType > 0)
            static_cast<Light*>(node.get())->setCastShadows(true);
    }
    std::vector<std::string> seen;
};

// Linear from value0 at time0 to value1 at time1, both in beats.
Reference<Envelope> ramp(float value0, float time0, float value1, float time1)
{
    Reference<Envelope> envelope = new Envelope();
    envelope->addKey(EnvelopeKey::createLinear(value0, time0));
    envelope->addKey(EnvelopeKey::createLinear(value1, time1));
    return envelope;
}

// Shared settings the checks below look for: colour y 0.5, intensity 0.75, range 8, z translation
// 3. The cone and edge angles are in degrees, and the scale of 2 lets the flag check show that
// lights are not scaled.
LightwaveItem lightItem(const char* name, int type)
{
    LightwaveItem item;
    item.kind = LIK_LIGHT;
    item.name = name;
    item.lightType = type;
    item.lightColor = Vector3<float>(0.25f, 0.5f, 1.0f);
    item.lightIntensity = 0.75f;
    item.lightRange = 8.0f;
    item.coneAngle = 30.0f;
    item.edgeAngle = 10.0f;
    item.setStaticTransform(Vector3<float>(1.0f, 2.0f, 3.0f), Vector3<float>(0.0f, 0.0f, 0.0f),
                            Vector3<float>(2.0f, 2.0f, 2.0f));
    return item;
}

class LightwaveSceneLightsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The log is opened before anything loads so log() can read the messages; the registry
        // must be initiated before tests add textures, and TearDown releases the node tree before
        // terminating it.
        m_dir = testsupport::makeTempDir("lwslights");
        Logger::getInstance()->open(m_dir + "/log.txt");
        TextureRegistry::initiate();
        m_root = new Group();
    }

    void TearDown() override
    {
        // Frees the root together with the lights linked after it.
        releaseNodeTree(m_root);
        TextureRegistry::terminate();
    }

    void load(const LightwaveScene& scene, LightwaveSceneLoader& loader)
    {
        std::string path = m_dir + "/scene.lwz";
        // An ASSERT in a helper only returns from load; the test goes on, but it is already marked
        // failed.
        ASSERT_TRUE(writeLightwaveScene(scene, path));
        ASSERT_TRUE(loader.open(path));
    }

    // The lights after root, in order.
    std::vector<Reference<Node>> lights() const
    {
        std::vector<Reference<Node>> result;
        // Follows the sibling chain from the root until it ends, so the order is the order in
        // which loadLights linked the lights.
        for (Node* n = m_root->getSibling().get(); n != nullptr; n = n->getSibling().get())
            result.push_back(n);
        return result;
    }

    std::string log() const { return testsupport::readFile(m_dir + "/log.txt"); }

    std::string m_dir;
    Reference<Node> m_root;
};
}

TEST(LightIntensityController, WritesTheEnvelopeIntoALightAndLeavesOtherNodesAlone)
{
    // The ramp reaches 1 at beat 2, halfway from 0 to 2 over beats 0 to 4.
    Reference<Node> light = new PointLight(Vector3<float>(1.0f, 1.0f, 1.0f), 5.0f, 3.0f);
    LightIntensityController controller(ramp(0.0f, 0.0f, 2.0f, 4.0f));
    controller.update(light.get(), 2.0f);
    EXPECT_FLOAT_EQ(1.0f, static_cast<Light*>(light.get())->getIntensity());

    Reference<Node> group = new Group();
    group->getTransform().m_translation.set(1.0f, 2.0f, 3.0f);
    // The same controller on a Group must change neither its enabled flag nor its translation.
    controller.update(group.get(), 2.0f);
    EXPECT_TRUE(group->isEnabled());
    EXPECT_EQ(1.0f, group->getTransform().m_translation.x);
}

TEST_F(LightwaveSceneLightsTest, EveryLightTypeBecomesItsLightWithColourRangeAndAngles)
{
    Reference<Texture> logo = new Texture2D();
    // Registered under the bare name, which is what Images/logo.png becomes once the directory and
    // extension are stripped, as the loader tests show.
    TextureRegistry::add("logo", logo);

    LightwaveScene scene;
    scene.add(lightItem("Sun", LLT_DIRECTIONAL));
    scene.add(lightItem("Bulb", LLT_POINT));
    LightwaveItem spot = lightItem("Spot", LLT_SPOT);
    spot.shadowType = 1;
    scene.add(spot);
    scene.add(lightItem("Tube", LLT_LINEAR));
    scene.add(lightItem("Panel", LLT_AREA));
    LightwaveItem projector = lightItem("Projector", LLT_PROJECTIVE);
    projector.projectionImage = "Images/logo.png";
    scene.add(projector);
    // add returns the item's index, used here as the parent of Attached.
    int lampIndex = scene.add(lightItem("Lamp", LLT_POINT));
    LightwaveItem attached = lightItem("Attached", LLT_POINT);
    attached.parent = lampIndex;
    scene.add(attached);

    LightwaveSceneLoader loader(140.0f);
    load(scene, loader);
    ShadowMarkingOp op;
    // The true asks for animation controllers (the still case further down passes false); the op
    // sees each light made, and no type remap is given.
    ASSERT_TRUE(loader.loadLights(m_root, true, &op, nullptr));
    std::vector<Reference<Node>> made = lights();
    ASSERT_EQ(6u, made.size()); // no area light, no light with a parent
    const std::vector<std::string> names = {"Sun", "Bulb", "Spot", "Tube", "Projector", "Lamp"};
    // Panel and Attached never reach the op, so no light is made for them.
    EXPECT_EQ(names, op.seen);

    const NodeType types[] = {NT_DIRECTIONALLIGHT, NT_POINTLIGHT, NT_SPOTLIGHT,
                              NT_LINEARLIGHT,      NT_PROJECTIVELIGHT, NT_POINTLIGHT};
    for (size_t i = 0; i < made.size(); ++i)
    {
        EXPECT_EQ(types[i], made[i]->getType()) << names[i];
        Light* light = static_cast<Light*>(made[i].get());
        EXPECT_FLOAT_EQ(0.5f, light->getColor().y) << names[i];
        EXPECT_FLOAT_EQ(0.75f, light->getIntensity()) << names[i];
        // Positioned, never scaled.
        EXPECT_EQ(static_cast<uint32_t>(TF_TRANSLATION), light->getTransform().m_flags) << names[i];
        EXPECT_FLOAT_EQ(3.0f, light->getTransform().m_translation.z) << names[i];
        EXPECT_EQ(names[i] == "Spot", light->getCastShadows()) << names[i];
    }
    // A point light's radius is the range, 8.
    EXPECT_FLOAT_EQ(8.0f, static_cast<PointLight*>(made[1].get())->getRadius());
    SpotLight* spotLight = static_cast<SpotLight*>(made[2].get());
    EXPECT_FLOAT_EQ(8.0f, spotLight->getRange());
    // 30 degrees is PI / 6.
    EXPECT_FLOAT_EQ(std::cos(PI / 6), spotLight->getCosConeAngle());
    EXPECT_FLOAT_EQ(std::cos(PI / 9), spotLight->getCosInnerAngle()); // 30 - 10 degrees
    LinearLight* tube = static_cast<LinearLight*>(made[3].get());
    // A linear light is as long as its range, 8, with a radius of half of it, 4.
    EXPECT_FLOAT_EQ(8.0f, tube->getLength());
    EXPECT_FLOAT_EQ(4.0f, tube->getRadius());
    ProjectiveLight* projective = static_cast<ProjectiveLight*>(made[4].get());
    // The projective light's range is 12, one and a half times the item's 8; its field of view and
    // cone both come from the 30 degree cone angle.
    EXPECT_FLOAT_EQ(12.0f, projective->getRange());
    EXPECT_NEAR(30.0f, projective->getFieldOfView(), 1e-4f);
    EXPECT_FLOAT_EQ(std::cos(PI / 6), projective->getCosConeAngle());
    // The projection texture is the very object registered as logo.
    EXPECT_EQ(logo, projective->getProjectionTexture());
}

TEST_F(LightwaveSceneLightsTest, IntensityEnvelopeAndAnimatedChannelsDriveTheLight)
{
    LightwaveScene scene;
    LightwaveItem bulb = lightItem("Bulb", LLT_POINT);
    // Key times are given in seconds through lightwaveSecondsFromBeats, and the loader at 140 bpm
    // turns them back into beats: intensity 0 to 2 and x 0 to 4 over beats 0 to 4.
    bulb.intensityEnvelope = LightwaveEnvelope().key(0.0f, 0.0f).key(lightwaveSecondsFromBeats(4.0f), 2.0f);
    bulb.channels[0] = LightwaveEnvelope().key(0.0f, 0.0f).key(lightwaveSecondsFromBeats(4.0f), 4.0f);
    scene.add(bulb);
    LightwaveSceneLoader loader(140.0f);
    load(scene, loader);
    ASSERT_TRUE(loader.loadLights(m_root, true, nullptr, nullptr));
    std::vector<Reference<Node>> made = lights();
    ASSERT_EQ(1u, made.size());
    // One controller for the intensity envelope and one for the animated channels.
    EXPECT_EQ(2, made[0]->getControllerCount());
    EXPECT_EQ(static_cast<uint32_t>(TF_ANIMATED | TF_TRANSLATION), made[0]->getTransform().m_flags);
    // At beat 2 both envelopes are halfway: intensity 1, x 2.
    made[0]->update(2.0f);
    EXPECT_NEAR(1.0f, static_cast<Light*>(made[0].get())->getIntensity(), 1e-5f);
    EXPECT_NEAR(2.0f, made[0]->getTransform().m_translation.x, 1e-5f);

    // Without animation only the intensity controller is attached.
    Reference<Node> still = new Group();
    // Loading again into a second root: without animation the new light gets only its intensity
    // controller, and TF_ANIMATED is not asked for.
    ASSERT_TRUE(loader.loadLights(still, false, nullptr, nullptr));
    ASSERT_NE(nullptr, still->getSibling().get());
    EXPECT_EQ(1, still->getSibling()->getControllerCount());
    releaseNodeTree(still);
}

TEST_F(LightwaveSceneLightsTest, TypeRemapChoosesTheKindAndUnknownTypesAreSkipped)
{
    LightwaveScene scene;
    scene.add(lightItem("Sun", LLT_DIRECTIONAL));
    scene.add(lightItem("Panel", LLT_AREA));
    scene.add(lightItem("Spot", LLT_SPOT));
    LightwaveSceneLoader loader(140.0f);
    load(scene, loader);
    // Indexed by light type: the directional Sun and the Spot map to 1 and come out as point
    // lights, while the area Panel, which the first test skips, maps to 2 and comes out as a spot
    // light.
    const int remap[7] = {1, 1, 1, 1, 2, 1, 1};
    ASSERT_TRUE(loader.loadLights(m_root, true, nullptr, remap));
    std::vector<Reference<Node>> made = lights();
    ASSERT_EQ(3u, made.size());
    EXPECT_EQ(NT_POINTLIGHT, made[0]->getType());
    EXPECT_EQ(NT_SPOTLIGHT, made[1]->getType());
    EXPECT_EQ(NT_POINTLIGHT, made[2]->getType());
}

TEST_F(LightwaveSceneLightsTest, ProjectiveLightsWithoutTheirTextureAreReportedAndNotCreated)
{
    LightwaveSceneLoader loader(140.0f);
    std::string path = m_dir + "/scene.lws";
    // Six channels of one key each; the last test shows a light without its channels makes the
    // whole load fail.
    std::string channels = "NumChannels 6\n";
    for (int i = 0; i < 6; ++i)
        channels += "Channel " + std::to_string(i) + "\n{ Envelope\n  1\n  Key 0 0 0 0 0 0 0 0 0 0\n}\n";
    std::string text = "LWSC\n5\n"
                       "AddLight 20000000\nLightName Unregistered\n" +
                       channels +
                       "LightType 2\nLightProjImage\n{\n  \"Images/missing.png\"\n}\n"
                       "AddLight 20000001\nLightName NoImage\n" +
                       channels +
                       "LightType 5\n"
                       "AddLight 20000002\nLightName Alternate\n" +
                       channels +
                       "LightType 6\n"
                       "AddLight 20000003\nLightName Odd\n" +
                       channels +
                       "LightType 99\n"
                       "AddLight 20000004\nLightName Bulb\n" +
                       channels + "LightType 1\n";
    std::ofstream(path.c_str(), std::ios::binary) << text;
    ASSERT_TRUE(loader.open(path));
    // The identity remap: type 1 becomes a point light, types 2 with a missing image, 5 and 6 are
    // reported for lacking a projection texture, and 99 yields nothing.
    const int remap[7] = {0, 1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(loader.loadLights(m_root, true, nullptr, remap));
    std::vector<Reference<Node>> made = lights();
    ASSERT_EQ(1u, made.size());
    EXPECT_EQ(NT_POINTLIGHT, made[0]->getType());
    std::string written = log();
    // The missing texture must be reported as a message, not as the text of a failed check on the
    // texture.
    EXPECT_EQ(std::string::npos, written.find("projTex != 0"));
    // The missing image is named by its bare name, without directory or extension.
    EXPECT_NE(std::string::npos, written.find("light Unregistered has no projection texture (\"missing\")"));
    EXPECT_NE(std::string::npos, written.find("light NoImage has no projection texture"));
    EXPECT_NE(std::string::npos, written.find("light Alternate has no projection texture"));
}

TEST_F(LightwaveSceneLightsTest, LightsWithoutTheirChannelsFailTheLoad)
{
    LightwaveSceneLoader loader(140.0f);
    std::string path = m_dir + "/scene.lws";
    // Bare has a type but no channels; Child is parented to it.
    std::ofstream(path.c_str(), std::ios::binary) << ("LWSC\n5\nAddLight 20000000\nLightName Bare\nLightType 1\n"
                                 "AddLight 20000001\nLightName Child\nParentItem 20000000\n");
    ASSERT_TRUE(loader.open(path));
    // The missing position x channel of Bare fails the whole call, and no light is linked after
    // the root.
    EXPECT_FALSE(loader.loadLights(m_root, true, nullptr, nullptr));
    EXPECT_NE(std::string::npos, log().find("item Bare has no position x channel (0)"));
    EXPECT_TRUE(lights().empty());

    // A loader that never opened a file fails too.
    LightwaveSceneLoader empty(140.0f);
    EXPECT_FALSE(empty.loadLights(m_root, true, nullptr, nullptr));
}
