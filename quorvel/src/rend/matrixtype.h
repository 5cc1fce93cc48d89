#pragma once

// The fifteen standard matrices. The value is the Device's slot and the bit
// of a program's standard-uniform mask; 0..10 are 4x4, 11..14 are 3x3.
enum MatrixType
{
    MT_PROJECTION_MATRIX = 0,
    MT_PROJECTION_MATRIX_INVERSE,
    MT_MODEL_VIEW_MATRIX,
    MT_MODEL_VIEW_MATRIX_INVERSE,
    MT_MODEL_VIEW_PROJECTION_MATRIX,
    MT_MODEL_VIEW_PROJECTION_MATRIX_INVERSE,
    MT_VIEW_MATRIX,
    MT_VIEW_MATRIX_INVERSE,
    MT_TEXTURE_MATRIX,
    MT_WORLD_MATRIX,
    MT_SHADOW_MATRIX,
    MT_NORMAL_MATRIX,
    MT_NORMAL_MATRIX_INVERSE,
    MT_WORLD_NORMAL_MATRIX,
    MT_VIEW_NORMAL_MATRIX,
    MT_MATRIX_COUNT
};

// The uniform name of a standard matrix ("ProjectionMatrix" ...); empty for a
// value outside the enumeration.
const char* getMatrixTypeName(MatrixType type);
