#pragma once

#include "core/object.h"
#include "core/reference.h"
#include "rend/pixelformat.h"

#include <GL/glew.h>

// The kind of a texture; indexes the table of OpenGL targets.
enum TextureType
{
    TEXTURE_1D = 0,
    TEXTURE_1D_ARRAY,
    TEXTURE_2D,
    TEXTURE_2D_ARRAY,
    TEXTURE_2D_MULTISAMPLE,
    TEXTURE_2D_MULTISAMPLE_ARRAY,
    TEXTURE_3D,
    TEXTURE_CUBE,
    TEXTURE_RENDER_BUFFER,
    TEXTURE_BUFFER,
    TEXTURE_RECTANGLE,
    MAX_TEXTURE_TYPES
};

enum FilterMode
{
    NEAREST = 0,
    LINEAR,
    NEAREST_MIPMAP_NEAREST,
    LINEAR_MIPMAP_NEAREST,
    NEAREST_MIPMAP_LINEAR,
    LINEAR_MIPMAP_LINEAR,
    MAX_FILTER_MODES
};

enum WrapMode
{
    CLAMP_TO_EDGE = 0,
    REPEAT,
    CLAMP_TO_BORDER,
    MIRRORED_REPEAT,
    MAX_WRAP_MODES
};

enum SwizzleMode
{
    SWIZZLE_RED = 0,
    SWIZZLE_GREEN,
    SWIZZLE_BLUE,
    SWIZZLE_ALPHA,
    SWIZZLE_ONE,
    SWIZZLE_ZERO,
    MAX_SWIZZLE_MODES
};

// Faces of a cube map in the engine's order.
enum CubeSide
{
    CS_POSITIVE_X = 0,
    CS_POSITIVE_Y,
    CS_POSITIVE_Z,
    CS_NEGATIVE_X,
    CS_NEGATIVE_Y,
    CS_NEGATIVE_Z,
    MAX_CUBE_SIDES
};

// The sampler parameters of a texture. Callers copy a texture's cached state,
// change fields and hand it back, so unchanged fields cost no OpenGL call.
struct TextureState
{
    FilterMode magFilter;   // NEAREST or LINEAR only
    FilterMode minFilter;
    WrapMode wrapS;
    WrapMode wrapT;
    WrapMode wrapR;
    SwizzleMode swizzle[4]; // sources of the red, green, blue and alpha samples
    bool compare;           // depth comparison (shadow sampling)
};

// OpenGL's initial sampler state of a new texture: LINEAR magnification,
// NEAREST_MIPMAP_LINEAR minification, REPEAT wraps, identity swizzle, no comparison.
void setDefaultTextureState(TextureState& state);

// OpenGL target of a texture kind.
GLenum getNativeTextureType(TextureType type);
GLenum getNativeFilterMode(FilterMode mode);
GLenum getNativeWrapMode(WrapMode mode);
GLenum getNativeSwizzleMode(SwizzleMode mode);
// The face target OpenGL uses for a side in the engine's order.
GLenum getNativeCubeSide(CubeSide side);

// Base of every texture kind and of render buffers: one OpenGL object, its
// kind, pixel format and the sampler state last issued for it.
class Texture : public Object
{
public:
    explicit Texture(TextureType type);
    ~Texture() override;

    void destroy();
    void bind();
    void unbind();

    // Issues the state to the texture bound to this texture's target: filters
    // and wraps only where they differ from the cache; swizzle (uncompressed
    // formats) and comparison every time.
    void setTextureState(const TextureState& state);
    TextureState& getTextureState() { return m_state; }

    TextureType getType() const { return m_type; }
    GLenum getTarget() const { return getNativeTextureType(m_type); }

    // Stores the format and presets the cached swizzle to its natural channel
    // mapping (grey formats repeat red, for instance); no OpenGL call.
    void setPixelFormat(PixelFormat format);
    PixelFormat getPixelFormat() const { return m_pixelFormat; }

    void setID(unsigned int id) { m_ID = id; }
    unsigned int getID() const { return m_ID; }

protected:
    TextureState m_state;
    TextureType m_type;
    PixelFormat m_pixelFormat;
    unsigned int m_ID;
};

// Formats below this one are uncompressed and have client-side data.
const int PF_FIRST_COMPRESSED = PF_DXT1;

// Whether the format is a depth format that samples as a shadow map by default.
bool isShadowDepthFormat(PixelFormat format);
