/*
 * Maps the engine's texture enums to OpenGL values and keeps a Texture's sampler state cached
 * beside its OpenGL object. Callers bind the texture, copy getTextureState, change fields and pass
 * the copy to setTextureState. That call sends filters and wraps only where they differ from the
 * cache, and sends swizzle and comparison on every call. setPixelFormat only presets the cached
 * swizzle, so its channel mapping reaches OpenGL at the next setTextureState.
 */
#include "rend/texture.h"

#include "core/assert.h"
#include "rend/deviceerror.h"

namespace
{
// Indexed by TextureType, so the entries must stay in the enum's order; the same holds for each
// table below.
const GLenum textureType[] = {
    GL_TEXTURE_1D,
    GL_TEXTURE_1D_ARRAY,
    GL_TEXTURE_2D,
    GL_TEXTURE_2D_ARRAY,
    GL_TEXTURE_2D_MULTISAMPLE,
    GL_TEXTURE_2D_MULTISAMPLE_ARRAY,
    GL_TEXTURE_3D,
    GL_TEXTURE_CUBE_MAP,
    GL_RENDERBUFFER,
    GL_TEXTURE_BUFFER,
    GL_TEXTURE_RECTANGLE,
};
QV_STATIC_ASSERT_TABLE_SIZE(MAX_TEXTURE_TYPES, textureType);

const GLenum filterModes[] = {
    GL_NEAREST,
    GL_LINEAR,
    GL_NEAREST_MIPMAP_NEAREST,
    GL_LINEAR_MIPMAP_NEAREST,
    GL_NEAREST_MIPMAP_LINEAR,
    GL_LINEAR_MIPMAP_LINEAR,
};
QV_STATIC_ASSERT_TABLE_SIZE(MAX_FILTER_MODES, filterModes);

const GLenum wrapModes[] = {
    GL_CLAMP_TO_EDGE,
    GL_REPEAT,
    GL_CLAMP_TO_BORDER,
    GL_MIRRORED_REPEAT,
};
QV_STATIC_ASSERT_TABLE_SIZE(MAX_WRAP_MODES, wrapModes);

const GLenum swizzleModes[] = {
    GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA, GL_ONE, GL_ZERO,
};
QV_STATIC_ASSERT_TABLE_SIZE(MAX_SWIZZLE_MODES, swizzleModes);

const GLenum uncompressedCubeSide[] = {
    GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_POSITIVE_Z,
    GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
};
QV_STATIC_ASSERT_TABLE_SIZE(MAX_CUBE_SIDES, uncompressedCubeSide);

// Parameter names for the four swizzle slots, in the red, green, blue, alpha order of
// TextureState::swizzle.
const GLenum swizzleParameters[4] = {
    GL_TEXTURE_SWIZZLE_R,
    GL_TEXTURE_SWIZZLE_G,
    GL_TEXTURE_SWIZZLE_B,
    GL_TEXTURE_SWIZZLE_A,
};

void setSwizzle(TextureState& state, SwizzleMode r, SwizzleMode g, SwizzleMode b, SwizzleMode a)
{
    state.swizzle[0] = r;
    state.swizzle[1] = g;
    state.swizzle[2] = b;
    state.swizzle[3] = a;
}

template <class T>
GLenum lookup(const GLenum* table, int count, T value)
{
    // Values outside the table give GL_INVALID_ENUM rather than an out-of-bounds read.
    if (static_cast<int>(value) < 0 || static_cast<int>(value) >= count)
        return GL_INVALID_ENUM;
    return table[value];
}

// Sends one filter or wrap parameter when it differs from the cached value.
template <class T>
void updateParameter(GLenum target, GLenum parameter, T value, T& cached, GLenum (*native)(T))
{
    // The cache is updated only after the call, so it records what OpenGL was last told.
    if (value == cached)
        return;
    glTexParameteri(target, parameter, native(value));
    QV_CHECK_GL("Texture::setTextureState");
    cached = value;
}
}

void setDefaultTextureState(TextureState& state)
{
    state.magFilter = LINEAR;
    state.minFilter = NEAREST_MIPMAP_LINEAR;
    state.wrapS = REPEAT;
    state.wrapT = REPEAT;
    state.wrapR = REPEAT;
    setSwizzle(state, SWIZZLE_RED, SWIZZLE_GREEN, SWIZZLE_BLUE, SWIZZLE_ALPHA);
    state.compare = false;
}

GLenum getNativeTextureType(TextureType type)
{
    return lookup(textureType, MAX_TEXTURE_TYPES, type);
}

GLenum getNativeFilterMode(FilterMode mode)
{
    return lookup(filterModes, MAX_FILTER_MODES, mode);
}

GLenum getNativeWrapMode(WrapMode mode)
{
    return lookup(wrapModes, MAX_WRAP_MODES, mode);
}

GLenum getNativeSwizzleMode(SwizzleMode mode)
{
    return lookup(swizzleModes, MAX_SWIZZLE_MODES, mode);
}

GLenum getNativeCubeSide(CubeSide side)
{
    return lookup(uncompressedCubeSide, MAX_CUBE_SIDES, side);
}

bool isShadowDepthFormat(PixelFormat format)
{
    // These four depth formats are also the ones that setPixelFormat spreads to all four channels.
    return format == PF_DEPTH_16 || format == PF_DEPTH_24 || format == PF_DEPTH_32 || format == PF_DEPTH_STENCIL_24_8;
}

Texture::Texture(TextureType type) : m_type(type), m_pixelFormat(PF_UNKNOWN), m_ID(0)
{
    setDefaultTextureState(m_state);
}

Texture::~Texture()
{
    if (m_ID != 0)
        destroy();
}

void Texture::destroy()
{
    // Render buffers are a separate kind of OpenGL object and need their own delete call.
    if (m_type == TEXTURE_RENDER_BUFFER)
    {
        glDeleteRenderbuffers(1, &m_ID);
        QV_CHECK_GL("Texture::destroy");
    }
    else
    {
        glDeleteTextures(1, &m_ID);
        QV_CHECK_GL("Texture::destroy");
    }
    m_ID = 0;
}

void Texture::bind()
{
    QV_ASSERT(m_type != TEXTURE_RENDER_BUFFER);
    QV_ASSERT(0 != m_ID);
    // Render buffers have no texture binding, so they are skipped.
    if (m_type == TEXTURE_RENDER_BUFFER)
        return;
    glBindTexture(getTarget(), m_ID);
    QV_CHECK_GL("Texture::bind");
}

void Texture::unbind()
{
    QV_ASSERT(m_type != TEXTURE_RENDER_BUFFER);
    QV_ASSERT(0 != m_ID);
    if (m_type == TEXTURE_RENDER_BUFFER)
        return;
    glBindTexture(getTarget(), 0);
    QV_CHECK_GL("Texture::unbind");
}

void Texture::setTextureState(const TextureState& state)
{
    QV_ASSERT(0 != m_ID);
    QV_ASSERT(state.magFilter <= LINEAR);
    QV_ASSERT(state.minFilter <= LINEAR_MIPMAP_LINEAR);
    QV_ASSERT(state.wrapS <= MIRRORED_REPEAT);
    QV_ASSERT(state.wrapT <= MIRRORED_REPEAT);
    QV_ASSERT(state.wrapR <= MIRRORED_REPEAT);
    // Render buffers have no sampler parameters, so nothing is sent and the cache is left as it
    // was.
    if (m_type == TEXTURE_RENDER_BUFFER)
        return;

    // Every call below goes to whatever texture is bound on this target, so the caller must bind
    // this texture first.
    GLenum target = getTarget();
    updateParameter(target, GL_TEXTURE_MAG_FILTER, state.magFilter, m_state.magFilter, getNativeFilterMode);
    updateParameter(target, GL_TEXTURE_MIN_FILTER, state.minFilter, m_state.minFilter, getNativeFilterMode);
    updateParameter(target, GL_TEXTURE_WRAP_S, state.wrapS, m_state.wrapS, getNativeWrapMode);
    updateParameter(target, GL_TEXTURE_WRAP_T, state.wrapT, m_state.wrapT, getNativeWrapMode);
    updateParameter(target, GL_TEXTURE_WRAP_R, state.wrapR, m_state.wrapR, getNativeWrapMode);

    // Compressed formats skip the swizzle, and their cached swizzle stays unchanged.
    if (m_pixelFormat < PF_FIRST_COMPRESSED)
    {
        for (int i = 0; i < 4; ++i)
        {
            glTexParameteri(target, swizzleParameters[i], getNativeSwizzleMode(state.swizzle[i]));
            QV_CHECK_GL("Texture::setTextureState");
            m_state.swizzle[i] = state.swizzle[i];
        }
    }

    // Comparison is sent on every call. When it is on, a sample passes if the reference value is
    // less than the stored depth.
    glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, state.compare ? GL_COMPARE_REF_TO_TEXTURE : GL_NONE);
    QV_CHECK_GL("Texture::setTextureState");
    if (state.compare)
    {
        glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LESS);
        QV_CHECK_GL("Texture::setTextureState");
    }
    m_state.compare = state.compare;
}

void Texture::setPixelFormat(PixelFormat format)
{
    m_pixelFormat = format;
    // Each case presets the cache: PF_RED_8 becomes (red, red, red, one), so a single-channel
    // texture samples as opaque grey. Formats not listed keep the swizzle they already had.
    switch (format)
    {
    case PF_RED_8:
    case PF_RED_FP16:
    case PF_RED_FP32:
        setSwizzle(m_state, SWIZZLE_RED, SWIZZLE_RED, SWIZZLE_RED, SWIZZLE_ONE);
        break;
    case PF_RED_GREEN_88:
        setSwizzle(m_state, SWIZZLE_RED, SWIZZLE_RED, SWIZZLE_RED, SWIZZLE_GREEN);
        break;
    case PF_RGB_888:
        setSwizzle(m_state, SWIZZLE_RED, SWIZZLE_GREEN, SWIZZLE_BLUE, SWIZZLE_ONE);
        break;
    case PF_RGBA_8888:
    case PF_RGBA_FP16:
    case PF_RGBA_FP32:
        setSwizzle(m_state, SWIZZLE_RED, SWIZZLE_GREEN, SWIZZLE_BLUE, SWIZZLE_ALPHA);
        break;
    case PF_DEPTH_16:
    case PF_DEPTH_24:
    case PF_DEPTH_32:
    // Depth formats repeat the depth value in all four channels.
    case PF_DEPTH_STENCIL_24_8:
        setSwizzle(m_state, SWIZZLE_RED, SWIZZLE_RED, SWIZZLE_RED, SWIZZLE_RED);
        break;
    default:
        break;
    }
}
