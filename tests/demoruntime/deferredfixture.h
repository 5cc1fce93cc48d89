#pragma once

// A small deferred scene on a real context for image tests: a floor and a box
// (or any meshes) drawn with the data set's own programs into a G-buffer and
// lit into "light_accumulation", which the tests read back.

#include "glcontext.h"

#include "deferredmeshes.h"
#include "deferredscene.h"

#include "core/reference.h"
#include "math/matrix4.h"
#include "math/vector3.h"
#include "math/vector4.h"
#include "rend/device.h"
#include "rend/framebuffer.h"
#include "rend/indexbin.h"
#include "rend/indexbuffer.h"
#include "rend/program.h"
#include "rend/texture.h"
#include "rend/vertexarrayobject.h"
#include "rend/vertexbuffer.h"
#include "scenegraph/camera.h"
#include "scenegraph/drawable.h"
#include "scenegraph/group.h"
#include "scenegraph/scene.h"

#include <functional>
#include <string>
#include <vector>

namespace deferredtest
{
// The part under test: its scene is whatever the test put under the root.
class TestScene : public DeferredScene
{
public:
    Reference<Scene> createScene() override { return m_builtScene; }
    // The shadow maps a part renders before the deferred frame.
    void onDraw(Reference<Device>& device, float time, float delta) override
    {
        if (m_beforeDraw)
            m_beforeDraw(device);
        DeferredScene::onDraw(device, time, delta);
    }
    Reference<Scene> m_builtScene;
    std::function<void(Reference<Device>&)> m_beforeDraw;

    using DeferredScene::m_firstLight;
    using DeferredScene::m_firstShadowLight;
    using DeferredScene::m_lightBuffer;
    using DeferredScene::m_lightPrograms;
    using DeferredScene::m_lights;
    using DeferredScene::m_lightSamplerSets;
    using DeferredScene::m_lightVAOs;
    using DeferredScene::m_projCoeffs;
    using DeferredScene::m_stateSet;
    using DeferredScene::updateLightBuffer;
    using DeferredScene::m_previousViewMatrix;
};

// Linear colour read back from the light accumulation buffer.
struct Color
{
    float r, g, b;
    float luminance() const { return 0.2126f * r + 0.7152f * g + 0.0722f * b; }
};

class DeferredTest : public testsupport::GLTest
{
protected:
    static const int WIDTH = 96;
    static const int HEIGHT = 64;

    void SetUp() override;
    void TearDown() override;

    // Programs and textures the light pass needs, the G-buffer and the light
    // accumulation framebuffers, all registered under their content names.
    bool registerContent();
    Reference<Program> loadProgram(const std::string& name);

    // A scene with a floor of half size 10 and a 2 x 2 x 2 box standing at
    // boxBase, matt, under "deferred/geometry"; cameras and lights are added
    // with setCamera and addNode.
    void buildFloorAndBox(const Vector3<float>& boxBase = Vector3<float>(0.0f, 0.0f, 0.0f), float albedo = 0.8f);
    void addNode(const Reference<Node>& node);
    // A new part with an empty scene (registered content stays).
    void resetScene();
    // A camera at eye looking at target (up +y).
    void setCamera(const Vector3<float>& eye, const Vector3<float>& target);
    // Places a light (or any node) with a translation and heading/pitch/bank.
    static void place(Node* node, const Vector3<float>& translation, const Vector3<float>& rotation);

    bool initiatePart();
    // One frame: update, draw, read back.
    void drawFrame(float time = 0.0f);
    Color pixel(int x, int y) const;
    // The pixel a world point falls on (y = 0 at the bottom); false off screen.
    bool project(const Vector3<float>& world, int& x, int& y) const;
    // project, failing the test when the point is off screen.
    bool expectOnScreen(const Vector3<float>& world, int& x, int& y) const;
    Color at(const Vector3<float>& world) const;
    // The colour of the pixel a floor point (height 0) falls on, and in exact
    // the floor point seen through that pixel's centre.
    Color atFloor(const Vector3<float>& world, Vector3<float>& exact) const;
    // A depth texture and a depth-only framebuffer for a light's shadow map.
    Reference<Framebuffer> makeShadowBuffer(int size, Reference<Texture>& depth);
    // Writes the last frame as a PNG into the test's directory and returns the path.
    std::string saveImage(const std::string& name) const;

    Reference<Device> m_device;
    Reference<TestScene> m_part;
    Reference<Scene> m_scene;
    Reference<Node> m_root;
    Reference<Node> m_camera;
    Reference<Program> m_geometryProgram;
    std::vector<float> m_pixels; // RGBA floats, bottom row first
};

// The fixture with the content registered before each test.
class DeferredContentTest : public DeferredTest
{
protected:
    void SetUp() override;
};
}
