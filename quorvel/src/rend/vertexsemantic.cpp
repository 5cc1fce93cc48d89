/*
 * Maps semantics to their shader input names through a table indexed by enum value.
 */
#include "rend/vertexsemantic.h"

#include "core/assert.h"

namespace
{
const char* const s_vertexSemanticNames[] = {
    "POSITION", "NORMAL", "COLOR", "TANGENT", "TEXCOORD", "BONE_INDEX", "BONE_WEIGHT", "UNKNOWN",
};
QV_STATIC_ASSERT_TABLE_SIZE(VS_MAX_VERTEX_SEMANTICS, s_vertexSemanticNames);
}

const char* getVertexSemanticName(VertexSemantic semantic)
{
    // Out-of-range values, such as a negative cast or VS_MAX_VERTEX_SEMANTICS itself, read the
    // UNKNOWN entry rather than reading past the table.
    if (int(semantic) < 0 || int(semantic) >= int(VS_MAX_VERTEX_SEMANTICS))
        return s_vertexSemanticNames[VS_UNKNOWN];
    return s_vertexSemanticNames[semantic];
}
