#pragma once

// The first whole frame on the real data set: a few boxes on a floor, a few
// lights and one shadowed spot light, drawn by a deferred part through the
// G-buffer, the lights and its whole post-processing chain into the back
// buffer. Shared by the frame tests and the frame benchmark.

#include "blitengine.h"
#include "deferredscene.h"
#include "postprocessingblock.h"

#include "core/reference.h"
#include "math/vector3.h"
#include "rend/framebuffer.h"
#include "scenegraph/camera.h"
#include "scenegraph/light.h"

#include <string>

namespace framescene
{
// Reads the build's "data/demo.xml" as the program does, for a window of
// width x height, and makes the gradient textures. The registries are
// (re)initiated first. False with the reason in error.
bool loadDemoContent(const std::string& buildDirectory, int width, int height, std::string& error);
// Frees the shared quads and clears the registries (the context must be current).
void unloadDemoContent();

// Where a frame's stages begin and end: the shadow map, the G-buffer, the
// lights, then the chain's own stages.
typedef BlitStageObserver StageObserver;

class FrameScene : public DeferredScene
{
public:
    // The chain is built at initiate with these settings.
    explicit FrameScene(const PostProcessingSettings& settings);

    Reference<Scene> createScene() override;
    void onDraw(Reference<Device>& device, float time, float delta) override;
    void onDrawGeometry(Reference<Device>& device, const Matrix4<float>& viewMatrix, float time) override;
    void onDrawForward(Reference<Device>& device, const Matrix4<float>& viewMatrix, float time) override;

    void setStageObserver(StageObserver* observer);
    // Moves the camera (before or between frames).
    void placeCamera(const Vector3<float>& eye, const Vector3<float>& target);
    // The pixel a world point falls on in a frame of width x height (y = 0 at the bottom).
    bool project(const Vector3<float>& world, int width, int height, int& x, int& y);

private:
    PostProcessingSettings m_settings;
    Reference<Node> m_cameraNode;
    Reference<Node> m_spot;
    StageObserver* m_observer;
};

// The scene's surroundings, for tests.
extern const Vector3<float> FLOOR_POINT_IN_THE_OPEN; // floor far from every box
extern const Vector3<float> CREASE_POINT;            // floor at the foot of a box wall
extern const Vector3<float> NEAR_BOX_FACE;           // the front right edge of the nearest box
extern const Vector3<float> FAR_BOX_FACE;            // the front of the farthest box
}
