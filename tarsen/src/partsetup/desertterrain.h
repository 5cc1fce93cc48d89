#pragma once

#include "core/reference.h"
#include "math/vector2.h"
#include "math/vector3.h"
#include "math/vector4.h"

class Node;

// The desert floor the parts on the plateau share: the "ground" mesh drawn by
// "terrain/geometry" with its eight blend parameters and thirteen samplers
// (sand, grass, rock and snow layers, detail and roads). The parameters live
// here, and the scene's uniforms node points at them, so the object must
// outlive the scene it built (the parts hold it as a member).
class DesertTerrain
{
public:
    DesertTerrain();
    DesertTerrain(const DesertTerrain&) = delete;
    DesertTerrain& operator=(const DesertTerrain&) = delete;

    // Makes the terrain's program node, inserts it as the first child of
    // root and returns it. Below it go the uniforms, the samplers and the
    // ground model; a missing program or mesh is logged under owner (the
    // caller's name, e.g. "Intro::createScene()") and leaves the node empty.
    Reference<Node> create(Reference<Node>& root, const char* owner);

private:
    Vector4<float> m_grassParams;
    Vector4<float> m_dirtParams;
    Vector4<float> m_rockParams;
    Vector4<float> m_snowParams;
    Vector4<float> m_mapStrength;
    Vector3<float> m_texCoordScale;
    Vector2<float> m_detailParams;
    Vector2<float> m_roadParams;
};

// The dirt at the foot of the pyramids: bin 8 of "pyramid-1" drawn by
// "deferred/decals" with "dirt-decal-02". The program node is inserted after
// after, disabled (the part enables it for its decal pass, node mask 1), and
// returned; a missing program or mesh is logged under owner and leaves it
// empty.
Reference<Node> createPyramidDecals(Reference<Node>& after, const char* owner);
