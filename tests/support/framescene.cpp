/*
 * Loads the demo content into the global registries and builds a small dusk scene for deferred
 * rendering tests. loadDemoContent has to succeed before createScene, which looks up the geometry
 * program, the spot shadow framebuffer and the backbuffer by name and returns an empty scene if
 * any is missing. Each frame draws the spot's shadow map and then the deferred pass, reporting the
 * "shadow map", "g-buffer" and "lights" stages to an optional StageObserver across onDraw,
 * onDrawGeometry and onDrawForward. project maps a world point to pixel coordinates through the
 * current camera.
 */
#include "framescene.h"

#include "contentreader.h"
#include "deferredmeshes.h"
#include "gradienttextures.h"
#include "multipassengine.h"

#include "rend/device.h"
#include "rend/framebufferregistry.h"
#include "rend/meshregistry.h"
#include "rend/programregistry.h"
#include "rend/textureregistry.h"
#include "scenegraph/group.h"
#include "scenegraph/lights.h"
#include "scenegraph/nodeutils.h"
#include "scenegraph/scene.h"
#include "scenegraph/statenodes.h"
#include "sound/song.h"
#include "sound/sounddevice.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace framescene
{
const Vector3<float> FLOOR_POINT_IN_THE_OPEN(-5.5f, 0.0f, -1.0f);
const Vector3<float> CREASE_POINT(0.0f, 0.05f, 1.08f);
const Vector3<float> NEAR_BOX_FACE(1.0f, 1.0f, 1.0f);
const Vector3<float> FAR_BOX_FACE(-4.0f, 1.5f, -13.0f);

namespace
{
typedef Vector3<float> V3;

void place(Node* node, const V3& translation, const V3& rotation)
{
    Transform& transform = node->getTransform();
    transform.m_translation = translation;
    transform.m_rotation = rotation;
    // The flags are or-ed in, so other flags on the transform are kept.
    transform.m_flags |= TF_TRANSLATION | TF_ROTATION;
}

// Heading and pitch that turn a camera's -z towards direction d.
V3 lookRotation(V3 d)
{
    d.normalize();
    // Heading is atan2(x, -z) and pitch asin(-y): direction (0, 0, -1) gives (0, 0), and (1, 0, 0)
    // gives a heading of pi/2.
    return V3(std::atan2(d.x, -d.z), std::asin(-d.y), 0.0f);
}

// The same for a light, which shines along its +z.
V3 lightRotation(V3 d)
{
    d.normalize();
    // Mirrors lookRotation for +z: direction (0, 0, 1) gives (0, 0).
    return V3(std::atan2(-d.x, d.z), std::asin(d.y), 0.0f);
}

void addChild(const Reference<Node>& parent, Node* child)
{
    NodeConnector::insertChildSibling(parent, Reference<Node>(child), true);
}

void initiateRegistries()
{
    TextureRegistry::initiate();
    FramebufferRegistry::initiate();
    ProgramRegistry::initiate();
    MeshRegistry::initiate();
}
}

bool loadDemoContent(const std::string& buildDirectory, int width, int height, std::string& error)
{
    // Unloading first lets repeated calls start from empty registries.
    unloadDemoContent();
    initiateRegistries();
    std::error_code code;
    std::filesystem::path previous = std::filesystem::current_path(code);
    // The content paths are relative ("data/..."), so they are read from the build directory; the
    // previous directory is restored at the end whether loading worked or not.
    std::filesystem::current_path(buildDirectory, code);
    if (code)
    {
        error = "cannot enter " + buildDirectory + ": " + code.message();
        return false;
    }
    // An existing driver choice is kept; otherwise the dummy driver means no audio hardware is
    // needed.
    if (std::getenv("SDL_AUDIODRIVER") == nullptr)
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    bool ok = true;
    {
        Reference<SoundDevice> sound(new SoundDevice());
        if (!sound->initiate(nullptr))
        {
            error = "no sound device";
            ok = false;
        }
        else
        {
            ContentReader reader(width, height, 0.0f, sound);
            if (!reader.read("data/demo.xml"))
            {
                error = "data/demo.xml did not load (see the log)";
                ok = false;
            }
            else if (!createGradientTextures("data/"))
            {
                error = "no gradient textures";
                ok = false;
            }
            // Drops the reader's song reference before the sound device shuts down.
            reader.getSong() = nullptr;
        }
        sound->shutdown();
    }
    std::filesystem::current_path(previous, code);
    return ok;
}

void unloadDemoContent()
{
    // Tears down in reverse order of initiateRegistries, after the shared quads are released.
    BlitEngine::releaseSharedQuad();
    MultiPassEngine::releaseSharedQuad();
    MeshRegistry::terminate();
    ProgramRegistry::terminate();
    FramebufferRegistry::terminate();
    TextureRegistry::terminate();
}

FrameScene::FrameScene(const PostProcessingSettings& settings) : m_settings(settings), m_observer(nullptr)
{
    // The accumulation target clears to fully transparent black.
    setAccumulationClearColor(Vector4<float>(0.0f, 0.0f, 0.0f, 0.0f));
}

Reference<Scene> FrameScene::createScene()
{
    Reference<Program> geometry = ProgramRegistry::get("deferred/geometry");
    Reference<Framebuffer> shadowBuffer = FramebufferRegistry::get("spotlight_sm_01");
    Reference<Framebuffer> backbuffer = FramebufferRegistry::get("backbuffer");
    if (geometry == nullptr || shadowBuffer == nullptr || backbuffer == nullptr)
        return Reference<Scene>();

    Reference<Scene> scene(new Scene());
    Reference<Node> root(new Group());
    scene->setRoot(root);
    // The meshes are children of this node so they draw under the geometry program.
    Reference<Node> materials(new ProgramNode(geometry, false));
    addChild(root, materials.get());
    using deferredtest::MeshDrawable;
    const Vector4<float> sand(0.72f, 0.6f, 0.45f, 0.1f);
    const Vector4<float> stone(0.55f, 0.52f, 0.5f, 0.3f);
    addChild(materials, new MeshDrawable(deferredtest::makeFloor(40.0f), geometry, sand));
    // A box in front, one to the side and one far behind: creases on the
    // floor around each, and depth for the depth of field.
    addChild(materials, new MeshDrawable(deferredtest::makeBox(V3(0, 0, 0), 1.0f, 2.0f), geometry, stone));
    addChild(materials, new MeshDrawable(deferredtest::makeBox(V3(3.0f, 0, -2.5f), 1.2f, 3.0f), geometry, stone));
    addChild(materials, new MeshDrawable(deferredtest::makeBox(V3(-4.0f, 0, -14.0f), 1.0f, 3.0f), geometry, stone));

    // Dusk: a warm key light, a cool fill, a dim ambient and a shadowed spot.
    Light* key = new PointLight(V3(1.0f, 0.62f, 0.32f), 1.6f, 14.0f);
    place(key, V3(-3.0f, 4.0f, 4.0f), V3(0, 0, 0));
    addChild(root, key);
    Light* fill = new PointLight(V3(0.35f, 0.45f, 0.8f), 0.9f, 30.0f);
    place(fill, V3(5.0f, 6.0f, -8.0f), V3(0, 0, 0));
    addChild(root, fill);
    Light* ambient = new AmbientLight(V3(0.25f, 0.22f, 0.26f), 1.0f);
    addChild(root, ambient);
    SpotLight* spot = new SpotLight(V3(1.0f, 0.9f, 0.75f), 1.4f, 30.0f, 0.5f, 0.15f);
    // The spot at (-5, 8, 4) aims along (5.5, -8, -4.5), that is at (0.5, 0, -0.5) on the floor
    // between the boxes.
    place(spot, V3(-5.0f, 8.0f, 4.0f), lightRotation(V3(5.5f, -8.0f, -4.5f)));
    spot->setCastShadows(true);
    // The shadow map is the depth attachment of the same framebuffer that onDraw renders the
    // spot's shadow into.
    spot->getShadowMap() = shadowBuffer->getAttachment(AT_DEPTH).texture;
    m_spot = spot;
    addChild(root, spot);

    Camera* camera = new Camera(45.0f, 0.5f, 80.0f);
    m_cameraNode = camera;
    addChild(root, camera);
    // placeCamera works on m_cameraNode, so it must be set first.
    placeCamera(V3(3.0f, 3.5f, 8.0f), V3(-0.5f, 0.6f, -2.0f));
    m_cameras.push_back(m_cameraNode);
    setCamera(m_cameraNode);

    // The chain, as every part builds its own.
    Reference<BlitEngine> chain(new BlitEngine());
    // The chain is sized from the backbuffer; if it fails the whole scene is refused.
    if (!chain->initiate(true, true, false, backbuffer->getWidth(), backbuffer->getHeight(), "intro_gradient"))
        return Reference<Scene>();
    chain->setSettings(m_settings);
    // An observer set before createScene reaches the chain here; setStageObserver forwards later
    // changes.
    chain->setStageObserver(m_observer);
    setBlitEngine(chain);
    return scene;
}

void FrameScene::placeCamera(const Vector3<float>& eye, const Vector3<float>& target)
{
    place(m_cameraNode.get(), eye, lookRotation(target - eye));
}

void FrameScene::setStageObserver(StageObserver* observer)
{
    m_observer = observer;
    if (getBlitEngine() != nullptr)
        getBlitEngine()->setStageObserver(observer);
}

void FrameScene::onDraw(Reference<Device>& device, float time, float delta)
{
    // Stages are reported in draw order: the shadow map here, the g-buffer begun here and ended in
    // onDrawGeometry, then lights ended in onDrawForward.
    if (m_observer != nullptr)
        m_observer->onStageBegin("shadow map");
    Reference<Framebuffer> shadowBuffer = FramebufferRegistry::get("spotlight_sm_01");
    drawSpotLightShadowMap(device, shadowBuffer, m_spot, 0);
    if (m_observer != nullptr)
    {
        m_observer->onStageEnd("shadow map");
        m_observer->onStageBegin("g-buffer");
    }
    DeferredScene::onDraw(device, time, delta);
}

void FrameScene::onDrawGeometry(Reference<Device>& /*device*/, const Matrix4<float>& /*viewMatrix*/, float /*time*/)
{
    if (m_observer == nullptr)
        return;
    m_observer->onStageEnd("g-buffer");
    m_observer->onStageBegin("lights");
}

void FrameScene::onDrawForward(Reference<Device>& /*device*/, const Matrix4<float>& /*viewMatrix*/, float /*time*/)
{
    if (m_observer != nullptr)
        m_observer->onStageEnd("lights");
}

bool FrameScene::project(const Vector3<float>& world, int width, int height, int& x, int& y)
{
    Camera* camera = getCamera();
    if (camera == nullptr)
        return false;
    // clip is projection times view, applied to the point with w = 1.
    Matrix4<float> clip = camera->getProjectionMatrix() * camera->getViewMatrix();
    float cx = clip(0, 0) * world.x + clip(0, 1) * world.y + clip(0, 2) * world.z + clip(0, 3);
    float cy = clip(1, 0) * world.x + clip(1, 1) * world.y + clip(1, 2) * world.z + clip(1, 3);
    float cw = clip(3, 0) * world.x + clip(3, 1) * world.y + clip(3, 2) * world.z + clip(3, 3);
    // Points with w at or below zero are not in front of the camera and cannot be projected.
    if (cw <= 0.0f)
        return false;
    // Normalized coordinates in -1..1 become pixels: with cx / cw = 0 and width 800, x = 400; y is
    // not flipped, so it grows upwards.
    x = static_cast<int>(std::floor((cx / cw * 0.5f + 0.5f) * float(width)));
    y = static_cast<int>(std::floor((cy / cw * 0.5f + 0.5f) * float(height)));
    // x and y are written even for points off screen; only the result says whether they lie
    // inside.
    return x >= 0 && y >= 0 && x < width && y < height;
}
}
