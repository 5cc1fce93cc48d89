#pragma once

#include "pngwriter.h"
#include "rmshwriter.h"

// The sky of the landscape parts: a dome mesh and the cloud picture laid over it.

// The picture "clouds": the dome's texture coordinates run u once around the
// horizon and v from the horizon (0) to the zenith (1); the picture wraps
// around in u. Dusk colours at the horizon, deep blue at the top, drifts of
// cloud lit warm from below. Top row first (v = 1).
ColorImage paintClouds(int width, int height);

// The mesh "dome": a hemisphere of the given radius around the origin seen
// from inside (triangles facing the centre), with positions, inward normals and
// texture coordinates as above, one index bin; rings from the horizon up,
// segments around it (the seam repeats its vertices for u = 0 and u = 1).
rmshwriter::MeshSource makeDomeMesh(float radius, int rings, int segments);
