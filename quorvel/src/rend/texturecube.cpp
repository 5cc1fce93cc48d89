/*
 * Creates and fills OpenGL cube-map textures. create checks the size against the driver limit,
 * makes the name, sets the wrap and filter state and, for uncompressed formats, allocates level 0
 * of each face through uploadData; compressed formats get their storage from uploadCompressedData.
 * Both upload methods work on whatever cube map is bound, so callers bind first, while create and
 * generateMipMaps bind and unbind on their own. Both upload paths take their GL formats from the
 * stored pixel format.
 */
#include "rend/texturecube.h"

#include "core/assert.h"
#include "core/logger.h"
#include "rend/deviceerror.h"
#include "rend/texture2d.h"

#include <algorithm>

namespace
{
// OpenGL's own face order, used by compressed uploads.
const GLenum compressedCubside[] = {
    GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_Y,
    GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
};
QV_STATIC_ASSERT_TABLE_SIZE(MAX_CUBE_SIDES, compressedCubside);
}

TextureCube::TextureCube() : Texture(TEXTURE_CUBE), m_width(0), m_height(0) {}

bool TextureCube::create(int width, int height, PixelFormat format)
{
    // A size the driver cannot hold is refused before any storage is asked for.
    GLint largest = 0;
    glGetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &largest);
    // A limit of 0 from the query skips the upper check and leaves only the lower bound; with a
    // limit of 2048, 4096x4096 is refused and 1x1 accepted.
    if (width < 1 || height < 1 || (largest > 0 && (width > largest || height > largest)))
    {
        Logger::getInstance()->logf("TextureCube::create: size %dx%d outside 1..%d", width, height, largest);
        return false;
    }
    m_width = width;
    m_height = height;
    // uploadData below reads the stored pixel format, so it is set before the allocations.
    setPixelFormat(format);
    GLuint ID = 0;
    glGenTextures(1, &ID);
    QV_CHECK_GL("TextureCube::create");
    setID(ID);
    QV_ASSERT(0 != ID);
    // The filter state and the level-0 allocations apply to the bound texture, so the new name is
    // bound before them and unbound after them.
    bind();
    TextureState state = getTextureState();
    state.minFilter = LINEAR;
    state.wrapS = CLAMP_TO_EDGE;
    state.wrapT = CLAMP_TO_EDGE;
    state.wrapR = CLAMP_TO_EDGE;
    setTextureState(state);
    if (format < PF_FIRST_COMPRESSED)
    {
        // Null pixels allocate m_width x m_height storage for each face without filling it.
        for (int side = 0; side < MAX_CUBE_SIDES; ++side)
            uploadData(static_cast<CubeSide>(side), 0, nullptr, 0);
    }
    unbind();
    return true;
}

void TextureCube::uploadData(CubeSide side, int level, const void* pixels, int)
{
    QV_ASSERT(side >= CS_POSITIVE_X && side < MAX_CUBE_SIDES);
    GLenum inputFormat, internalFormat, dataType;
    getNativePixelFormatInfo(m_pixelFormat, inputFormat, internalFormat, dataType);
    glTexImage2D(getNativeCubeSide(side), level, internalFormat, m_width, m_height, 0, inputFormat, dataType, pixels);
    QV_CHECK_GL("TextureCube::uploadData");
}

void TextureCube::generateMipMaps()
{
    bind();
    glGenerateMipmap(GL_TEXTURE_CUBE_MAP);
    QV_CHECK_GL("TextureCube::generateMipMaps");
    unbind();
}

void TextureCube::uploadCompressedData(int sideMask, int mipCount, const void* data)
{
    GLenum inputFormat, internalFormat, dataType;
    getNativePixelFormatInfo(m_pixelFormat, inputFormat, internalFormat, dataType);
    int blockSize = getCompressedBlockSize(m_pixelFormat);
    // A mipCount of 0 or less still uploads one level.
    int levels = std::max(mipCount, 1);
    size_t offset = 0;
    // Data is read face by face, with each face's levels in order, and offset advances only on
    // faces whose mask bit is set; for mask 5 and mipCount 2, +X levels 0 and 1 then +Y levels 0
    // and 1 come from data, and the other faces get empty levels.
    for (int i = 0; i < MAX_CUBE_SIDES; ++i)
    {
        int width = m_width;
        int height = m_height;
        for (int level = 0; level < levels; ++level)
        {
            // Halving is held at 1 so that non-square sizes stay valid: 8x2 gives 8x2, 4x1, 2x1
            // and 1x1.
            width = std::max(width, 1);
            height = std::max(height, 1);
            if (sideMask & (1 << i))
            {
                int size = getCompressedLevelSize(width, height, blockSize);
                glCompressedTexImage2D(compressedCubside[i], level, internalFormat, width, height, 0, size,
                                       static_cast<const unsigned char*>(data) + offset);
                QV_CHECK_GL("TextureCube::uploadCompressedData");
                offset += static_cast<size_t>(size);
            }
            else
            {
                // Faces outside the mask still get storage at each level, as RGBA with no data.
                glTexImage2D(compressedCubside[i], level, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                             nullptr);
                QV_CHECK_GL("TextureCube::uploadCompressedData");
            }
            width /= 2;
            height /= 2;
        }
    }
}
