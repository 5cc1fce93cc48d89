#pragma once

// The meaning of a vertex attribute. A program's vertex input whose name is
// the semantic's name ("POSITION" ...) receives the buffer attribute of that semantic.
enum VertexSemantic
{
    VS_POSITION = 0,
    VS_NORMAL,
    VS_COLOR,
    VS_TANGENT,
    VS_TEXCOORD,
    VS_BONE_INDEX,
    VS_BONE_WEIGHT,
    VS_UNKNOWN,
    VS_MAX_VERTEX_SEMANTICS
};

// The shader input name of a semantic; "UNKNOWN" for a value outside the enumeration.
const char* getVertexSemanticName(VertexSemantic semantic);
