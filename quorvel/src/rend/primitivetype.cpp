/*
 * Translates PrimitiveType values, including the plain ints stored in the index bins of mesh
 * files, to OpenGL draw modes through a table kept in the enumeration's order.
 */
#include "rend/primitivetype.h"

#include "core/assert.h"

namespace
{
const GLenum primitiveTypes[] = {
    GL_POINTS,
    GL_LINES,
    GL_LINE_LOOP,
    GL_LINE_STRIP,
    GL_TRIANGLES,
    GL_TRIANGLE_STRIP,
    GL_TRIANGLE_FAN,
    GL_QUADS,
    GL_QUAD_STRIP,
    GL_POLYGON,
    GL_LINES_ADJACENCY,
    GL_LINE_STRIP_ADJACENCY,
    GL_TRIANGLES_ADJACENCY,
    GL_TRIANGLE_STRIP_ADJACENCY,
};
QV_STATIC_ASSERT_TABLE_SIZE(PT_MAX_PRIMITIVE_TYPES, primitiveTypes);
}

GLenum getNativePrimitiveType(PrimitiveType type)
{
    QV_ASSERT(type < PT_MAX_PRIMITIVE_TYPES);
    // The int casts also reject negative values, which the assertion above lets through.
    if (int(type) < 0 || int(type) >= int(PT_MAX_PRIMITIVE_TYPES))
        return PT_INVALID_NATIVE_MODE;
    return primitiveTypes[type];
}
