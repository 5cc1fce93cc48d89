/*
 * Maps each render-state enumeration to its OpenGL value by array index, so every table's order
 * must follow the enumerator order in drawstate.h. For example, s_blendOps[BO_SRC_ALPHA] is index
 * 2, which is GL_SRC_ALPHA. Each table is followed by a size check against its enumeration's count
 * entry.
 */
#pragma once

#include "core/assert.h"
#include "rend/drawstate.h"

#include <GL/glew.h>

// OpenGL values of the render-state enumerations, indexed by the enumerator.
// Only the Device issues these.

inline constexpr GLenum s_blendOps[] = {
    GL_ZERO,      GL_ONE,           GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
    GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR,
};
QV_STATIC_ASSERT_TABLE_SIZE(BO_MAX_BLEND_OPS, s_blendOps);

// BM_SUBTRACT maps to GL_FUNC_SUBTRACT (source minus destination), and BM_REVERSE_SUBTRACT maps to
// destination minus source.
inline constexpr GLenum s_blendModes[] = {
    GL_FUNC_ADD, GL_MIN, GL_MAX, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT,
};
QV_STATIC_ASSERT_TABLE_SIZE(BM_MAX_BLEND_MODES, s_blendModes);

inline constexpr GLenum s_compareOps[] = {
    GL_ALWAYS, GL_LESS, GL_LEQUAL, GL_EQUAL, GL_NOTEQUAL, GL_GEQUAL, GL_GREATER, GL_NEVER,
};
QV_STATIC_ASSERT_TABLE_SIZE(CO_MAX_COMPARE_OPS, s_compareOps);

inline constexpr GLenum s_stencilOps[] = {
    GL_ZERO, GL_KEEP, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP,
};
QV_STATIC_ASSERT_TABLE_SIZE(SO_MAX_STENCIL_OPS, s_stencilOps);

inline constexpr GLenum s_winding[] = {GL_CW, GL_CCW};
QV_STATIC_ASSERT_TABLE_SIZE(WINDING_MAX_WINDINGS, s_winding);

inline constexpr GLenum s_polygonFace[] = {GL_FRONT, GL_BACK, GL_FRONT_AND_BACK};
QV_STATIC_ASSERT_TABLE_SIZE(FACE_MAX_POLYGON_FACES, s_polygonFace);

// Each value is a separate glEnable capability, one for each polygon mode, rather than an argument
// to a single call.
inline constexpr GLenum s_polygonOffsetModes[] = {
    GL_POLYGON_OFFSET_FILL, GL_POLYGON_OFFSET_LINE, GL_POLYGON_OFFSET_POINT,
};
QV_STATIC_ASSERT_TABLE_SIZE(PO_MAX_POLYGON_OFFSET_MODES, s_polygonOffsetModes);
