/*
 * Tests the texture classes against a live GL context. Most checks compare a texture's cached
 * TextureState with what the driver reports through glGetTexParameteriv. The tests also cover
 * creation, pixel uploads, swizzle presets chosen by pixel format, depth compare modes, compressed
 * uploads level by level, copying from the read buffer, render buffers and deletion on
 * destruction. The helpers query whatever texture is bound to the target, so each check binds the
 * texture first and unbinds it after. Tests that change pixel store alignment to 1 restore the GL
 * default of 4 before they end.
 */
#include "rend/renderbuffer.h"
#include "rend/texture1d.h"
#include "rend/texture2d.h"
#include "rend/texture3d.h"
#include "rend/texturecube.h"

#include "glcontext.h"
#include "logcapture.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{
// Adds nothing to GLTest. It gives these tests GLTest's context and its m_target.
class TextureTest : public testsupport::GLTest
{
};

// Reads one integer parameter of the texture bound to target. The -1 is only replaced if the query
// writes a value, which GL skips on error.
GLint parameter(GLenum target, GLenum name)
{
    GLint value = -1;
    glGetTexParameteriv(target, name, &value);
    return value;
}

GLenum swizzleOf(SwizzleMode mode)
{
    // Maps an engine swizzle mode to its GL enum.
    return getNativeSwizzleMode(mode);
}

// The driver's sampler state of the bound texture against the texture's cache.
void expectDriverMatchesCache(Texture& texture, const char* what)
{
    // The texture must already be bound. Each cached field is converted with the same native
    // mapping functions and compared with the driver, and what labels any failure.
    GLenum target = texture.getTarget();
    const TextureState& state = texture.getTextureState();
    EXPECT_EQ(GLint(getNativeFilterMode(state.magFilter)), parameter(target, GL_TEXTURE_MAG_FILTER)) << what;
    EXPECT_EQ(GLint(getNativeFilterMode(state.minFilter)), parameter(target, GL_TEXTURE_MIN_FILTER)) << what;
    EXPECT_EQ(GLint(getNativeWrapMode(state.wrapS)), parameter(target, GL_TEXTURE_WRAP_S)) << what;
    EXPECT_EQ(GLint(getNativeWrapMode(state.wrapT)), parameter(target, GL_TEXTURE_WRAP_T)) << what;
    EXPECT_EQ(GLint(getNativeWrapMode(state.wrapR)), parameter(target, GL_TEXTURE_WRAP_R)) << what;
    const GLenum swizzles[4] = {GL_TEXTURE_SWIZZLE_R, GL_TEXTURE_SWIZZLE_G, GL_TEXTURE_SWIZZLE_B,
                                GL_TEXTURE_SWIZZLE_A};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(GLint(swizzleOf(state.swizzle[i])), parameter(target, swizzles[i])) << what << " swizzle " << i;
    // The cached compare flag stands for GL_COMPARE_REF_TO_TEXTURE when set and GL_NONE when
    // clear.
    EXPECT_EQ(state.compare ? GLint(GL_COMPARE_REF_TO_TEXTURE) : GLint(GL_NONE),
              parameter(target, GL_TEXTURE_COMPARE_MODE))
        << what;
}

// Compares two cached states field by field: the four swizzle channels first, then filters, wraps
// and compare.
bool sameState(const TextureState& a, const TextureState& b)
{
    for (int i = 0; i < 4; ++i)
    {
        if (a.swizzle[i] != b.swizzle[i])
            return false;
    }
    return a.magFilter == b.magFilter && a.minFilter == b.minFilter && a.wrapS == b.wrapS && a.wrapT == b.wrapT &&
           a.wrapR == b.wrapR && a.compare == b.compare;
}
}

TEST_F(TextureTest, NewTexturesStartFromTheDriversInitialState)
{
    TextureState defaults;
    // setDefaultTextureState fills in the state a new texture is expected to start with.
    setDefaultTextureState(defaults);
    Reference<Texture2D> plain(new Texture2D());
    EXPECT_TRUE(sameState(defaults, plain->getTextureState()));
    EXPECT_EQ(PF_UNKNOWN, plain->getPixelFormat());
    // No GL object exists before create, so the ID is 0 and the format unknown.
    EXPECT_EQ(0u, plain->getID());

    // What a fresh object of each kind really holds, before any parameter call.
    Reference<Texture> kinds[] = {new Texture1D(), new Texture2D(), new TextureRectangle(), new Texture3D(),
                                  new TextureCube()};
    for (Reference<Texture>& texture : kinds)
    {
        GLuint id = 0;
        glGenTextures(1, &id);
        texture->setID(id);
        texture->bind();
        expectDriverMatchesCache(*texture, "fresh");
        texture->unbind();
    }
    // Rectangle textures start clamped and unfiltered by mipmaps.
    const TextureState& rectangle = kinds[2]->getTextureState();
    EXPECT_EQ(CLAMP_TO_EDGE, rectangle.wrapS);
    EXPECT_EQ(CLAMP_TO_EDGE, rectangle.wrapT);
    EXPECT_EQ(CLAMP_TO_EDGE, rectangle.wrapR);
    EXPECT_EQ(LINEAR, rectangle.minFilter);
    // The queries and binds left no GL error pending.
    EXPECT_EQ(0, testsupport::drainGLErrors());
}

TEST_F(TextureTest, EveryKindAgreesWithTheDriverAfterCreate)
{
    struct Case
    {
        const char* what;
        Reference<Texture> texture;
    };
    Reference<Texture1D> t1(new Texture1D());
    t1->create(8, PF_RGBA_8888);
    Reference<Texture2D> t2(new Texture2D());
    t2->create(8, 4, PF_RED_8);
    Reference<TextureRectangle> rect(new TextureRectangle());
    rect->create(8, 4, PF_RED_GREEN_88);
    Reference<Texture3D> t3(new Texture3D());
    t3->create(4, 4, 2, PF_RGB_888);
    Reference<TextureCube> cube(new TextureCube());
    cube->create(4, 4, PF_RGBA_8888);
    Reference<Texture2D> depth(new Texture2D());
    depth->create(8, 8, PF_DEPTH_24);
    // The cases hold base-class references to the same objects, so the loop checks every kind
    // through Texture.
    Case cases[] = {{"1d", t1.get()}, {"2d", t2.get()},   {"rectangle", rect.get()},
                    {"3d", t3.get()}, {"cube", cube.get()}, {"depth", depth.get()}};
    for (Case& c : cases)
    {
        ASSERT_NE(0u, c.texture->getID()) << c.what;
        c.texture->bind();
        expectDriverMatchesCache(*c.texture, c.what);
        // After create, minFilter is LINEAR exactly when the kind is not TEXTURE_3D.
        EXPECT_EQ(LINEAR == c.texture->getTextureState().minFilter, c.texture->getType() != TEXTURE_3D) << c.what;
        c.texture->unbind();
    }
    // A cube texture's cached R wrap is clamped, and a 3D texture's cached mag filter is NEAREST.
    EXPECT_EQ(CLAMP_TO_EDGE, cube->getTextureState().wrapR);
    EXPECT_EQ(NEAREST, t3->getTextureState().magFilter);
    EXPECT_EQ(0, testsupport::drainGLErrors());
    // No GL error was logged. The texture code writes such errors as " : GL_" followed by the
    // error name.
    EXPECT_FALSE(logContains(" : GL_"));
}

TEST_F(TextureTest, FiltersAndWrapsAreIssuedOnlyWhenTheyChange)
{
    Reference<Texture2D> texture(new Texture2D());
    texture->create(4, 4, PF_RGBA_8888);
    texture->bind();
    // Change the driver's state behind the cache's back.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ZERO);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);

    // Its own cached state again: no filter or wrap call, but swizzle and comparison are issued.
    TextureState state = texture->getTextureState();
    // Reapplies the cached state unchanged.
    texture->setTextureState(state);
    // Filter and wrap equal the cache, so no call is issued and the values set behind its back
    // stay.
    EXPECT_EQ(GL_NEAREST, parameter(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER));
    EXPECT_EQ(GL_MIRRORED_REPEAT, parameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S));
    // Swizzle and compare are issued even when unchanged, so the driver returns to the cached
    // GL_RED and GL_NONE.
    EXPECT_EQ(GL_RED, parameter(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R));
    EXPECT_EQ(GL_NONE, parameter(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE));

    // Changed fields reach the driver and the cache.
    state.magFilter = NEAREST;
    state.wrapS = CLAMP_TO_BORDER;
    state.wrapT = MIRRORED_REPEAT;
    state.compare = true;
    texture->setTextureState(state);
    EXPECT_EQ(GL_CLAMP_TO_BORDER, parameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S));
    EXPECT_EQ(GL_MIRRORED_REPEAT, parameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T));
    EXPECT_EQ(GL_COMPARE_REF_TO_TEXTURE, parameter(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE));
    // Turning compare on also sets the compare function to GL_LESS.
    EXPECT_EQ(GL_LESS, parameter(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC));
    // The cache now holds every changed field.
    EXPECT_TRUE(sameState(state, texture->getTextureState()));
    texture->unbind();
}

TEST_F(TextureTest, RectangleWrapsNeedNoCallToBeClamped)
{
    Reference<TextureRectangle> texture(new TextureRectangle());
    texture->create(4, 4, PF_RGBA_8888);
    texture->bind();
    // REPEAT is not even legal for rectangles; asking for it must reach the driver
    // (and fail there) rather than be mistaken for the state already held.
    TextureState state = texture->getTextureState();
    // The cache already holds CLAMP_TO_EDGE. REPEAT differs from it, so the call is issued and the
    // driver rejects it.
    state.wrapS = REPEAT;
    texture->setTextureState(state);
    // The GL error is logged under Texture::setTextureState.
    EXPECT_TRUE(logContains("Texture::setTextureState  +"));
    EXPECT_TRUE(logContains(" : GL_INVALID_ENUM"));
    texture->unbind();
}

TEST_F(TextureTest, CompressedAndUnknownFormatsGetNoSwizzle)
{
    Reference<Texture2D> unknown(new Texture2D());
    unknown->create(4, 4, PF_UNKNOWN);
    unknown->bind();
    // Sets a swizzle behind the cache's back to see whether setTextureState overwrites it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
    unknown->setTextureState(unknown->getTextureState());
    // For PF_UNKNOWN no swizzle is issued, so the value set behind the cache stays.
    EXPECT_EQ(GL_ONE, parameter(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G));
    unknown->unbind();

    Reference<Texture2D> dxt(new Texture2D());
    dxt->create(4, 4, PF_DXT1);
    dxt->bind();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ZERO);
    dxt->setTextureState(dxt->getTextureState());
    // The same holds for a compressed format such as DXT1.
    EXPECT_EQ(GL_ZERO, parameter(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B));
    // Nothing allocated for a compressed format.
    GLint width = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    // create allocates no level-0 storage for a compressed format, so the driver reports width 0.
    EXPECT_EQ(0, width);
    dxt->unbind();
}

TEST_F(TextureTest, DepthFormatsSampleAsShadowMapsExceptFloat)
{
    const struct
    {
        PixelFormat format;
        bool compare;
    } cases[] = {{PF_DEPTH_16, true},  {PF_DEPTH_24, true},    {PF_DEPTH_32, true},
                 {PF_DEPTH_STENCIL_24_8, true}, {PF_DEPTH_FP32, false}, {PF_DEPTH_STENCIL_FP32_8, false}};
    // Integer depth formats turn compare on; the two float depth formats leave it off.
    for (const auto& c : cases)
    {
        Reference<Texture2D> texture(new Texture2D());
        texture->create(8, 8, c.format);
        EXPECT_EQ(c.compare, texture->getTextureState().compare) << c.format;
        texture->bind();
        EXPECT_EQ(c.compare ? GLint(GL_COMPARE_REF_TO_TEXTURE) : GLint(GL_NONE),
                  parameter(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE))
            << c.format;
        if (c.compare)
        {
            // Where compare is on, the function is GL_LESS.
            EXPECT_EQ(GL_LESS, parameter(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC));
        }
        texture->unbind();
    }
    EXPECT_FALSE(logContains(" : GL_"));
}

// Runs without a GL context, since setPixelFormat only rewrites the cached swizzle.
TEST(TextureSwizzle, PixelFormatPresetsTheCachedSwizzle)
{
    const struct
    {
        PixelFormat format;
        // Single-channel formats repeat red over RGB. Red-green spreads red and puts green in
        // alpha. Depth-stencil repeats red over all four. The last two formats keep whatever
        // swizzle was there.
        SwizzleMode swizzle[4];
    } cases[] = {
        {PF_RED_8, {SWIZZLE_RED, SWIZZLE_RED, SWIZZLE_RED, SWIZZLE_ONE}},
        {PF_RED_FP32, {SWIZZLE_RED, SWIZZLE_RED, SWIZZLE_RED, SWIZZLE_ONE}},
        {PF_RED_GREEN_88, {SWIZZLE_RED, SWIZZLE_RED, SWIZZLE_RED, SWIZZLE_GREEN}},
        {PF_RGB_888, {SWIZZLE_RED, SWIZZLE_GREEN, SWIZZLE_BLUE, SWIZZLE_ONE}},
        {PF_RGBA_FP16, {SWIZZLE_RED, SWIZZLE_GREEN, SWIZZLE_BLUE, SWIZZLE_ALPHA}},
        {PF_DEPTH_STENCIL_24_8, {SWIZZLE_RED, SWIZZLE_RED, SWIZZLE_RED, SWIZZLE_RED}},
        // Left as it was:
        {PF_DEPTH_FP32, {SWIZZLE_ZERO, SWIZZLE_ONE, SWIZZLE_ZERO, SWIZZLE_ONE}},
        {PF_DXT5, {SWIZZLE_ZERO, SWIZZLE_ONE, SWIZZLE_ZERO, SWIZZLE_ONE}},
    };
    for (const auto& c : cases)
    {
        Reference<Texture2D> texture(new Texture2D());
        TextureState& state = texture->getTextureState();
        // A ZERO, ONE, ZERO, ONE pattern marks channels setPixelFormat does not touch.
        state.swizzle[0] = SWIZZLE_ZERO;
        state.swizzle[1] = SWIZZLE_ONE;
        state.swizzle[2] = SWIZZLE_ZERO;
        state.swizzle[3] = SWIZZLE_ONE;
        texture->setPixelFormat(c.format);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.swizzle[i], state.swizzle[i]) << c.format << " channel " << i;
    }
}

TEST_F(TextureTest, EachKindUploadsItsPixels)
{
    // Alignment 1 keeps rows packed. A 3x2 RGB row is 9 bytes and would be padded to 12 with the
    // default 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);

    const unsigned char line[5] = {1, 2, 3, 4, 5};
    Reference<Texture1D> t1(new Texture1D());
    t1->create(5, PF_RED_8);
    t1->bind();
    t1->uploadData(0, line, 0);
    unsigned char got1[5] = {};
    glGetTexImage(GL_TEXTURE_1D, 0, GL_RED, GL_UNSIGNED_BYTE, got1);
    t1->unbind();
    EXPECT_EQ(0, std::memcmp(line, got1, 5));

    const unsigned char rgb[3 * 3 * 2] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    // TextureRectangle is used through Reference<Texture2D>, and the read-back uses getTarget, so
    // the same upload is checked on both targets.
    for (Reference<Texture2D> t2 : {Reference<Texture2D>(new Texture2D()), Reference<Texture2D>(new TextureRectangle())})
    {
        t2->create(3, 2, PF_RGB_888);
        t2->bind();
        t2->uploadData(0, rgb, 1);
        unsigned char got[sizeof rgb] = {};
        glGetTexImage(t2->getTarget(), 0, GL_RGB, GL_UNSIGNED_BYTE, got);
        t2->unbind();
        EXPECT_EQ(0, std::memcmp(rgb, got, sizeof rgb)) << t2->getType();
    }

    unsigned char volume[2 * 2 * 3];
    for (unsigned i = 0; i < sizeof volume; ++i)
        volume[i] = static_cast<unsigned char>(10 + i);
    Reference<Texture3D> t3(new Texture3D());
    t3->create(2, 2, 3, PF_RED_8);
    t3->bind();
    t3->uploadData(0, volume, 0);
    unsigned char got3[sizeof volume] = {};
    glGetTexImage(GL_TEXTURE_3D, 0, GL_RED, GL_UNSIGNED_BYTE, got3);
    t3->unbind();
    EXPECT_EQ(0, std::memcmp(volume, got3, sizeof volume));

    Reference<TextureCube> cube(new TextureCube());
    cube->create(2, 2, PF_RGBA_8888);
    cube->bind();
    for (int side = 0; side < MAX_CUBE_SIDES; ++side)
    {
        unsigned char face[16];
        // Every byte of side n holds 40+n, so a read face shows which side landed there.
        std::fill(face, face + 16, static_cast<unsigned char>(40 + side));
        cube->uploadData(static_cast<CubeSide>(side), 0, face, 0);
    }
    // The engine's side 3 is OpenGL's -X face.
    unsigned char negativeX[16] = {};
    glGetTexImage(GL_TEXTURE_CUBE_MAP_NEGATIVE_X, 0, GL_RGBA, GL_UNSIGNED_BYTE, negativeX);
    // 40+3 is 43.
    EXPECT_EQ(43, negativeX[0]);
    unsigned char positiveY[16] = {};
    glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_Y, 0, GL_RGBA, GL_UNSIGNED_BYTE, positiveY);
    // 41 on +Y shows the engine's side 1 is OpenGL's +Y. Byte 15 is the last texel's alpha, which
    // holds the same value.
    EXPECT_EQ(41, positiveY[15]);
    cube->unbind();

    // Generating mip maps on the 1D texture raises no GL error.
    t1->generateMipMaps();
    EXPECT_EQ(0, testsupport::drainGLErrors());
    // Restores the GL default alignment of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
}

TEST_F(TextureTest, GreyFormatsSampleThroughTheirSwizzle)
{
    // Positions come from gl_VertexID, so no vertex buffer is needed. An empty VAO is still bound
    // below because a core profile draws only with one bound.
    const char* vertexSource = "#version 330 core\n"
                               "const vec2 corners[4] = vec2[](vec2(-1,-1), vec2(1,-1), vec2(-1,1), vec2(1,1));\n"
                               "void main() { gl_Position = vec4(corners[gl_VertexID], 0, 1); }\n";
    const char* fragmentSource = "#version 330 core\n"
                                 "uniform sampler2D image;\n"
                                 "out vec4 color;\n"
                                 "void main() { color = texture(image, vec2(0.5)); }\n";
    GLuint program = testsupport::buildRawProgram(vertexSource, fragmentSource);
    ASSERT_NE(0u, program);
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glUseProgram(program);

    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const struct
    {
        PixelFormat format;
        unsigned char texel[2];
        testsupport::RGBA expected;
    } cases[] = {{PF_RED_8, {100, 0}, {100, 100, 100, 255}}, {PF_RED_GREEN_88, {60, 200}, {60, 60, 60, 200}}};
    for (const auto& c : cases)
    {
        Reference<Texture2D> texture(new Texture2D());
        texture->create(1, 1, c.format);
        texture->bind();
        texture->uploadData(0, c.texel, 0);
        m_target.clear(0, 0, 0, 0);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        // Allows each channel to differ by up to 1 from the expected value.
        EXPECT_TRUE(testsupport::nearColor(c.expected, m_target.pixel(3, 3), 1))
            << c.format << " " << m_target.pixel(3, 3);
        texture->unbind();
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glUseProgram(0);
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(program);
}

TEST_F(TextureTest, CompressedUploadsWalkTheirLevels)
{
    // DXT formats need the S3TC extension, so the test is skipped without it.
    if (!GLEW_EXT_texture_compression_s3tc)
        GTEST_SKIP() << "no S3TC on this driver";
    // Level size is ceil(w/4) times ceil(h/4) blocks times block bytes: 4x2 gives 1*1*8 = 8, 1x1
    // gives 8, and 13x8 gives 4*2*16 = 128.
    EXPECT_EQ(8, getCompressedLevelSize(4, 2, 8));
    EXPECT_EQ(8, getCompressedLevelSize(1, 1, 8));
    EXPECT_EQ(4 * 2 * 16, getCompressedLevelSize(13, 8, 16));

    // A 4x2 DXT1 texture with 4 levels: 8 bytes each for 4x2, 2x1, 1x1, 1x1.
    std::vector<unsigned char> data(32, 0);
    Reference<Texture2D> dxt1(new Texture2D());
    dxt1->create(4, 2, PF_DXT1);
    dxt1->bind();
    // Uploads 4 levels from 32 bytes, 8 per level.
    dxt1->uploadCompressedData(4, data.data());
    const int sizes[4][2] = {{4, 2}, {2, 1}, {1, 1}, {1, 1}};
    for (int level = 0; level < 4; ++level)
    {
        GLint width = 0, height = 0, bytes = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &bytes);
        EXPECT_EQ(sizes[level][0], width) << level;
        EXPECT_EQ(sizes[level][1], height) << level;
        // Every level fits in one DXT1 block of 8 bytes.
        EXPECT_EQ(8, bytes) << level;
    }
    dxt1->unbind();

    // DXT5 with mip count 0 uploads one level of ((w+3)/4)*((h+3)/4)*16 bytes.
    std::vector<unsigned char> data5(getCompressedLevelSize(6, 5, 16), 0);
    Reference<Texture2D> dxt5(new Texture2D());
    dxt5->create(6, 5, PF_DXT5);
    dxt5->bind();
    dxt5->uploadCompressedData(0, data5.data());
    GLint bytes = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &bytes);
    EXPECT_EQ(64, bytes);
    dxt5->unbind();

    // Cube faces +X and +Y compressed (bits 0 and 2), the others plain RGBA, 2 levels.
    std::vector<unsigned char> cubeData(2 * (16 + 16), 0);
    Reference<TextureCube> cube(new TextureCube());
    cube->create(4, 4, PF_DXT3);
    cube->bind();
    cube->uploadCompressedData(0x05, 2, cubeData.data());
    const struct
    {
        GLenum face;
        bool compressed;
    } faces[] = {{GL_TEXTURE_CUBE_MAP_POSITIVE_X, true},  {GL_TEXTURE_CUBE_MAP_NEGATIVE_X, false},
                 {GL_TEXTURE_CUBE_MAP_POSITIVE_Y, true},  {GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, false},
                 {GL_TEXTURE_CUBE_MAP_POSITIVE_Z, false}, {GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, false}};
    for (const auto& f : faces)
    {
        for (int level = 0; level < 2; ++level)
        {
            GLint compressed = -1, width = 0;
            glGetTexLevelParameteriv(f.face, level, GL_TEXTURE_COMPRESSED, &compressed);
            glGetTexLevelParameteriv(f.face, level, GL_TEXTURE_WIDTH, &width);
            EXPECT_EQ(f.compressed ? 1 : 0, compressed) << f.face << " level " << level;
            // Level 0 is 4 wide and level 1 halves that to 2, on compressed and plain faces alike.
            EXPECT_EQ(level == 0 ? 4 : 2, width) << f.face << " level " << level;
        }
    }
    cube->unbind();
    EXPECT_EQ(0, testsupport::drainGLErrors());
}

TEST_F(TextureTest, CopySubImageTakesTheReadBuffer)
{
    // Clears the target to red so the copied texels are known.
    m_target.clear(1.0f, 0.0f, 0.0f, 1.0f);
    Reference<Texture2D> texture(new Texture2D());
    texture->create(4, 4, PF_RGBA_8888);
    texture->bind();
    // Copies a 4x4 region from the origin of the read buffer into level 0 at (0,0).
    texture->copySubImage(0, 0, 0, 0, 4, 4);
    unsigned char got[4 * 4 * 4] = {};
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, got);
    texture->unbind();
    // The first texel is red 255 and green 0, matching the cleared target.
    EXPECT_EQ(255, got[0]);
    EXPECT_EQ(0, got[1]);
}

TEST_F(TextureTest, RenderBuffersTakeNoTextureCalls)
{
    Reference<RenderBuffer> buffer(new RenderBuffer());
    // A render buffer is a Texture of type TEXTURE_RENDER_BUFFER.
    EXPECT_EQ(TEXTURE_RENDER_BUFFER, buffer->getType());
    EXPECT_TRUE(buffer->create(16, 8, PF_DEPTH_STENCIL_24_8));
    EXPECT_EQ(16, buffer->getWidth());
    EXPECT_EQ(8, buffer->getHeight());
    GLuint id = buffer->getID();
    ASSERT_NE(0u, id);
    EXPECT_TRUE(glIsRenderbuffer(id));
    GLint format = 0;
    glBindRenderbuffer(GL_RENDERBUFFER, id);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    // PF_DEPTH_STENCIL_24_8 is stored as GL_DEPTH24_STENCIL8.
    EXPECT_EQ(GL_DEPTH24_STENCIL8, format);

    TextureState before = buffer->getTextureState();
    TextureState state = before;
    state.magFilter = NEAREST;
    buffer->setTextureState(state);
    // setTextureState leaves a render buffer's cache unchanged and logs no GL error.
    EXPECT_TRUE(sameState(before, buffer->getTextureState()));
    EXPECT_FALSE(logContains(" : GL_"));

    // Binding one as a texture is refused.
    buffer->bind();
    // bind logs the failed check "m_type != TEXTURE_RENDER_BUFFER".
    EXPECT_TRUE(logContains("m_type != TEXTURE_RENDER_BUFFER"));

    buffer = nullptr;
    // Dropping the last reference deletes the GL render buffer.
    EXPECT_FALSE(glIsRenderbuffer(id));
}

TEST_F(TextureTest, DestructionDeletesTheObject)
{
    Reference<Texture2D> texture(new Texture2D());
    texture->create(2, 2, PF_RGBA_8888);
    GLuint id = texture->getID();
    EXPECT_TRUE(glIsTexture(id));
    texture = nullptr;
    // Dropping the last reference deletes the GL texture.
    EXPECT_FALSE(glIsTexture(id));
}

TEST_F(TextureTest, SizesTheDriverCannotHoldAreRefusedWithAMessage)
{
    testsupport::LogCapture log("texture-size");
    const int absurd = 999999999;
    // create returns false for a size outside the driver's range. Each refusal logs the class, the
    // size as width x height and "outside 1..".
    EXPECT_FALSE(Reference<Texture2D>(new Texture2D())->create(absurd, 512, PF_DEPTH_24));
    // A zero height is refused just like an oversized width.
    EXPECT_FALSE(Reference<Texture2D>(new Texture2D())->create(512, 0, PF_RGBA_8888));
    EXPECT_FALSE(Reference<TextureCube>(new TextureCube())->create(absurd, absurd, PF_RGBA_8888));
    EXPECT_FALSE(Reference<RenderBuffer>(new RenderBuffer())->create(absurd, 64, PF_DEPTH_24));
    EXPECT_TRUE(log.contains("Texture2D::create: size 999999999x512 outside 1.."));
    EXPECT_TRUE(log.contains("Texture2D::create: size 512x0 outside 1.."));
    EXPECT_TRUE(log.contains("TextureCube::create: size 999999999x999999999 outside 1.."));
    EXPECT_TRUE(log.contains("RenderBuffer::create: size 999999999x64 outside 1.."));
    // The refusals leave no GL error pending.
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}
