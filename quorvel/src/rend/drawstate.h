#pragma once

#include <cstdint>

// Fixed-function render state as plain value records. Fill one with its
// default function, then change fields; only the Device turns them into
// OpenGL calls (through the tables of drawstatetables.h).

enum BlendOp
{
    BO_ZERO = 0,
    BO_ONE,
    BO_SRC_ALPHA,
    BO_ONE_MINUS_SRC_ALPHA,
    BO_DST_ALPHA,
    BO_ONE_MINUS_DST_ALPHA,
    BO_SRC_COLOR,
    BO_ONE_MINUS_SRC_COLOR,
    BO_DST_COLOR,
    BO_ONE_MINUS_DST_COLOR,
    BO_MAX_BLEND_OPS
};

enum BlendMode
{
    BM_ADD = 0,
    BM_MIN,
    BM_MAX,
    BM_SUBTRACT,
    BM_REVERSE_SUBTRACT,
    BM_MAX_BLEND_MODES
};

enum CompareOp
{
    CO_ALWAYS = 0,
    CO_LESS,
    CO_LEQUAL,
    CO_EQUAL,
    CO_NOTEQUAL,
    CO_GEQUAL,
    CO_GREATER,
    CO_NEVER,
    CO_MAX_COMPARE_OPS
};

enum StencilOp
{
    SO_ZERO = 0,
    SO_KEEP,
    SO_REPLACE,
    SO_INCR,
    SO_DECR,
    SO_INVERT,
    SO_INCR_WRAP,
    SO_DECR_WRAP,
    SO_MAX_STENCIL_OPS
};

enum Winding
{
    WINDING_CW = 0,
    WINDING_CCW,
    WINDING_MAX_WINDINGS
};

enum PolygonFace
{
    FACE_FRONT = 0,
    FACE_BACK,
    FACE_FRONT_AND_BACK,
    FACE_MAX_POLYGON_FACES
};

enum PolygonOffsetMode
{
    PO_FILL = 0,
    PO_LINE,
    PO_POINT,
    PO_MAX_POLYGON_OFFSET_MODES
};

struct BlendState
{
    bool enabled;
    BlendMode equation;
    BlendOp srcRGB;
    BlendOp srcAlpha;
    BlendOp dstRGB;
    BlendOp dstAlpha;
    bool colorMask[4];
    // Bit i (0..3) turns blending on for draw buffer i.
    int drawBufferMask;
};

struct DepthStencilState
{
    bool depthTest;
    bool depthWrite;
    bool depthClamp;
    float depthNear;
    float depthFar;
    CompareOp depthFunc;
    bool stencilTest;
    int stencilRef;
    // Serves as both the stencil write mask and the compare mask.
    uint32_t stencilMask;
    CompareOp stencilFunc;
    StencilOp stencilFail;
    StencilOp depthFail;
    StencilOp depthPass;
};

struct RasterizerState
{
    float pointSize;
    float lineWidth;
    bool cullEnabled;
    Winding winding;
    PolygonFace cullFace;
    bool scissorTest;
    bool clampFragmentColor;
    bool clampVertexColor;
    bool clampReadColor;
    bool polygonOffset;
    PolygonOffsetMode polygonOffsetMode;
    float polygonOffsetFactor;
    float polygonOffsetUnits;
};

const int MAX_PORTER_DUFF_BLEND_MODES = 10;

void setDefaultBlendState(BlendState& state);
void setDefaultDepthStencilState(DepthStencilState& state);
void setDefaultRasterizerState(RasterizerState& state);

// Fills the whole record with one of the Porter-Duff presets (0..9): 0 source
// over (straight alpha), 1 source over (premultiplied), 2 destination over,
// 3 source in, 4 destination in, 5 multiply, 6 maximum, 7 subtract,
// 8 additive weighted by source alpha, 9 additive.
void setPorterDuffBlendState(BlendState& state, int mode);
