#pragma once

#include "core/reference.h"

#include <string>
#include <vector>

class DeferredScene;
class Framebuffer;
class LightwaveSceneLoader;
class Node;

// The first steps of a part's scene construction from its LightWave scene.
// Both log under owner, the caller's name (e.g. "Intro::createScene()").

// Loads the scene's cameras below root (45 degrees, depth 0.25 to 512) into
// cameras and makes the first the part's camera, held at time 0 until the
// first update and standing in for the previous view. False, with a log
// line naming scenePath, when the scene holds no camera.
bool loadPartCameras(DeferredScene& part, LightwaveSceneLoader& loader, Reference<Node>& root,
                     std::vector<Reference<Node>>& cameras, const std::string& scenePath, const char* owner);

// Loads the scene's lights below root; the shadow-casting ones go into
// shadowLights, each with its map in shadowMaps. False when a shadow map
// could not be made (logged by the shadow caster op).
bool loadPartLights(LightwaveSceneLoader& loader, Reference<Node>& root, std::vector<Reference<Node>>& shadowLights,
                    std::vector<Reference<Framebuffer>>& shadowMaps);
