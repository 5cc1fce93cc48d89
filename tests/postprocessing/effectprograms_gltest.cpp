// The data set's "post/" programs of the effect engines link and expose the
// uniforms and samplers the engines set, with the GLSL types they set them as.

#include "postfixture.h"

#include "core/logger.h"

#include <gtest/gtest.h>

using namespace posttest;

namespace
{
// Name of one uniform a program must expose and the type enum glGetActiveUniform has to report for
// it, such as GL_FLOAT_VEC2 for a two-float uniform.
struct Expected
{
    const char* name;
    GLenum type;
};

// Adds nothing to PostTest; it only gives these tests their own fixture name.
class EffectProgramsTest : public PostTest
{
};
}

TEST_F(EffectProgramsTest, ProgramsLinkWithTheUniformTypesTheEnginesSet)
{
    struct Case
    {
        const char* program;
        std::vector<Expected> uniforms;
        std::vector<const char*> samplers;
    };
    // One row per program: uniforms with their types, then samplers, which are checked apart
    // because each must be a 2D sampler and their count is compared with the program's own sampler
    // list.
    const Case cases[] = {
        {"post/blur", {{"TexelSize", GL_FLOAT_VEC2}}, {"tex"}},
        {"post/glow", {{"TexelSize", GL_FLOAT_VEC2}, {"color", GL_FLOAT_VEC4}}, {"tex"}},
        {"post/lightstreaks",
         {{"TexelSize", GL_FLOAT_VEC2},
          {"Direction", GL_FLOAT_VEC2},
          {"Weights", GL_FLOAT_VEC4},
          {"B", GL_FLOAT},
          {"color", GL_FLOAT_VEC4}},
         {"tex"}},
        {"post/radial_blur",
         {{"color", GL_FLOAT_VEC4}, {"Origin", GL_FLOAT_VEC2}, {"RadialBlurParams", GL_FLOAT_VEC2}},
         {"tex"}},
        {"post/motion_blur",
         {{"TexelSize", GL_FLOAT_VEC2}, {"PreviousMatrix", GL_FLOAT_MAT4}, {"CurrentMatrix", GL_FLOAT_MAT4}},
         {"color_buffer", "depth_buffer"}},
        {"post/edge_depth", {{"TexelSize", GL_FLOAT_VEC2}, {"CameraRange", GL_FLOAT_VEC3}}, {"depth_buffer"}},
        {"post/edge_normals",
         {{"TexelSize", GL_FLOAT_VEC2}, {"CameraRange", GL_FLOAT_VEC3}},
         {"depth_buffer", "normal_depth"}},
        {"post/mlaa", {{"TexelSize", GL_FLOAT_VEC2}}, {"color_buffer", "edge_buffer"}},
    };
    for (const Case& c : cases)
    {
        Reference<Program> program = loadProgram(c.program);
        ASSERT_TRUE(program != nullptr) << c.program << "\n" << logText();
        // The quad feeds one 2-component position and nothing else.
        ASSERT_EQ(1, program->getAttributeCount()) << c.program;
        // Location 0 and two components are both required; a program that moved or widened its
        // position input would no longer match the quad's layout.
        ASSERT_TRUE(program->haveAttribute(VS_POSITION)) << c.program;
        EXPECT_EQ(0, program->getAttribute(VS_POSITION).location) << c.program;
        EXPECT_EQ(2, program->getAttribute(VS_POSITION).components) << c.program;

        // Every active uniform, samplers included, keyed by the name the driver reports, so a
        // uniform absent from the linked program is missing here.
        std::map<std::string, GLenum> active;
        GLint count = 0;
        glGetProgramiv(program->getID(), GL_ACTIVE_UNIFORMS, &count);
        for (GLint i = 0; i < count; ++i)
        {
            // Names longer than 127 characters would be cut to fit; the longest expected name,
            // RadialBlurParams, has 16.
            char name[128];
            GLint size = 0;
            GLenum type = 0;
            glGetActiveUniform(program->getID(), GLuint(i), sizeof(name), nullptr, &size, &type, name);
            active[name] = type;
        }
        for (const Expected& u : c.uniforms)
        {
            ASSERT_TRUE(active.count(u.name)) << c.program << " lacks " << u.name;
            EXPECT_EQ(u.type, active[u.name]) << c.program << " " << u.name;
        }
        for (const char* s : c.samplers)
        {
            ASSERT_TRUE(active.count(s)) << c.program << " lacks sampler " << s;
            // The cast gives both sides the type GLenum so EXPECT_EQ compares like with like.
            EXPECT_EQ(GLenum(GL_SAMPLER_2D), active[s]) << c.program << " " << s;
        }
        // No sampler beyond those the engine's sets map.
        EXPECT_EQ(c.samplers.size(), program->getSamplers().size()) << c.program;
    }
    // Any GL error left over from loading or querying the programs fails the test here.
    EXPECT_EQ(0, testsupport::drainGLErrors());
}
