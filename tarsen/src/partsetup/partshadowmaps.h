#pragma once

#include "core/reference.h"

#include <vector>

class DeferredScene;
class Device;
class Framebuffer;
class Node;

// Draws the shadow map of each shadow-casting light of a part (as the
// shadow caster op collected them: spot and projective lights, each with its
// map) from the scene's shadow casters (node mask 2). With enabledOnly,
// lights switched off this frame are passed over. Gives the number of maps
// drawn.
int drawPartShadowMaps(DeferredScene& part, Reference<Device>& device, std::vector<Reference<Node>>& lights,
                       std::vector<Reference<Framebuffer>>& maps, bool enabledOnly);
