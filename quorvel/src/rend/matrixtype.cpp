/*
 * Maps each MatrixType to its uniform name through a table kept in the enumeration's order.
 * Program looks up standard matrices by these names.
 */
#include "rend/matrixtype.h"

#include "core/assert.h"

namespace
{
const char* const s_matrixTypeNames[] = {
    "ProjectionMatrix",
    "ProjectionMatrixInverse",
    "ModelViewMatrix",
    "ModelViewMatrixInverse",
    "ModelViewProjectionMatrix",
    "ModelViewProjectionMatrixInverse",
    "ViewMatrix",
    "ViewMatrixInverse",
    "TextureMatrix",
    "WorldMatrix",
    "ShadowMatrix",
    "NormalMatrix",
    "NormalMatrixInverse",
    "WorldNormalMatrix",
    "ViewNormalMatrix",
};
// Ties the table's length to MT_MATRIX_COUNT; a new enumerator needs its name added at the same
// position.
QV_STATIC_ASSERT_TABLE_SIZE(MT_MATRIX_COUNT, s_matrixTypeNames);
}

const char* getMatrixTypeName(MatrixType type)
{
    // The int casts catch negative values as well as values past the end, so neither reads outside
    // the table.
    if (int(type) < 0 || int(type) >= int(MT_MATRIX_COUNT))
        return "";
    return s_matrixTypeNames[type];
}
