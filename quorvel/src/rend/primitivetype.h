#pragma once

#include <GL/glew.h>

// Draw modes; the same values are stored in the index bins of mesh files.
enum PrimitiveType
{
    PT_POINTS = 0,
    PT_LINES,
    PT_LINE_LOOP,
    PT_LINE_STRIP,
    PT_TRIANGLES,
    PT_TRIANGLE_STRIP,
    PT_TRIANGLE_FAN,
    PT_QUADS,
    PT_QUAD_STRIP,
    PT_POLYGON,
    PT_LINES_ADJACENCY,
    PT_LINE_STRIP_ADJACENCY,
    PT_TRIANGLES_ADJACENCY,
    PT_TRIANGLE_STRIP_ADJACENCY,
    PT_MAX_PRIMITIVE_TYPES
};

// The OpenGL draw mode of a primitive type. A value outside the enumeration
// yields an invalid mode, so that a draw with it fails with an OpenGL error
// instead of drawing something else.
GLenum getNativePrimitiveType(PrimitiveType type);

// The mode returned for a value outside the enumeration.
const GLenum PT_INVALID_NATIVE_MODE = 0xffffffffu;
