/*
 * Tests the plain-data render state setters and the tables that map engine enums to OpenGL values;
 * none of these tests needs a GL context. Default-state tests fill each struct with the byte 0x5a
 * first, so any field the setter does not write would fail its check. Table and pixel-format tests
 * use TablesTest, which points a fresh Logger at a temporary file. In-range inputs must leave the
 * log empty, while out-of-range inputs must return a fallback value and log the failed assertion
 * text.
 */
#include "rend/drawstate.h"
#include "rend/drawstatetables.h"
#include "rend/matrixtype.h"
#include "rend/pixelformat.h"
#include "rend/primitivetype.h"
#include "rend/vertexsemantic.h"

#include "core/logger.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Each test gets its own Logger instance and file. TearDown destroys the instance so that the next
// test starts without one.
class TablesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_path = testsupport::makeTempDir("tables") + "/log.txt";
        Logger::destroyInstance();
        Logger::getInstance()->open(m_path);
    }
    void TearDown() override { Logger::destroyInstance(); }
    std::string log() { return testsupport::readFile(m_path); }
    std::string m_path;
};
}

TEST(DrawState, DefaultBlendStateIsDisabledAdditiveAllZeroFactors)
{
    BlendState s;
    // The 0x5a fill gives bools, enums and floats non-default bytes, so a field left unset would
    // not hold the expected value.
    std::memset(&s, 0x5a, sizeof(s));
    setDefaultBlendState(s);
    EXPECT_FALSE(s.enabled);
    EXPECT_EQ(BM_ADD, s.equation);
    EXPECT_EQ(BO_ZERO, s.srcRGB);
    EXPECT_EQ(BO_ZERO, s.srcAlpha);
    EXPECT_EQ(BO_ZERO, s.dstRGB);
    EXPECT_EQ(BO_ZERO, s.dstAlpha);
    for (bool channel : s.colorMask)
        EXPECT_TRUE(channel);
    EXPECT_EQ(0, s.drawBufferMask);
}

TEST(DrawState, DefaultDepthStencilState)
{
    DepthStencilState s;
    std::memset(&s, 0x5a, sizeof(s));
    setDefaultDepthStencilState(s);
    EXPECT_FALSE(s.depthTest);
    EXPECT_TRUE(s.depthWrite);
    EXPECT_FALSE(s.depthClamp);
    EXPECT_EQ(0.0f, s.depthNear);
    EXPECT_EQ(1.0f, s.depthFar);
    EXPECT_EQ(CO_LESS, s.depthFunc);
    EXPECT_FALSE(s.stencilTest);
    EXPECT_EQ(0, s.stencilRef);
    // A stencil mask with all bits set compares every stencil bit.
    EXPECT_EQ(0xffffffffu, s.stencilMask);
    EXPECT_EQ(CO_ALWAYS, s.stencilFunc);
    EXPECT_EQ(SO_KEEP, s.stencilFail);
    EXPECT_EQ(SO_KEEP, s.depthFail);
    EXPECT_EQ(SO_KEEP, s.depthPass);
}

TEST(DrawState, DefaultRasterizerStateCullsBackFacesOfCounterClockwiseFront)
{
    RasterizerState s;
    std::memset(&s, 0x5a, sizeof(s));
    setDefaultRasterizerState(s);
    EXPECT_EQ(1.0f, s.pointSize);
    EXPECT_EQ(1.0f, s.lineWidth);
    EXPECT_TRUE(s.cullEnabled);
    EXPECT_EQ(WINDING_CCW, s.winding);
    EXPECT_EQ(FACE_BACK, s.cullFace);
    EXPECT_FALSE(s.scissorTest);
    EXPECT_TRUE(s.clampFragmentColor);
    EXPECT_TRUE(s.clampVertexColor);
    EXPECT_TRUE(s.clampReadColor);
    EXPECT_FALSE(s.polygonOffset);
    EXPECT_EQ(PO_FILL, s.polygonOffsetMode);
    EXPECT_EQ(0.0f, s.polygonOffsetFactor);
    EXPECT_EQ(0.0f, s.polygonOffsetUnits);
}

TEST(DrawState, PorterDuffPresets)
{
    struct Case
    {
        int mode;
        BlendMode equation;
        BlendOp src;
        BlendOp dst;
    };
    // Maps preset numbers 0 to 9 to an equation and RGB factors. Modes 6 and 7 differ from mode 1
    // only in using BM_MAX or BM_SUBTRACT.
    const Case cases[] = {
        {0, BM_ADD, BO_SRC_ALPHA, BO_ONE_MINUS_SRC_ALPHA}, {1, BM_ADD, BO_ONE, BO_ONE_MINUS_SRC_ALPHA},
        {2, BM_ADD, BO_ONE_MINUS_DST_ALPHA, BO_ONE},      {3, BM_ADD, BO_DST_ALPHA, BO_ZERO},
        {4, BM_ADD, BO_ZERO, BO_SRC_ALPHA},               {5, BM_ADD, BO_DST_COLOR, BO_ZERO},
        {6, BM_MAX, BO_ONE, BO_ONE_MINUS_SRC_ALPHA},      {7, BM_SUBTRACT, BO_ONE, BO_ONE_MINUS_SRC_ALPHA},
        {8, BM_ADD, BO_SRC_ALPHA, BO_ONE},                {9, BM_ADD, BO_ONE, BO_ONE},
    };
    for (const Case& c : cases)
    {
        BlendState s;
        setDefaultBlendState(s);
        // colorMask[2] and srcAlpha are disturbed on purpose, to show that the preset resets them:
        // all four channels on and both alpha factors BO_ZERO.
        s.colorMask[2] = false;
        s.srcAlpha = BO_ONE;
        setPorterDuffBlendState(s, c.mode);
        EXPECT_TRUE(s.enabled) << c.mode;
        EXPECT_EQ(c.equation, s.equation) << c.mode;
        EXPECT_EQ(c.src, s.srcRGB) << c.mode;
        EXPECT_EQ(c.dst, s.dstRGB) << c.mode;
        EXPECT_EQ(BO_ZERO, s.srcAlpha) << c.mode;
        EXPECT_EQ(BO_ZERO, s.dstAlpha) << c.mode;
        EXPECT_TRUE(s.colorMask[0] && s.colorMask[1] && s.colorMask[2] && s.colorMask[3]) << c.mode;
        // The preset sets drawBufferMask to 1, even though the default state leaves it at 0.
        EXPECT_EQ(1, s.drawBufferMask) << c.mode;
    }
}

TEST(DrawState, StateTablesMapToOpenGL)
{
    // Samples one entry from each table; each table is indexed directly by the engine enum value.
    EXPECT_EQ(GLenum(GL_ONE_MINUS_DST_COLOR), s_blendOps[BO_ONE_MINUS_DST_COLOR]);
    EXPECT_EQ(GLenum(GL_FUNC_REVERSE_SUBTRACT), s_blendModes[BM_REVERSE_SUBTRACT]);
    EXPECT_EQ(GLenum(GL_ALWAYS), s_compareOps[CO_ALWAYS]);
    EXPECT_EQ(GLenum(GL_NEVER), s_compareOps[CO_NEVER]);
    EXPECT_EQ(GLenum(GL_ZERO), s_stencilOps[SO_ZERO]);
    EXPECT_EQ(GLenum(GL_DECR_WRAP), s_stencilOps[SO_DECR_WRAP]);
    EXPECT_EQ(GLenum(GL_CW), s_winding[WINDING_CW]);
    EXPECT_EQ(GLenum(GL_FRONT_AND_BACK), s_polygonFace[FACE_FRONT_AND_BACK]);
    EXPECT_EQ(GLenum(GL_POLYGON_OFFSET_POINT), s_polygonOffsetModes[PO_POINT]);
}

TEST_F(TablesTest, PixelFormatInfo)
{
    struct Case
    {
        PixelFormat format;
        GLenum input, internal, type;
        int channels, bits;
    };
    // bits is the total per pixel: RGBA_FP16 is 4 × 16 = 64 and DEPTH32F_STENCIL8 is 32 + 8 = 40.
    // DXT5 has only an internal format and no channel data, and PF_UNKNOWN yields zeros
    // everywhere.
    const Case cases[] = {
        {PF_RED_8, GL_RED, GL_R8, GL_UNSIGNED_BYTE, 1, 8},
        {PF_RGB_888, GL_RGB, GL_RGB8, GL_UNSIGNED_BYTE, 3, 24},
        {PF_DEPTH_24, GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT24, GL_FLOAT, 1, 24},
        {PF_DEPTH_STENCIL_24_8, GL_DEPTH_STENCIL, GL_DEPTH24_STENCIL8, GL_UNSIGNED_INT_24_8, 2, 32},
        {PF_RGBA_FP16, GL_RGBA, GL_RGBA16F, GL_HALF_FLOAT, 4, 64},
        {PF_RGB_FP32, GL_RGB, GL_RGB32F, GL_FLOAT, 3, 96},
        {PF_DEPTH_STENCIL_FP32_8, GL_DEPTH_STENCIL, GL_DEPTH32F_STENCIL8, GL_FLOAT_32_UNSIGNED_INT_24_8_REV, 2, 40},
        {PF_DXT5, 0, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, 0},
        {PF_UNKNOWN, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        // The outputs are seeded with 1 and -1, so an expected zero proves the function wrote it.
        GLenum input = 1, internal = 1, type = 1;
        getNativePixelFormatInfo(c.format, input, internal, type);
        EXPECT_EQ(c.input, input) << c.format;
        EXPECT_EQ(c.internal, internal) << c.format;
        EXPECT_EQ(c.type, type) << c.format;
        int channels = -1, bits = -1;
        getColorChannelCount(c.format, channels, bits);
        EXPECT_EQ(c.channels, channels) << c.format;
        EXPECT_EQ(c.bits, bits) << c.format;
    }
    // None of the in-range formats, PF_UNKNOWN included, may log an assertion.
    EXPECT_EQ("", log());
}

TEST_F(TablesTest, PixelFormatOutsideTheTableAssertsAndYieldsZeros)
{
    GLenum input = 1, internal = 1, type = 1;
    // One past PF_UNKNOWN lies outside the table; all three outputs are expected to be zeroed,
    // which the test checks through their sum.
    getNativePixelFormatInfo(PixelFormat(PF_UNKNOWN + 1), input, internal, type);
    EXPECT_EQ(0u, input + internal + type);
    // The assertion message carries its condition text after a tab.
    EXPECT_NE(std::string::npos, log().find("\tformat <= PF_UNKNOWN"));
}

TEST_F(TablesTest, PrimitiveTypes)
{
    // Every value below PT_MAX_PRIMITIVE_TYPES maps to itself, so the engine numbering equals the
    // GL mode numbering, up to GL_TRIANGLE_STRIP_ADJACENCY.
    for (int i = 0; i < PT_MAX_PRIMITIVE_TYPES; ++i)
        EXPECT_EQ(GLenum(i), getNativePrimitiveType(PrimitiveType(i)));
    EXPECT_EQ(GLenum(GL_TRIANGLE_STRIP_ADJACENCY), getNativePrimitiveType(PT_TRIANGLE_STRIP_ADJACENCY));
    EXPECT_EQ("", log());
    // 14 is expected to be out of range: it yields PT_INVALID_NATIVE_MODE and logs the assertion.
    EXPECT_EQ(PT_INVALID_NATIVE_MODE, getNativePrimitiveType(PrimitiveType(14)));
    EXPECT_NE(std::string::npos, log().find("\ttype < PT_MAX_PRIMITIVE_TYPES"));
}

TEST(DrawState, MatrixAndSemanticNames)
{
    EXPECT_STREQ("ProjectionMatrix", getMatrixTypeName(MT_PROJECTION_MATRIX));
    EXPECT_STREQ("ViewMatrix", getMatrixTypeName(MT_VIEW_MATRIX));
    EXPECT_STREQ("ShadowMatrix", getMatrixTypeName(MT_SHADOW_MATRIX));
    EXPECT_STREQ("NormalMatrix", getMatrixTypeName(MT_NORMAL_MATRIX));
    EXPECT_STREQ("ViewNormalMatrix", getMatrixTypeName(MT_VIEW_NORMAL_MATRIX));
    // Fifteen matrix types exist, but only five of their names are checked here.
    EXPECT_EQ(15, MT_MATRIX_COUNT);
    // The loop reads one name per semantic, so this list must have at least
    // VS_MAX_VERTEX_SEMANTICS entries.
    const char* semantics[] = {"POSITION", "NORMAL", "COLOR", "TANGENT", "TEXCOORD", "BONE_INDEX", "BONE_WEIGHT", "UNKNOWN"};
    for (int i = 0; i < VS_MAX_VERTEX_SEMANTICS; ++i)
        EXPECT_STREQ(semantics[i], getVertexSemanticName(VertexSemantic(i)));
}
