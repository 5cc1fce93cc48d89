/*
 * Checks how ShadowCasterOp, handed to the scene loader's loadLights, turns shadowed spot lights
 * into shadow casters. For each caster in file order it takes the next framebuffer and texture
 * registered as spotlight_sm_01, 02 and so on. It sets that texture as the light's shadow map and
 * appends the light and framebuffer to two vectors the caller owns. Casters past the fourth lose
 * their shadows without failing. A missing registration leaves that light unshadowed, logs a line
 * and makes isComplete false; the last test checks that the content list declares every map the op
 * can ask for.
 */
#include "shadows/shadowcasterop.h"

#include "lightwavescenewriter.h"
#include "testsupport.h"

#include "core/logger.h"
#include "rend/framebufferregistry.h"
#include "rend/texture2d.h"
#include "rend/textureregistry.h"
#include "scenegraph/group.h"
#include "scenegraph/light.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <set>

namespace
{
struct LightSpec
{
    int type;
    int shadowType;
};

// Loads a scene of lights, in this order, through the op; the lights come back
// in scene order.
class ShadowCasterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = testsupport::makeTempDir("shadowcasters");
        // The logger is destroyed and reopened on a file in this test's folder, so log() reads
        // only this test's lines.
        Logger::destroyInstance();
        Logger::getInstance()->open(m_dir + "/log.txt");
    }
    void TearDown() override
    {
        // The registries are emptied after each test so maps registered here do not carry into the
        // next.
        FramebufferRegistry::terminate();
        TextureRegistry::terminate();
        Logger::destroyInstance();
    }

    // Registers framebuffer and texture "spotlight_sm_01" .. count (no GL objects are made).
    void registerShadowMaps(int count, bool withTextures = true)
    {
        for (int i = 1; i <= count; ++i)
        {
            std::string name = "spotlight_sm_0" + std::to_string(i);
            FramebufferRegistry::add(name, Reference<Framebuffer>(new Framebuffer()));
            // Without textures only framebuffers are registered, for the missing-texture case.
            if (withTextures)
                TextureRegistry::add(name, Reference<Texture>(new Texture2D()));
        }
    }

    bool load(const std::vector<LightSpec>& specs, ShadowCasterOp& op)
    {
        LightwaveScene scene;
        for (size_t i = 0; i < specs.size(); ++i)
        {
            LightwaveItem light;
            light.kind = LIK_LIGHT;
            light.name = "light" + std::to_string(i + 1);
            light.lightType = specs[i].type;
            light.shadowType = specs[i].shadowType;
            light.setStaticTransform(Vector3<float>(float(i), 5.0f, 0.0f), Vector3<float>(0.0f, 1.5f, 0.0f));
            scene.add(light);
        }
        std::string path = m_dir + "/lights.lws";
        if (!writeLightwaveScene(scene, path))
            return false;
        LightwaveSceneLoader loader(140.0f);
        if (!loader.open(path))
            return false;
        m_root = new Group();
        if (!loader.loadLights(m_root, false, &op, nullptr))
            return false;
        m_created.clear();
        // Loaded lights are reached through the sibling chain starting at the root's sibling. Each
        // is cast to Light, since only lights were written.
        for (Node* n = m_root->getSibling().get(); n != nullptr; n = n->getSibling().get())
            m_created.push_back(static_cast<Light*>(n));
        // False when any light failed to load, which keeps the index-based checks in range.
        return m_created.size() == specs.size();
    }

    std::string log() const { return testsupport::readFile(m_dir + "/log.txt"); }

    std::string m_dir;
    Reference<Node> m_root;
    std::vector<Light*> m_created;
    // Output vectors the op appends to: one light and one framebuffer per caster, kept paired.
    std::vector<Reference<Node>> m_lights;
    std::vector<Reference<Framebuffer>> m_framebuffers;
};
}

TEST_F(ShadowCasterTest, ShadowedSpotAndProjectiveLightsTakeTheMapsInFileOrder)
{
    registerShadowMaps(4);
    ShadowCasterOp op(&m_lights, &m_framebuffers);
    // Spot lights with shadow type 1 or 2 cast. The spot with type 0 does not, and neither do the
    // point and directional lights, even with type 1.
    ASSERT_TRUE(load({{LLT_SPOT, 1}, {LLT_SPOT, 0}, {LLT_SPOT, 2}, {LLT_POINT, 1}, {LLT_DIRECTIONAL, 1}}, op));
    EXPECT_TRUE(op.isComplete());

    const bool casts[] = {true, false, true, false, false};
    for (size_t i = 0; i < m_created.size(); ++i)
        EXPECT_EQ(casts[i], m_created[i]->getCastShadows()) << "light " << i + 1;

    ASSERT_EQ(2u, m_lights.size());
    ASSERT_EQ(2u, m_framebuffers.size());
    // Maps go out in file order. The first caster gets spotlight_sm_01 and the third light, the
    // second caster, gets 02; the textures of those names become their shadow maps.
    EXPECT_EQ(m_created[0], m_lights[0].get());
    EXPECT_EQ(m_created[2], m_lights[1].get());
    EXPECT_EQ(FramebufferRegistry::get("spotlight_sm_01").get(), m_framebuffers[0].get());
    EXPECT_EQ(FramebufferRegistry::get("spotlight_sm_02").get(), m_framebuffers[1].get());
    EXPECT_EQ(TextureRegistry::get("spotlight_sm_01").get(), m_created[0]->getShadowMap().get());
    EXPECT_EQ(TextureRegistry::get("spotlight_sm_02").get(), m_created[2]->getShadowMap().get());
    EXPECT_TRUE(m_created[1]->getShadowMap() == nullptr);
}

TEST_F(ShadowCasterTest, OnlyTheFirstFourCastersKeepTheirShadows)
{
    registerShadowMaps(4);
    ShadowCasterOp op(&m_lights, &m_framebuffers);
    std::vector<LightSpec> six(6, LightSpec{LLT_SPOT, 1});
    ASSERT_TRUE(load(six, op));
    // Six casters against four maps still count as complete; only lights 5 and 6 lose their
    // shadows.
    EXPECT_TRUE(op.isComplete());
    ASSERT_EQ(4u, m_lights.size());
    std::set<Framebuffer*> distinct;
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(i < 4, m_created[i]->getCastShadows()) << "light " << i + 1;
        if (i < 4)
        {
            EXPECT_EQ(m_created[i], m_lights[i].get());
            distinct.insert(m_framebuffers[i].get());
        }
    }
    // Four distinct framebuffers show that no two casters share a map.
    EXPECT_EQ(4u, distinct.size());
}

TEST_F(ShadowCasterTest, AMissingShadowMapLeavesTheLightUnshadowedAndFailsTheSetUp)
{
    struct Case
    {
        const char* what;
        int framebuffers;
        bool textures;
        const char* line;
    } cases[] = {
        {"third framebuffer missing", 2, true, "framebuffer spotlight_sm_03 is not registered"},
        {"textures missing", 4, false, "texture spotlight_sm_01 is not registered"},
    };
    for (const Case& c : cases)
    {
        // Registries and outputs carry over between loop passes, so each case resets them before
        // registering its maps.
        FramebufferRegistry::terminate();
        TextureRegistry::terminate();
        m_lights.clear();
        m_framebuffers.clear();
        // Two framebuffers leave the third caster without one. With textures off, the very first
        // caster already fails.
        registerShadowMaps(c.framebuffers, c.textures);
        ShadowCasterOp op(&m_lights, &m_framebuffers);
        ASSERT_TRUE(load({{LLT_SPOT, 1}, {LLT_SPOT, 1}, {LLT_SPOT, 1}}, op)) << c.what;
        EXPECT_FALSE(op.isComplete()) << c.what;
        // After a failure the two vectors stay the same length with no null framebuffer, and a
        // light casts exactly when it holds a shadow map.
        EXPECT_EQ(m_lights.size(), m_framebuffers.size()) << c.what;
        for (const Reference<Framebuffer>& framebuffer : m_framebuffers)
            EXPECT_TRUE(framebuffer != nullptr) << c.what;
        for (Light* light : m_created)
            EXPECT_EQ(light->getCastShadows(), light->getShadowMap() != nullptr) << c.what;
        EXPECT_NE(std::string::npos, log().find(c.line)) << c.what << "\n" << log();
    }
}

// The maps the op hands out are content: each must be declared as a texture
// and as a framebuffer with that texture attached.
TEST(ShadowCasterContent, EveryShadowMapIsDeclaredInTheContentList)
{
    TiXmlDocument document;
    ASSERT_TRUE(document.LoadFile(std::string(QV_SOURCE_DATA_DIR) + "/demo.xml"));
    TiXmlElement* framebuffers = document.RootElement()->FirstChildElement("framebuffers");
    ASSERT_TRUE(framebuffers != nullptr);
    // Each map name needs a texture element with that name, and an fbo element with that name
    // whose attachment buffer is that name.
    for (int i = 1; i <= ShadowCasterOp::MAX_SHADOW_CASTERS; ++i)
    {
        std::string name = "spotlight_sm_0" + std::to_string(i);
        bool texture = false, fbo = false;
        for (TiXmlElement* e = framebuffers->FirstChildElement("texture"); e; e = e->NextSiblingElement("texture"))
            texture = texture || (e->Attribute("name") && name == e->Attribute("name"));
        for (TiXmlElement* e = framebuffers->FirstChildElement("fbo"); e; e = e->NextSiblingElement("fbo"))
        {
            if (!e->Attribute("name") || name != e->Attribute("name"))
                continue;
            for (TiXmlElement* a = e->FirstChildElement("attachment"); a; a = a->NextSiblingElement("attachment"))
                fbo = fbo || (a->Attribute("buffer") && name == a->Attribute("buffer"));
        }
        EXPECT_TRUE(texture) << name;
        EXPECT_TRUE(fbo) << name;
    }
}
