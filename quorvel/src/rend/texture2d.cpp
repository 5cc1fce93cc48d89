/*
 * Creates 2D and rectangle textures and fills their levels. create checks the size against the
 * driver limit, allocates level 0 of uncompressed formats and sets the initial sampler state.
 * uploadData, uploadCompressedData and copySubImage then fill levels of the bound texture. Lower
 * mip levels come either from glGenerateMipmap or from a chain that MipmapLevels builds on the
 * processor, uploaded from level 1 on.
 */
#include "rend/texture2d.h"

#include "core/assert.h"
#include "core/logger.h"
#include "rend/deviceerror.h"
#include "rend/mipmaplevels.h"

#include <algorithm>
#include <vector>

int getCompressedBlockSize(PixelFormat format)
{
    GLenum inputFormat, internalFormat, dataType;
    getNativePixelFormatInfo(format, inputFormat, internalFormat, dataType);
    // DXT1 packs a 4x4 block into 8 bytes; the other DXT formats take 16.
    return internalFormat == GL_COMPRESSED_RGBA_S3TC_DXT1_EXT ? 8 : 16;
}

int getCompressedLevelSize(int width, int height, int blockSize)
{
    // Partial blocks count as whole ones: a 10x6 DXT1 level is 3 x 2 blocks of 8 bytes, which is
    // 48 bytes.
    return ((width + 3) / 4) * ((height + 3) / 4) * blockSize;
}

Texture2D::Texture2D() : Texture(TEXTURE_2D), m_width(0), m_height(0) {}

Texture2D::Texture2D(TextureType type) : Texture(type), m_width(0), m_height(0) {}

bool Texture2D::create(int width, int height, PixelFormat format)
{
    // A size the driver cannot hold is refused before any storage is asked for.
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    // If the query leaves the limit at 0, only the lower bound is checked.
    if (width < 1 || height < 1 || (largest > 0 && (width > largest || height > largest)))
    {
        Logger::getInstance()->logf("Texture2D::create: size %dx%d outside 1..%d", width, height, largest);
        return false;
    }
    m_width = width;
    m_height = height;
    setPixelFormat(format);
    GLuint ID = 0;
    glGenTextures(1, &ID);
    QV_CHECK_GL("Texture2D::create");
    setID(ID);
    QV_ASSERT(0 != ID);
    bind();
    TextureState state = getTextureState();
    state.minFilter = LINEAR;
    if (isShadowDepthFormat(format))
        state.compare = true;
    setTextureState(state);
    // Compressed formats get their storage from uploadCompressedData instead.
    if (format < PF_FIRST_COMPRESSED)
        uploadData(0, nullptr, 0);
    unbind();
    return true;
}

void Texture2D::uploadData(int level, const void* pixels, int)
{
    GLenum inputFormat, internalFormat, dataType;
    getNativePixelFormatInfo(m_pixelFormat, inputFormat, internalFormat, dataType);
    glTexImage2D(getTarget(), level, internalFormat, m_width, m_height, 0, inputFormat, dataType, pixels);
    QV_CHECK_GL("Texture2D::uploadData");
}

void Texture2D::generateMipMaps()
{
    bind();
    glGenerateMipmap(getTarget());
    QV_CHECK_GL("Texture2D::generateMipMaps");
    unbind();
}

int Texture2D::getMipmapChannels(PixelFormat format)
{
    switch (format)
    {
    case PF_RED_8:
        return 1;
    case PF_RED_GREEN_88:
        return 2;
    case PF_RGB_888:
        return 3;
    case PF_RGBA_8888:
        return 4;
    default:
        return 0;
    }
}

void Texture2D::generateMipMaps(const unsigned char* pixels)
{
    int channels = getMipmapChannels(m_pixelFormat);
    // Rectangle textures and null pixels also fall back, as do formats without a processor path.
    if (channels == 0 || pixels == nullptr || getTarget() != GL_TEXTURE_2D)
    {
        generateMipMaps();
        return;
    }
    std::vector<MipmapLevels::Level> levels;
    MipmapLevels::buildChain(pixels, m_width, m_height, channels, levels);
    uploadMipLevels(levels);
}

void Texture2D::uploadMipLevels(const std::vector<MipmapLevels::Level>& levels)
{
    GLenum inputFormat, internalFormat, dataType;
    getNativePixelFormatInfo(m_pixelFormat, inputFormat, internalFormat, dataType);
    // Tightly packed rows need an alignment of 1: an RGB level 5 texels wide has 15-byte rows,
    // which is not a multiple of 4. The caller's alignment is restored afterwards.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    bind();
    // Level 0 is already on the texture, so the chain starts at level 1.
    int index = 1;
    for (const MipmapLevels::Level& level : levels)
        glTexImage2D(getTarget(), index++, internalFormat, level.width, level.height, 0, inputFormat, dataType,
                     level.texels.data());
    QV_CHECK_GL("Texture2D::generateMipMaps");
    unbind();
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

void Texture2D::uploadCompressedData(int mipCount, const void* data)
{
    GLenum inputFormat, internalFormat, dataType;
    getNativePixelFormatInfo(m_pixelFormat, inputFormat, internalFormat, dataType);
    int blockSize = getCompressedBlockSize(m_pixelFormat);
    int levels = std::max(mipCount, 1);
    int width = m_width;
    int height = m_height;
    size_t offset = 0;
    for (int level = 0; level < levels; ++level)
    {
        // Dimensions halve at each level but stop at 1: an 8x2 texture with 4 levels gives 8x2,
        // 4x1, 2x1 and 1x1, and each level's data follows the previous level's.
        width = std::max(width, 1);
        height = std::max(height, 1);
        int size = getCompressedLevelSize(width, height, blockSize);
        glCompressedTexImage2D(GL_TEXTURE_2D, level, internalFormat, width, height, 0, size,
                               static_cast<const unsigned char*>(data) + offset);
        QV_CHECK_GL("Texture2D::uploadCompressedData");
        offset += static_cast<size_t>(size);
        width /= 2;
        height /= 2;
    }
}

void Texture2D::copySubImage(int xOffset, int yOffset, int x, int y, int width, int height)
{
    glCopyTexSubImage2D(getTarget(), 0, xOffset, yOffset, x, y, width, height);
    QV_CHECK_GL("Texture2D::copySubImage");
}

TextureRectangle::TextureRectangle() : Texture2D(TEXTURE_RECTANGLE)
{
    // These are set on the cache directly, with no OpenGL call, since no object exists yet.
    m_state.minFilter = LINEAR;
    m_state.wrapS = CLAMP_TO_EDGE;
    m_state.wrapT = CLAMP_TO_EDGE;
    m_state.wrapR = CLAMP_TO_EDGE;
}
