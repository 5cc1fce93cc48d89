/*
 * Creates a 3D texture with level 0 allocated at its full width, height and depth, then uploads or
 * mip-maps it through the bound 3D target.
 */
#include "rend/texture3d.h"

#include "core/assert.h"
#include "rend/deviceerror.h"

Texture3D::Texture3D() : Texture(TEXTURE_3D), m_width(0), m_height(0), m_depth(0) {}

bool Texture3D::create(int width, int height, int depth, PixelFormat format)
{
    m_width = width;
    m_height = height;
    m_depth = depth;
    setPixelFormat(format);
    GLuint ID = 0;
    glGenTextures(1, &ID);
    QV_CHECK_GL("Texture3D::create");
    setID(ID);
    QV_ASSERT(0 != ID);
    bind();
    TextureState state = getTextureState();
    // Both filters are set to NEAREST; a minification filter without mipmaps keeps the texture
    // usable with level 0 alone.
    state.magFilter = NEAREST;
    state.minFilter = NEAREST;
    setTextureState(state);
    // Null pixels allocate the storage without filling it.
    uploadData(0, nullptr, 0);
    unbind();
    return true;
}

void Texture3D::uploadData(int level, const void* pixels, int)
{
    GLenum inputFormat, internalFormat, dataType;
    getNativePixelFormatInfo(m_pixelFormat, inputFormat, internalFormat, dataType);
    glTexImage3D(GL_TEXTURE_3D, level, internalFormat, m_width, m_height, m_depth, 0, inputFormat, dataType, pixels);
    QV_CHECK_GL("Texture3D::uploadData");
}

void Texture3D::generateMipMaps()
{
    bind();
    glGenerateMipmap(GL_TEXTURE_3D);
    QV_CHECK_GL("Texture3D::generateMipMaps");
    unbind();
}
