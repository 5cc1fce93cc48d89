/*
 * Exercises Program against a live context: compiling and linking shaders, the reflection it
 * builds of uniforms, uniform blocks, samplers, attributes and standard matrices, and the setters
 * that write uniforms by name. Programs come from the makeProgram and makeShader helpers or from
 * Program's own setters and compile, whose failures are checked through the fixture's log. Shaders
 * are held through Reference and can be shared between programs, so some tests check when their GL
 * objects appear and disappear. The ProgramTypes test calls static helpers only and runs without a
 * context.
 */
#include "rend/program.h"

#include "glcontext.h"
#include "programsource.h"

#include <gtest/gtest.h>

using testsupport::makeProgram;
using testsupport::makeShader;

namespace
{
class ProgramTest : public testsupport::GLTest
{
};

// A minimal vertex and fragment pair for tests about the program around the shaders rather than
// their contents.
const char* const PLAIN_VERTEX = "#version 330 core\nin vec3 POSITION;\n"
                                 "void main() { gl_Position = vec4(POSITION, 1.0); }\n";
const char* const PLAIN_FRAGMENT = "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";

// Every declared input and uniform feeds the output, so the linker keeps them active and
// reflection sees them; gl_InstanceID is read to show that built-in inputs are not reported as
// attributes.
const char* const REFLECTED_VERTEX = "#version 330 core\n"
                                     "in vec3 POSITION;\n"
                                     "in vec3 NORMAL;\n"
                                     "uniform mat4 ProjectionMatrix;\n"
                                     "uniform mat4 ViewMatrix;\n"
                                     "out vec3 n;\n"
                                     "flat out int instance;\n"
                                     "void main() {\n"
                                     "  n = NORMAL;\n"
                                     "  instance = gl_InstanceID;\n"
                                     "  gl_Position = ProjectionMatrix * ViewMatrix * vec4(POSITION, 1.0);\n"
                                     "}\n";
// The Light block uses std140, so its two vec4 members sit at byte offsets 0 and 16 with a block
// size of 32, the numbers the reflection test checks.
const char* const REFLECTED_FRAGMENT = "#version 330 core\n"
                                       "uniform sampler2D first;\n"
                                       "uniform float weights[8];\n"
                                       "uniform vec3 tint;\n"
                                       "uniform sampler2DArray layers;\n"
                                       "uniform sampler2D pair[2];\n"
                                       "uniform uvec2 counts;\n"
                                       "uniform int mode;\n"
                                       "uniform uint flags;\n"
                                       "uniform bool enabled;\n"
                                       "layout(std140) uniform Light {\n"
                                       "  vec4 lightColor;\n"
                                       "  vec4 lightPosition;\n"
                                       "};\n"
                                       "in vec3 n;\n"
                                       "flat in int instance;\n"
                                       "out vec4 c;\n"
                                       "void main() {\n"
                                       "  float w = 0.0;\n"
                                       "  for (int i = 0; i < 8; ++i) w += weights[i];\n"
                                       "  c = texture(first, n.xy) + texture(layers, n) + texture(pair[1], n.xy)\n"
                                       "      + vec4(tint * w, float(counts.x + flags) + float(mode + instance))\n"
                                       "      + lightColor + lightPosition + (enabled ? 1.0 : 0.0);\n"
                                       "}\n";
}

TEST_F(ProgramTest, ReflectionMatchesTheShader)
{
    // makeProgram returns null on failure, and the assertion then prints the log with the reason.
    Reference<Program> program = makeProgram(REFLECTED_VERTEX, REFLECTED_FRAGMENT, "", "reflected");
    ASSERT_TRUE(program != nullptr) << logText();

    // Plain uniforms: arrays lose "[0]" and keep the element's component count.
    ASSERT_TRUE(program->haveUniform("weights"));
    EXPECT_EQ(1, program->getUniform("weights").components);
    EXPECT_EQ(GLenum(GL_FLOAT), program->getUniform("weights").type);
    EXPECT_EQ(-1, program->getUniform("weights").blockIndex);
    EXPECT_EQ(glGetUniformLocation(program->getID(), "weights[0]"), program->getUniformLocation("weights"));
    ASSERT_TRUE(program->haveUniform("tint"));
    EXPECT_EQ(3, program->getUniform("tint").components);
    EXPECT_EQ(16, program->getUniform("ProjectionMatrix").components);
    ASSERT_TRUE(program->haveUniform("enabled"));
    EXPECT_EQ(GLenum(GL_BOOL), program->getUniform("enabled").type);
    // Integer scalars and unsigned vectors are not reflected.
    EXPECT_FALSE(program->haveUniform("mode"));
    EXPECT_FALSE(program->haveUniform("flags"));
    EXPECT_FALSE(program->haveUniform("counts"));
    EXPECT_FALSE(program->haveSampler("counts"));
    EXPECT_EQ(-1, program->getUniformLocation("mode"));

    // Block members: byte offset as location, the block's index.
    ASSERT_TRUE(program->haveUniformBlock("Light"));
    const UniformBlock& block = program->getUniformBlock("Light");
    EXPECT_EQ(32, block.size);
    EXPECT_EQ(glGetUniformBlockIndex(program->getID(), "Light"), block.index);
    // Program gives each block a binding equal to its own index, so the buffer bound at that index
    // feeds it.
    GLint binding = -1;
    glGetActiveUniformBlockiv(program->getID(), block.index, GL_UNIFORM_BLOCK_BINDING, &binding);
    EXPECT_EQ(GLint(block.index), binding);
    ASSERT_TRUE(program->haveUniform("lightPosition"));
    // lightPosition follows the 16-byte lightColor, so its location is 16.
    EXPECT_EQ(16, program->getUniform("lightPosition").location);
    EXPECT_EQ(GLint(block.index), program->getUniform("lightPosition").blockIndex);

    // Samplers: units 0, 1, 2 in active-uniform order; an array gets one unit.
    ASSERT_TRUE(program->haveSampler("first"));
    ASSERT_TRUE(program->haveSampler("layers"));
    ASSERT_TRUE(program->haveSampler("pair"));
    EXPECT_EQ(GLenum(GL_SAMPLER_2D_ARRAY), program->getSampler("layers").type);
    // The array pair counts as one sampler, so first, layers and pair make three.
    EXPECT_EQ(3u, program->getSamplers().size());
    GLint active = 0;
    glGetProgramiv(program->getID(), GL_ACTIVE_UNIFORMS, &active);
    int expectedUnit = 0;
    // Walks GL's active uniforms in their own order, strips "[0]" as Program does for arrays,
    // skips non-samplers and checks that Program's unit and the unit stored in the GL uniform both
    // follow that order.
    for (GLint i = 0; i < active; ++i)
    {
        char name[64] = {0};
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program->getID(), GLuint(i), sizeof(name), nullptr, &size, &type, name);
        std::string mapped(name);
        size_t cut = mapped.rfind("[0]");
        if (cut != std::string::npos)
            mapped = mapped.substr(0, cut);
        if (!program->haveSampler(mapped))
            continue;
        EXPECT_EQ(expectedUnit, program->getSampler(mapped).unit) << mapped;
        GLint unit = -1;
        glGetUniformiv(program->getID(), glGetUniformLocation(program->getID(), name), &unit);
        EXPECT_EQ(expectedUnit, unit) << mapped;
        ++expectedUnit;
    }
    EXPECT_EQ(3, expectedUnit);

    // Attributes by name and by semantic; gl_InstanceID is left out.
    EXPECT_EQ(2, program->getAttributeCount());
    EXPECT_TRUE(program->haveAttribute(VS_POSITION));
    EXPECT_TRUE(program->haveAttribute(VS_NORMAL));
    EXPECT_FALSE(program->haveAttribute(VS_TEXCOORD));
    EXPECT_FALSE(program->haveAttribute("gl_InstanceID"));
    // NORMAL is a vec3, so it has 3 components, and it is found both by name and by semantic.
    EXPECT_EQ(3, program->getAttribute("NORMAL").components);
    EXPECT_EQ(1, program->getAttribute(VS_NORMAL).location);

    // Standard matrices: ProjectionMatrix (bit 0) and ViewMatrix (bit 6).
    EXPECT_EQ((1u << MT_PROJECTION_MATRIX) | (1u << MT_VIEW_MATRIX), program->getStandardUniformMask());
    EXPECT_TRUE(program->hasStandardUniform(MT_VIEW_MATRIX));
    EXPECT_FALSE(program->hasStandardUniform(MT_WORLD_MATRIX));
    EXPECT_EQ("", logText());
}

TEST_F(ProgramTest, SettersWriteByNameAndIgnoreUnknownNames)
{
    Reference<Program> program = makeProgram(REFLECTED_VERTEX, REFLECTED_FRAGMENT, "", "reflected");
    ASSERT_TRUE(program != nullptr);
    program->bind();
    program->setUniform3f("tint", 0.25f, 0.5f, 0.75f);
    const float weights[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Writing through the base name fills the whole array, which the read of weights[7] below
    // confirms.
    program->setUniform1fv("weights", 8, weights);
    float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 3, 4, 1};
    // transpose is true, so the values are given row by row, with the translation 2, 3, 4 in the
    // last row.
    program->setUniformMatrix4fv("ViewMatrix", 1, true, identity);

    // Unknown names, names dropped by the compiler, integer uniforms and block
    // members are all left alone without an OpenGL error.
    program->setUniform1f("nonexistent", 1.0f);
    program->setUniform4f("mode", 1, 2, 3, 4);
    program->setUniform4f("lightColor", 1, 2, 3, 4);
    // NormalMatrix is not declared, and counts is an unsigned vector that reflection leaves out.
    program->setUniformMatrix3fv("NormalMatrix", 1, true, identity);
    program->setUniform2fv("counts", 1, identity);
    program->unbind();

    float tint[3] = {0, 0, 0};
    // Reads back through GL to see what the setters actually stored.
    glGetUniformfv(program->getID(), program->getUniformLocation("tint"), tint);
    EXPECT_EQ(0.5f, tint[1]);
    float w[1] = {0};
    glGetUniformfv(program->getID(), glGetUniformLocation(program->getID(), "weights[7]"), w);
    EXPECT_EQ(8.0f, w[0]);
    float view[16] = {0};
    glGetUniformfv(program->getID(), program->getUniformLocation("ViewMatrix"), view);
    // Uploaded transposed: the row-stored translation lands in the last column.
    EXPECT_EQ(2.0f, view[3]);
    EXPECT_EQ(0.0f, view[12]);
    EXPECT_EQ("", logText());
}

TEST_F(ProgramTest, FailedUploadNamesTheProgram)
{
    Reference<Program> program = makeProgram(REFLECTED_VERTEX, REFLECTED_FRAGMENT, "", "reflected");
    ASSERT_TRUE(program != nullptr);
    program->bind();
    // A 4x4 upload to a vec3 is refused by OpenGL.
    program->setUniformMatrix4fv(program->getUniformLocation("tint"), 1, true, nullptr);
    program->unbind();
    // Exactly two lines are expected: the error under the setter's name, then the program's name
    // on a line of its own.
    std::vector<std::string> lines = logLines();
    ASSERT_EQ(2u, lines.size()) << logText();
    EXPECT_NE(std::string::npos, lines[0].find("Program::setUniformMatrix4fv  +"));
    EXPECT_NE(std::string::npos, lines[0].find(" : GL_INVALID_OPERATION"));
    EXPECT_EQ("reflected", lines[1]);
}

TEST_F(ProgramTest, CompileErrorLogsTheShaderLogAndFails)
{
    // The name lets failures be matched to this program in the log.
    Reference<Program> program = new Program();
    program->setName("broken");
    Reference<Shader> vs = makeShader(SHADER_VERTEX, PLAIN_VERTEX, "plain.vert");
    Reference<Shader> fs =
        makeShader(SHADER_FRAGMENT, "#version 330 core\nvoid main() { undeclared = 1.0; }\n", "shaders/broken.frag");
    program->setVertexShader(vs);
    program->setFragmentShader(fs);
    // The fragment shader fails to compile, so compile returns false; the failed shader drops its
    // GL object while the vertex shader keeps its own.
    EXPECT_FALSE(program->compile(0, nullptr, VBM_INTERLEAVED_ATTRIBS));
    EXPECT_EQ(0u, fs->getID());
    EXPECT_NE(0u, vs->getID());
    // The program object stays until destroy.
    EXPECT_NE(0u, program->getID());
    std::string text = logText();
    // The log carries the shader's file name and the driver's message, which mentions the
    // undeclared identifier.
    EXPECT_NE(std::string::npos, text.find("Shader::compile  +")) << text;
    EXPECT_NE(std::string::npos, text.find(" : shaders/broken.frag ")) << text;
    EXPECT_NE(std::string::npos, text.find("undeclared")) << text;
    program->destroy();
    EXPECT_EQ(0u, program->getID());
}

TEST_F(ProgramTest, LinkErrorLogsTheProgramLogAndFails)
{
    Reference<Program> program = new Program();
    program->setName("unlinkable");
    program->setVertexShader(makeShader(SHADER_VERTEX, PLAIN_VERTEX));
    // missing() is declared but never defined, so both shaders compile and only the link fails.
    program->setFragmentShader(makeShader(
        SHADER_FRAGMENT, "#version 330 core\nvec4 missing();\nout vec4 c;\nvoid main() { c = missing(); }\n"));
    EXPECT_FALSE(program->compile(0, nullptr, VBM_INTERLEAVED_ATTRIBS));
    // Unlike a compile failure, a link failure leaves no program object and no reflected
    // attributes.
    EXPECT_EQ(0u, program->getID());
    EXPECT_EQ(0, program->getAttributeCount());
    std::string text = logText();
    EXPECT_NE(std::string::npos, text.find("Program::compile  +")) << text;
    EXPECT_NE(std::string::npos, text.find(" : unlinkable ")) << text;
}

TEST_F(ProgramTest, MissingStagesFail)
{
    Reference<Program> noVertex = new Program();
    noVertex->setFragmentShader(makeShader(SHADER_FRAGMENT, PLAIN_FRAGMENT));
    // A program with no vertex shader fails without logging anything and creates no GL object.
    EXPECT_FALSE(noVertex->compile(0, nullptr, VBM_INTERLEAVED_ATTRIBS));
    EXPECT_EQ(0u, noVertex->getID());
    EXPECT_EQ("", logText());

    Reference<Program> halfTessellated = new Program();
    halfTessellated->setVertexShader(makeShader(SHADER_VERTEX, PLAIN_VERTEX));
    // A tessellation control shader without an evaluation shader is refused with a message of its
    // own.
    halfTessellated->setTessControlShader(makeShader(SHADER_TESS_CONTROL, "#version 400 core\nvoid main() {}\n"));
    EXPECT_FALSE(halfTessellated->compile(0, nullptr, VBM_INTERLEAVED_ATTRIBS));
    EXPECT_TRUE(logContains("\tYou need to supply a tesselation evaluation shader")) << logText();
}

TEST_F(ProgramTest, SettersIgnoreShadersOfAnotherStage)
{
    Reference<Program> program = new Program();
    Reference<Shader> vs = makeShader(SHADER_VERTEX, PLAIN_VERTEX);
    program->setVertexShader(vs);
    // A shader of the wrong stage and an empty Reference are both ignored, so the first vertex
    // shader stays.
    program->setVertexShader(makeShader(SHADER_FRAGMENT, PLAIN_FRAGMENT));
    program->setVertexShader(Reference<Shader>());
    EXPECT_TRUE(program->getVertexShader() == vs);
    // The geometry slot likewise refuses a vertex shader and stays empty.
    program->setGeometryShader(vs);
    EXPECT_TRUE(program->getGeometryShader() == nullptr);
}

TEST_F(ProgramTest, SharedShaderIsCompiledOnce)
{
    Reference<Shader> vs = makeShader(SHADER_VERTEX, PLAIN_VERTEX);
    Reference<Program> a = new Program();
    a->setVertexShader(vs);
    a->setFragmentShader(makeShader(SHADER_FRAGMENT, PLAIN_FRAGMENT));
    ASSERT_TRUE(a->compile(0, nullptr, VBM_INTERLEAVED_ATTRIBS));
    // The first compile creates the shader object; the second program reuses it without compiling
    // again, so the ID is unchanged.
    GLuint id = vs->getID();
    EXPECT_NE(0u, id);
    Reference<Program> b = new Program();
    b->setVertexShader(vs);
    b->setFragmentShader(makeShader(SHADER_FRAGMENT, PLAIN_FRAGMENT));
    ASSERT_TRUE(b->compile(0, nullptr, VBM_INTERLEAVED_ATTRIBS));
    EXPECT_EQ(id, vs->getID());
    // The GL shader lives while any Reference holds the Shader: dropping a keeps it, and only
    // dropping b and vs as well deletes it.
    a = nullptr;
    EXPECT_TRUE(glIsShader(id));
    b = nullptr;
    vs = nullptr;
    EXPECT_FALSE(glIsShader(id));
}

TEST_F(ProgramTest, FeedbackProgramLeavesRasterizationOnWhetherItLinksOrNot)
{
    // The vertex shader writes captured for transform feedback to record; neither program has a
    // fragment shader.
    const char* vertex = "#version 330 core\nin vec3 POSITION;\nout vec3 captured;\n"
                         "void main() { captured = POSITION * 2.0; gl_Position = vec4(POSITION, 1.0); }\n";
    const char* good[] = {"captured"};
    Reference<Program> program = new Program();
    program->setVertexShader(makeShader(SHADER_VERTEX, vertex));
    // With a varying list a vertex-only program links, and its one varying is registered.
    EXPECT_TRUE(program->compile(1, good, VBM_INTERLEAVED_ATTRIBS)) << logText();
    // Rasterizer discard must be off after compile, so later draws still reach the framebuffer.
    EXPECT_FALSE(glIsEnabled(GL_RASTERIZER_DISCARD));
    GLint varyings = 0;
    glGetProgramiv(program->getID(), GL_TRANSFORM_FEEDBACK_VARYINGS, &varyings);
    EXPECT_EQ(1, varyings);

    const char* bad[] = {"nothing_by_this_name"};
    Reference<Program> failing = new Program();
    failing->setName("feedback");
    failing->setVertexShader(makeShader(SHADER_VERTEX, vertex));
    // An unknown varying name makes the link fail, and the failure is logged under the program's
    // name.
    EXPECT_FALSE(failing->compile(1, bad, VBM_INTERLEAVED_ATTRIBS));
    EXPECT_FALSE(glIsEnabled(GL_RASTERIZER_DISCARD));
    EXPECT_TRUE(logContains(" : feedback ")) << logText();
}

TEST_F(ProgramTest, DoubleUniformKeepsItsReportedType)
{
    GLint major = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    // Double uniforms need version 400 shaders, so the test is skipped on older contexts.
    if (major < 4)
        GTEST_SKIP() << "double uniforms need OpenGL 4";
    Reference<Program> program = makeProgram(
        PLAIN_VERTEX, "#version 400 core\nuniform double scale;\nout vec4 c;\nvoid main() { c = vec4(float(scale)); }\n");
    ASSERT_TRUE(program != nullptr) << logText();
    ASSERT_TRUE(program->haveUniform("scale"));
    // The reported type stays GL_DOUBLE rather than being turned into GL_FLOAT.
    EXPECT_EQ(GLenum(GL_DOUBLE), program->getUniform("scale").type);
    EXPECT_EQ(1, program->getUniform("scale").components);
}

TEST_F(ProgramTest, MatrixOfAnUnreflectedTypeIsReportedAndLeftOutOfTheMask)
{
    // A non-square matrix lies outside the reflected types.
    Reference<Program> program = makeProgram("#version 330 core\nin vec3 POSITION;\nuniform mat4x3 ShadowMatrix;\n"
                                             "void main() { gl_Position = vec4(ShadowMatrix * vec4(POSITION, 1.0), 1.0); }\n",
                                             PLAIN_FRAGMENT);
    ASSERT_TRUE(program != nullptr) << logText();
    // The unreflected matrix keeps MT_SHADOW_MATRIX out of the mask, and the mismatch is logged
    // with the uniform's name.
    EXPECT_FALSE(program->hasStandardUniform(MT_SHADOW_MATRIX));
    EXPECT_TRUE(logContains("found missing uniform ShadowMatrix at location ")) << logText();
}

TEST_F(ProgramTest, StandardMatrixLocationsAreThoseOfThePlainUniforms)
{
    Reference<Program> program = makeProgram(REFLECTED_VERTEX, REFLECTED_FRAGMENT, "", "reflected");
    ASSERT_TRUE(program != nullptr);
    EXPECT_EQ(program->getUniformLocation("ProjectionMatrix"), program->getStandardUniformLocation(MT_PROJECTION_MATRIX));
    EXPECT_EQ(program->getUniformLocation("ViewMatrix"), program->getStandardUniformLocation(MT_VIEW_MATRIX));
    // A declared plain matrix has a location of 0 or more; an undeclared one and MT_MATRIX_COUNT
    // give -1.
    EXPECT_LE(0, program->getStandardUniformLocation(MT_VIEW_MATRIX));
    EXPECT_EQ(-1, program->getStandardUniformLocation(MT_WORLD_MATRIX));
    EXPECT_EQ(-1, program->getStandardUniformLocation(MT_MATRIX_COUNT));

    // A standard matrix kept in a uniform block is declared, but the named
    // setter leaves it to the block's buffer, and so does its location.
    Reference<Program> blocked = makeProgram("#version 330 core\nin vec3 POSITION;\n"
                                             "layout(std140) uniform Camera { mat4 ModelViewMatrix; };\n"
                                             "void main() { gl_Position = ModelViewMatrix * vec4(POSITION, 1.0); }\n",
                                             PLAIN_FRAGMENT);
    ASSERT_TRUE(blocked != nullptr) << logText();
    EXPECT_TRUE(blocked->hasStandardUniform(MT_MODEL_VIEW_MATRIX));
    EXPECT_EQ(-1, blocked->getStandardUniformLocation(MT_MODEL_VIEW_MATRIX));

    // After destroy the stored locations are gone and the lookup gives -1.
    program->destroy();
    EXPECT_EQ(-1, program->getStandardUniformLocation(MT_VIEW_MATRIX));
    EXPECT_EQ("", logText());
}

TEST(ProgramTypes, ComponentsAndSamplerRanges)
{
    struct Case
    {
        GLenum reported;
        GLint size;
        GLenum type;
        GLint components;
    };
    // Each case gives the type OpenGL reports and an array size; the helper returns the base type
    // and a component count, so vectors give their width and matrices rows times columns, 4, 9 and
    // 16.
    const Case cases[] = {
        {GL_FLOAT, 8, GL_FLOAT, 1},        {GL_FLOAT_VEC4, 1, GL_FLOAT, 4}, {GL_FLOAT_MAT2, 1, GL_FLOAT, 4},
        {GL_FLOAT_MAT3, 1, GL_FLOAT, 9},   {GL_FLOAT_MAT4, 2, GL_FLOAT, 16}, {GL_INT_VEC3, 1, GL_INT, 3},
        {GL_BOOL_VEC2, 1, GL_BOOL, 2},     {GL_DOUBLE, 3, GL_DOUBLE, 3},
    };
    for (const Case& c : cases)
    {
        GLenum type = 0;
        GLint components = 0;
        Program::getTypeComponents(c.reported, c.size, type, components);
        EXPECT_EQ(c.type, type) << c.reported;
        EXPECT_EQ(c.components, components) << c.reported;
    }
    // Sampler types of several shapes and integer kinds count; vectors, matrices and
    // GL_SAMPLER_2D_MULTISAMPLE do not.
    EXPECT_TRUE(Program::isSamplerType(GL_SAMPLER_2D));
    EXPECT_TRUE(Program::isSamplerType(GL_SAMPLER_2D_RECT_SHADOW));
    EXPECT_TRUE(Program::isSamplerType(GL_SAMPLER_2D_ARRAY));
    EXPECT_TRUE(Program::isSamplerType(GL_UNSIGNED_INT_SAMPLER_BUFFER));
    EXPECT_FALSE(Program::isSamplerType(GL_UNSIGNED_INT_VEC2));
    EXPECT_FALSE(Program::isSamplerType(GL_UNSIGNED_INT_VEC4));
    EXPECT_FALSE(Program::isSamplerType(GL_SAMPLER_2D_MULTISAMPLE));
    EXPECT_FALSE(Program::isSamplerType(GL_FLOAT_MAT4));
}
