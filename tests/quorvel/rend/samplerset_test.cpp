/*
 * Tests SamplerSetBuilder and Device. The builder maps sampler names of a program to textures,
 * given either as references or as names registered with TextureRegistry. Each resulting mapping
 * carries the sampler's texture unit. When a set is applied, Device binds each mapping's texture
 * on its unit. The fixture's program, named "layered", sums samples from two 2D samplers, base and
 * detail. The texture registry is initiated in SetUp and terminated in TearDown after the program
 * is dropped.
 */
#include "rend/device.h"
#include "rend/samplerset.h"
#include "rend/texture2d.h"
#include "rend/textureregistry.h"

#include "glcontext.h"
#include "programsource.h"
#include "rendtestbuffers.h"

#include <gtest/gtest.h>

using testsupport::RGBA;

namespace
{
class SamplerSetTest : public testsupport::GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        TextureRegistry::initiate();
        // The fourth argument names the program "layered", which is the name the missing-sampler
        // log line uses.
        m_program = testsupport::makeProgram(
            "#version 330 core\nin vec3 POSITION;\nvoid main() { gl_Position = vec4(POSITION, 1.0); }\n",
            "#version 330 core\nuniform sampler2D base;\nuniform sampler2D detail;\nout vec4 c;\n"
            "void main() { c = texture(base, vec2(0.5)) + texture(detail, vec2(0.5)); }\n",
            "", "layered");
        // ASSERT in SetUp stops the test before m_program is used when the program fails to build.
        ASSERT_TRUE(m_program != nullptr);
    }
    void TearDown() override
    {
        m_program = nullptr;
        TextureRegistry::terminate();
        GLTest::TearDown();
    }

    // A 1x1 texture of one colour.
    static Reference<Texture> texel(unsigned char r, unsigned char g, unsigned char b)
    {
        Reference<Texture2D> texture = new Texture2D();
        texture->create(1, 1, PF_RGBA_8888);
        const unsigned char pixel[4] = {r, g, b, 255};
        texture->bind();
        texture->uploadData(0, pixel, 0);
        texture->unbind();
        return Reference<Texture>(texture.get());
    }

    // Selects the unit and reads its 2D binding. The unit is left active afterwards.
    static GLuint boundOnUnit(int unit)
    {
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        GLint id = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &id);
        return GLuint(id);
    }

    Reference<Program> m_program;
};
}

TEST_F(SamplerSetTest, DeviceBindsEachTextureOnItsSamplersUnit)
{
    Reference<Texture> red = texel(255, 0, 0);
    Reference<Texture> blue = texel(0, 0, 255);
    // blue is registered so it can be mapped by name, while red is mapped by reference.
    TextureRegistry::add("blue", blue);

    SamplerSetBuilder builder;
    // With no program set, the builder has no set yet.
    EXPECT_TRUE(builder.getSamplerSet() == nullptr);
    builder.setProgram(m_program);
    EXPECT_TRUE(builder.mapSampler("base", red));
    EXPECT_TRUE(builder.mapSampler("detail", "blue"));
    Reference<SamplerSet> set = builder.getSamplerSet();
    // Mappings keep the order of the mapSampler calls, and each takes the unit the program
    // assigned to its sampler.
    ASSERT_EQ(2u, set->getMappings().size());
    EXPECT_EQ(m_program->getSampler("base").unit, set->getMappings()[0].unit);
    EXPECT_EQ(m_program->getSampler("detail").unit, set->getMappings()[1].unit);

    Reference<Device> device = new Device();
    device->resetDevice();
    device->setProgram(m_program);
    device->setSamplerSet(set);
    EXPECT_EQ(red->getID(), boundOnUnit(m_program->getSampler("base").unit));
    EXPECT_EQ(blue->getID(), boundOnUnit(m_program->getSampler("detail").unit));
    // Applying one set after resetDevice counts one sampler switch.
    EXPECT_EQ(1, device->getSamplerSwitches());

    // One triangle with corners (-1,-1), (3,-1) and (-1,3) covers the whole clip square.
    const float tri[9] = {-1, -1, 0, 3, -1, 0, -1, 3, 0};
    Reference<VertexBuffer> vb = rendtest::makePositionBuffer(tri, sizeof(tri));
    m_target.bind();
    device->setVertexBuffer(vb);
    device->drawArrays(PT_TRIANGLES, 0, 3);
    // The shader adds red (255,0,0,255) and blue (0,0,255,255), giving (255,0,255), and alpha
    // 255+255 clamps to 255.
    EXPECT_EQ((RGBA{255, 0, 255, 255}), m_target.pixel(10, 10));

    // A new set unbinds the old one's textures first.
    SamplerSetBuilder other;
    other.setProgram(m_program);
    other.mapSampler("base", blue);
    device->setSamplerSet(other.getSamplerSet());
    EXPECT_EQ(blue->getID(), boundOnUnit(m_program->getSampler("base").unit));
    // The new set maps only base, so detail's unit is left with nothing bound.
    EXPECT_EQ(0u, boundOnUnit(m_program->getSampler("detail").unit));
    device->resetDevice();
    // resetDevice unbinds the textures of the current set as well.
    EXPECT_EQ(0u, boundOnUnit(m_program->getSampler("base").unit));
    device = nullptr;
    // The whole sequence logs nothing.
    EXPECT_EQ("", logText());
}

TEST_F(SamplerSetTest, LaterMappingOfTheSameSamplerWins)
{
    Reference<Texture> red = texel(255, 0, 0);
    Reference<Texture> green = texel(0, 255, 0);
    SamplerSetBuilder builder;
    builder.setProgram(m_program);
    builder.mapSampler("base", red);
    builder.mapSampler("base", green);
    // Both mappings are kept even though they name the same sampler.
    ASSERT_EQ(2u, builder.getSamplerSet()->getMappings().size());
    Reference<Device> device = new Device();
    device->setProgram(m_program);
    device->setSamplerSet(builder.getSamplerSet());
    // Mappings are bound in order, so green, bound second on base's unit, is what stays bound.
    EXPECT_EQ(green->getID(), boundOnUnit(m_program->getSampler("base").unit));
}

TEST_F(SamplerSetTest, NewSetLeavesSetsHandedOutAlone)
{
    Reference<Texture> red = texel(255, 0, 0);
    SamplerSetBuilder builder;
    builder.setProgram(m_program);
    builder.mapSampler("base", red);
    Reference<SamplerSet> first = builder.getSamplerSet();
    // createSamplerSet starts a new set. The next mapping goes into it, and the set already handed
    // out keeps its single mapping.
    builder.createSamplerSet();
    builder.mapSampler("detail", red);
    Reference<SamplerSet> second = builder.getSamplerSet();
    EXPECT_TRUE(first != second);
    ASSERT_EQ(1u, first->getMappings().size());
    ASSERT_EQ(1u, second->getMappings().size());
    EXPECT_EQ(m_program->getSampler("base").unit, first->getMappings()[0].unit);
    EXPECT_EQ(m_program->getSampler("detail").unit, second->getMappings()[0].unit);
    // The set keeps its textures alive.
    GLuint id = red->getID();
    red = nullptr;
    builder.setProgram(m_program);
    second = nullptr;
    // The test no longer holds red and second is gone, but first still holds the texture, so its
    // GL name stays valid.
    EXPECT_TRUE(glIsTexture(id));
    first = nullptr;
    // Dropping the last set holding the texture deletes it.
    EXPECT_FALSE(glIsTexture(id));
}

TEST_F(SamplerSetTest, UnknownSamplerOrTextureIsReportedAndSkipped)
{
    Reference<Texture> red = texel(255, 0, 0);
    SamplerSetBuilder builder;
    // Without a program, mapping fails and logs the failed check "m_program != 0".
    EXPECT_FALSE(builder.mapSampler("base", red));
    EXPECT_TRUE(logContains("\tm_program != 0"));
    clearLog();
    builder.setProgram(m_program);
    EXPECT_FALSE(builder.mapSampler("bsae", red));
    // A misspelt sampler name is reported with the program's name, and nothing is mapped.
    EXPECT_EQ(std::vector<std::string>{"\tlayered: missing texture sampler bsae"}, logLines());
    clearLog();
    // A name not found in TextureRegistry fails the check "tex != 0".
    EXPECT_FALSE(builder.mapSampler("base", "not registered"));
    EXPECT_TRUE(logContains("\ttex != 0"));
    // None of the failed calls added a mapping.
    EXPECT_TRUE(builder.getSamplerSet()->getMappings().empty());
}
