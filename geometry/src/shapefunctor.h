#pragma once

#include "math/vector3.h"

// A sweep path for ShapeExtrude: maps the path parameter t (beats of the song
// in the production) to a point, the outline scale and, for oriented sweeps,
// three rotation angles. Evaluated on the worker thread that rewrites the mesh.
struct ShapeFunctor
{
    virtual ~ShapeFunctor() = default;
    // Path point at t; writes the rotation angles (radians) and the outline scale.
    virtual Vector3<float> evaluate(float t, Vector3<float>& angles, float& scale) = 0;
    // Path point at t; writes the outline scale.
    virtual Vector3<float> evaluate(float t, float& scale) = 0;
};
