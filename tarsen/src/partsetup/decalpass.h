#pragma once

#include "core/reference.h"
#include "math/matrix4.h"

#include <initializer_list>

class Node;
class Scene;
class StateSet;

// The decal pass of a part's G-buffer (node mask 1): the decal nodes, kept
// disabled for every other pass, are enabled while the scene is drawn for
// it. Null nodes are passed over; with no scene or no decal node nothing is
// drawn.
void drawDecalPass(const Reference<Scene>& scene, const Matrix4<float>& viewMatrix,
                   const Reference<StateSet>& stateSet, std::initializer_list<Reference<Node>> decalNodes);
