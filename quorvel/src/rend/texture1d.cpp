/*
 * Creates a one-dimensional texture with level 0 allocated at the stored width, then uploads or
 * mip-maps it through the bound 1D target.
 */
#include "rend/texture1d.h"

#include "core/assert.h"
#include "rend/deviceerror.h"

Texture1D::Texture1D() : Texture(TEXTURE_1D), m_width(0) {}

bool Texture1D::create(int width, PixelFormat format)
{
    m_width = width;
    setPixelFormat(format);
    GLuint ID = 0;
    glGenTextures(1, &ID);
    QV_CHECK_GL("Texture1D::create");
    setID(ID);
    QV_ASSERT(0 != ID);
    bind();
    TextureState state = getTextureState();
    // The default minification filter uses mipmaps, which a texture with only level 0 lacks;
    // LINEAR lets it be sampled at once.
    state.minFilter = LINEAR;
    setTextureState(state);
    uploadData(0, nullptr, 0);
    unbind();
    return true;
}

void Texture1D::uploadData(int level, const void* pixels, int)
{
    GLenum inputFormat, internalFormat, dataType;
    getNativePixelFormatInfo(m_pixelFormat, inputFormat, internalFormat, dataType);
    // The third argument is ignored; the width always comes from create.
    glTexImage1D(GL_TEXTURE_1D, level, internalFormat, m_width, 0, inputFormat, dataType, pixels);
    QV_CHECK_GL("Texture1D::uploadData");
}

void Texture1D::generateMipMaps()
{
    bind();
    glGenerateMipmap(GL_TEXTURE_1D);
    QV_CHECK_GL("Texture1D::generateMipMaps");
    unbind();
}
