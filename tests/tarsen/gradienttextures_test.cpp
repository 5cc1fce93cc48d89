/*
 * Checks that createGradientTextures registers "intro_gradient" as a 1D texture with linear
 * filtering and edge clamping, and reads its texels back from OpenGL to compare them. Given a
 * folder that has no gradient file, the texels form a grey ramp. If "intro_gradient.grad" holds
 * GRADIENT_BYTES raw RGB bytes, those bytes are uploaded in file order. The fixture brings the
 * texture registry up after the GL context and takes it down before the context, the reverse of
 * setup.
 */
#include "gradienttextures.h"

#include "gradientfile.h"

#include "glcontext.h"
#include "rend/texture1d.h"
#include "rend/textureregistry.h"

#include <fstream>
#include <vector>

namespace
{
class GradientTextures : public testsupport::GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        TextureRegistry::initiate();
    }
    void TearDown() override
    {
        TextureRegistry::terminate();
        GLTest::TearDown();
    }

    // The registered "intro_gradient" read back from OpenGL.
    std::vector<unsigned char> readIntroGradient()
    {
        Reference<Texture>& texture = TextureRegistry::get("intro_gradient");
        // A missing or wrongly typed texture returns an empty vector, so the caller's size
        // assertion fails instead of dereferencing null.
        EXPECT_TRUE(texture != 0);
        if (texture == 0)
            return {};
        Texture1D* texture1D = dynamic_cast<Texture1D*>(texture.get());
        EXPECT_NE(nullptr, texture1D);
        if (!texture1D)
            return {};
        EXPECT_EQ(GRADIENT_ENTRIES, texture1D->getWidth());
        EXPECT_EQ(LINEAR, texture1D->getTextureState().magFilter);
        EXPECT_EQ(LINEAR, texture1D->getTextureState().minFilter);
        EXPECT_EQ(CLAMP_TO_EDGE, texture1D->getTextureState().wrapS);

        // Three bytes per texel: the tests index texel i at i * 3 + c.
        std::vector<unsigned char> pixels(GRADIENT_BYTES);
        texture1D->bind();
        // Packs the read tightly, with no row padding, so the bytes written fit exactly into the
        // GRADIENT_BYTES buffer.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_1D, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        GLint minFilter = 0, wrap = 0;
        // Reads the driver's own parameters so the check covers what reached OpenGL, not only the
        // wrapper's recorded state.
        glGetTexParameteriv(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTexParameteriv(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, &wrap);
        EXPECT_EQ(GL_LINEAR, minFilter);
        EXPECT_EQ(GL_CLAMP_TO_EDGE, wrap);
        texture1D->unbind();
        return pixels;
    }
};
}

TEST_F(GradientTextures, WithoutTheFileTheGradientIsAGreyRampFromBlackToWhite)
{
    ASSERT_TRUE(createGradientTextures(tempDir() + "/"));
    std::vector<unsigned char> pixels = readIntroGradient();
    ASSERT_EQ(size_t(GRADIENT_BYTES), pixels.size());
    // Every channel of texel i must equal i; for example, texel 100 is (100, 100, 100).
    for (int i = 0; i < GRADIENT_ENTRIES; ++i)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(i, pixels[i * 3 + c]) << "texel " << i;
}

TEST_F(GradientTextures, TheFileGivesTheTexelsInOrder)
{
    std::vector<unsigned char> colours(GRADIENT_BYTES);
    for (int i = 0; i < GRADIENT_ENTRIES; ++i)
    {
        // Each channel follows a different pattern, so swapped channels or reversed texels show
        // up; for example, texel 10 is (245, 5, 70).
        colours[i * 3 + 0] = static_cast<unsigned char>(255 - i);
        colours[i * 3 + 1] = static_cast<unsigned char>(i / 2);
        colours[i * 3 + 2] = static_cast<unsigned char>((i * 7) & 255);
    }
    // The file is bare RGB bytes with no header, named after the texture, in the folder passed
    // below.
    std::ofstream(tempDir() + "/intro_gradient.grad", std::ios::binary)
        .write(reinterpret_cast<const char*>(colours.data()), GRADIENT_BYTES);

    ASSERT_TRUE(createGradientTextures(tempDir() + "/"));
    EXPECT_EQ(colours, readIntroGradient());
}
