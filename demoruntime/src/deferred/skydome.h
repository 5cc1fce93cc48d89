#pragma once

#include "core/reference.h"

class Node;
class Texture;

// A sky dome subgraph: the program "skydome" with cubeMap on its sampler
// "cubemap", over the mesh "skydome-1.rmsh" with every bin drawn. Returns the
// program node at the top of the chain, or null (with a log message) when the
// program or the mesh is not registered.
Reference<Node> createSkyDomeNode(const Reference<Texture>& cubeMap);
