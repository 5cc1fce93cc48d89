/*
 * Fills the three render-state records with their defaults and turns a Porter-Duff preset number
 * into a blend record. Two tables indexed by preset give each preset's blend equation and its
 * source and destination colour factors. setPorterDuffBlendState reads the row of the same index
 * from both tables.
 */
#include "rend/drawstate.h"

#include "core/assert.h"

namespace
{
// Row i is the equation for preset i. Only preset 6 (BM_MAX) and preset 7 (BM_SUBTRACT) differ
// from BM_ADD.
const BlendMode s_porterDuffBlendModes[] = {
    BM_ADD, BM_ADD, BM_ADD, BM_ADD, BM_ADD, BM_ADD, BM_MAX, BM_SUBTRACT, BM_ADD, BM_ADD,
};
QV_STATIC_ASSERT_TABLE_SIZE(MAX_PORTER_DUFF_BLEND_MODES, s_porterDuffBlendModes);

struct BlendOpPair
{
    BlendOp src;
    BlendOp dst;
};

// Row i holds preset i's source and destination colour factors. For example, preset 0 adds
// SRC_ALPHA times source and ONE_MINUS_SRC_ALPHA times destination, so red at alpha 0.25 over blue
// gives (0.25, 0, 0.75).
const BlendOpPair s_porterDuffBlendOps[] = {
    {BO_SRC_ALPHA, BO_ONE_MINUS_SRC_ALPHA},
    {BO_ONE, BO_ONE_MINUS_SRC_ALPHA},
    {BO_ONE_MINUS_DST_ALPHA, BO_ONE},
    {BO_DST_ALPHA, BO_ZERO},
    {BO_ZERO, BO_SRC_ALPHA},
    {BO_DST_COLOR, BO_ZERO},
    {BO_ONE, BO_ONE_MINUS_SRC_ALPHA},
    {BO_ONE, BO_ONE_MINUS_SRC_ALPHA},
    {BO_SRC_ALPHA, BO_ONE},
    {BO_ONE, BO_ONE},
};
QV_STATIC_ASSERT_TABLE_SIZE(MAX_PORTER_DUFF_BLEND_MODES, s_porterDuffBlendOps);
}

void setDefaultBlendState(BlendState& state)
{
    // Blending starts off with every factor BO_ZERO, and drawBufferMask 0 turns blending on for no
    // draw buffer; all colour channels are written.
    state.enabled = false;
    state.equation = BM_ADD;
    state.srcRGB = BO_ZERO;
    state.srcAlpha = BO_ZERO;
    state.dstRGB = BO_ZERO;
    state.dstAlpha = BO_ZERO;
    for (bool& channel : state.colorMask)
        channel = true;
    state.drawBufferMask = 0;
}

void setDefaultDepthStencilState(DepthStencilState& state)
{
    // The depth test is off but depth writes are on, so turning depthTest on later needs no other
    // change. The all-ones stencil mask compares and writes every bit.
    state.depthTest = false;
    state.depthWrite = true;
    state.depthClamp = false;
    state.depthNear = 0.0f;
    state.depthFar = 1.0f;
    state.depthFunc = CO_LESS;
    state.stencilTest = false;
    state.stencilRef = 0;
    state.stencilMask = 0xffffffffu;
    state.stencilFunc = CO_ALWAYS;
    state.stencilFail = SO_KEEP;
    state.depthFail = SO_KEEP;
    state.depthPass = SO_KEEP;
}

void setDefaultRasterizerState(RasterizerState& state)
{
    state.pointSize = 1.0f;
    state.lineWidth = 1.0f;
    // Culling starts on, removing FACE_BACK, with WINDING_CCW as the winding.
    state.cullEnabled = true;
    state.winding = WINDING_CCW;
    state.cullFace = FACE_BACK;
    state.scissorTest = false;
    state.clampFragmentColor = true;
    state.clampVertexColor = true;
    state.clampReadColor = true;
    state.polygonOffset = false;
    state.polygonOffsetMode = PO_FILL;
    state.polygonOffsetFactor = 0.0f;
    state.polygonOffsetUnits = 0.0f;
}

void setPorterDuffBlendState(BlendState& state, int mode)
{
    // Callers pass a preset number; anything outside the table falls back to
    // "source over" rather than reading past it.
    QV_ASSERT(mode >= 0 && mode < MAX_PORTER_DUFF_BLEND_MODES);
    if (mode < 0 || mode >= MAX_PORTER_DUFF_BLEND_MODES)
        mode = 0;
    // Every field of the record is written, so nothing from an earlier preset or default state
    // survives.
    state.enabled = true;
    state.equation = s_porterDuffBlendModes[mode];
    state.srcRGB = s_porterDuffBlendOps[mode].src;
    state.dstRGB = s_porterDuffBlendOps[mode].dst;
    // Both alpha factors are BO_ZERO for every preset; only the colour factors come from the
    // table.
    state.srcAlpha = BO_ZERO;
    state.dstAlpha = BO_ZERO;
    for (bool& channel : state.colorMask)
        channel = true;
    // Mask 1 turns blending on for draw buffer 0 only.
    state.drawBufferMask = 1;
}
