/*
 * Builds and drives a small deferred-rendering scene on a real GL context so that tests can check
 * lit pixels. SetUp opens the texture, program and framebuffer registries and a device, and
 * TearDown closes them in reverse order. registerContent fills the registries with the G-buffer,
 * the light accumulation target, the light textures and the shader programs. Tests then build
 * nodes under m_root, call initiatePart, and call drawFrame, which reads "light_accumulation" into
 * m_pixels. The projection helpers map world points to pixels in m_pixels through the camera's
 * projection and view matrices.
 */
#include "deferredfixture.h"

#include "gltextures.h"

#include "lightpictures.h"
#include "programbuilders.h"
#include "pngwriter.h"

#include "core/logger.h"
#include "io/shaderloader.h"
#include "rend/framebufferregistry.h"
#include "rend/programregistry.h"
#include "rend/samplerset.h"
#include "rend/texture2d.h"
#include "rend/texturecube.h"
#include "rend/textureregistry.h"
#include "scenegraph/nodeutils.h"
#include "scenegraph/statenodes.h"

#include <cmath>
#include <fstream>

namespace deferredtest
{
using testsupport::makeFramebuffer;
using testsupport::makeTexture2D;

void DeferredTest::SetUp()
{
    testsupport::GLTest::SetUp();
    // A fatal failure in the context setup leaves no GL context, so nothing below may run.
    if (HasFatalFailure())
        return;
    TextureRegistry::initiate();
    ProgramRegistry::initiate();
    FramebufferRegistry::initiate();
    m_device = new Device();
    m_device->resetDevice();
    resetScene();
}

void DeferredContentTest::SetUp()
{
    DeferredTest::SetUp();
    if (HasFatalFailure())
        return;
    // logText() is attached so that a failed shader build or framebuffer creation shows the
    // logger's output.
    ASSERT_TRUE(registerContent()) << logText();
}

void DeferredTest::resetScene()
{
    // The old part is terminated before being dropped so that it releases its light resources;
    // registry content is kept.
    if (m_part != nullptr)
        m_part->terminate();
    m_part = new TestScene();
    m_scene = new Scene();
    m_root = new Group();
    m_scene->setRoot(m_root);
    // TestScene::createScene returns this scene, so the part draws whatever is later added under
    // m_root.
    m_part->m_builtScene = m_scene;
    m_camera = nullptr;
}

void DeferredTest::TearDown()
{
    // Registries are shut down in the reverse order of SetUp, after the part and device that still
    // use their entries.
    if (m_part != nullptr)
        m_part->terminate();
    m_part = nullptr;
    m_scene = nullptr;
    m_root = nullptr;
    m_camera = nullptr;
    m_geometryProgram = nullptr;
    if (m_device != nullptr)
        m_device->resetDevice();
    m_device = nullptr;
    FramebufferRegistry::terminate();
    ProgramRegistry::terminate();
    TextureRegistry::terminate();
    testsupport::GLTest::TearDown();
}

Reference<Program> DeferredTest::loadProgram(const std::string& name)
{
    // The repository's own sources, built as the content list builds them.
    std::string base = std::string(QV_SOURCE_DATA_DIR) + "/shaders/";
    ShaderLoader loader;
    loader.setBasePath(base);
    // A readable "<name>.geom" file next to the sources selects the builder with a geometry stage.
    bool geometryStage = static_cast<bool>(std::ifstream(base + name + ".geom"));
    bool built = geometryStage ? buildGeometryProgram(name, loader) : buildProgram(name, loader);
    // An empty reference on failure lets callers test the result with `!`.
    return built ? ProgramRegistry::get(name) : Reference<Program>();
}

bool DeferredTest::registerContent()
{
    // G-buffer and light accumulation as the content list makes them.
    TextureRegistry::add("diffuse_specular", makeTexture2D(WIDTH, HEIGHT, PF_RGBA_8888, nullptr, false));
    TextureRegistry::add("normal_depth", makeTexture2D(WIDTH, HEIGHT, PF_RGBA_FP32, nullptr, false));
    TextureRegistry::add("backbuffer_depth", makeTexture2D(WIDTH, HEIGHT, PF_DEPTH_24, nullptr, false));
    TextureRegistry::add("light_accumulation", makeTexture2D(WIDTH, HEIGHT, PF_RGBA_FP16, nullptr, false));
    Reference<Framebuffer> gbuffer = makeFramebuffer(
        {{AT_COLOR0, "diffuse_specular"}, {AT_COLOR1, "normal_depth"}, {AT_DEPTH, "backbuffer_depth"}});
    Reference<Framebuffer> accumulation = makeFramebuffer({{AT_COLOR0, "light_accumulation"}});
    // Framebuffers are registered only when both were created, so a partial G-buffer never reaches
    // the light pass.
    if (!gbuffer || !accumulation)
        return false;
    FramebufferRegistry::add("gbuffer", gbuffer);
    FramebufferRegistry::add("light_accumulation", accumulation);

    ColorImage sprite = paintLightSprite(32);
    TextureRegistry::add("pointlight", makeTexture2D(32, 32, PF_RGB_888, sprite.pixels.data(), true));
    Reference<TextureCube> cube(new TextureCube());
    cube->create(8, 8, PF_RGB_888);
    cube->bind();
    const CubeSide sides[6] = {CS_POSITIVE_X, CS_NEGATIVE_X, CS_POSITIVE_Y, CS_NEGATIVE_Y, CS_POSITIVE_Z, CS_NEGATIVE_Z};
    // Each face index 0 to 5 is painted separately and uploaded to the cube side at the same
    // position in sides.
    for (int face = 0; face < 6; ++face)
    {
        ColorImage image = paintVirusLightFace(face, 8);
        cube->uploadData(sides[face], 0, image.pixels.data(), 0);
    }
    cube->unbind();
    TextureRegistry::add("cubemaps/viruslight", Reference<Texture>(cube.get()));

    const char* programs[] = {"deferred/dirlight",
                              "deferred/pointlight",
                              "deferred/spotlight",
                              "deferred/arealight",
                              "deferred/linearlight",
                              "deferred/cubelight",
                              "deferred/ambientlight",
                              "deferred/projectivelight",
                              "deferred/spotlight_shadow",
                              "deferred/projectivelight_shadow",
                              "deferred/light_particle",
                              "shadows/spotlight"};
    // The first program that fails to build stops the registration, leaving later programs
    // unregistered.
    for (const char* name : programs)
        if (!loadProgram(name))
            return false;
    m_geometryProgram = loadProgram("deferred/geometry");
    return m_geometryProgram != nullptr;
}

void DeferredTest::addNode(const Reference<Node>& node)
{
    NodeConnector::insertChildSibling(m_root, node, true);
}

void DeferredTest::buildFloorAndBox(const Vector3<float>& boxBase, float albedo)
{
    // The floor and box are children of a ProgramNode, so both draw with the geometry program.
    Reference<Node> programNode(new ProgramNode(m_geometryProgram, false));
    addNode(programNode);
    Reference<Node> floor(new MeshDrawable(makeFloor(10.0f), m_geometryProgram,
                                           Vector4<float>(albedo, albedo, albedo, 0.0f)));
    Reference<Node> box(new MeshDrawable(makeBox(boxBase, 1.0f, 2.0f), m_geometryProgram,
                                         Vector4<float>(albedo, albedo, albedo, 0.0f)));
    NodeConnector::insertChildSibling(programNode, floor, true);
    NodeConnector::insertChildSibling(programNode, box, true);
}

void DeferredTest::place(Node* node, const Vector3<float>& translation, const Vector3<float>& rotation)
{
    Transform& transform = node->getTransform();
    transform.m_translation = translation;
    transform.m_rotation = rotation;
    // Flags are ORed in so that any other transform flags already set are kept.
    transform.m_flags |= TF_TRANSLATION | TF_ROTATION;
}

void DeferredTest::setCamera(const Vector3<float>& eye, const Vector3<float>& target)
{
    // Cameras look down their local -z: RY(h) RX(p) (0, 0, -1) = (sin h cos p, -sin p, -cos h cos p).
    Vector3<float> d = target - eye;
    d.normalize();
    // For example, eye (5, 5, 9) and target (0, 1, 0) give d = (-0.452, -0.362, -0.815), so the
    // pitch is asin 0.362 = 0.370 and the heading is atan2(-0.452, 0.815) = -0.506.
    float pitch = std::asin(-d.y);
    float heading = std::atan2(d.x, -d.z);
    m_camera = new Camera(45.0f, 0.5f, 100.0f);
    place(m_camera.get(), eye, Vector3<float>(heading, pitch, 0.0f));
    addNode(m_camera);
    // project and atFloor read m_camera, so a camera must be set before they are used.
    m_part->setCamera(m_camera);
}

bool DeferredTest::initiatePart()
{
    return m_part->initiate();
}

void DeferredTest::drawFrame(float time)
{
    // The update runs before the draw so that the part sees the current transforms and time.
    m_device->resetDevice();
    m_part->onUpdate(time, 0.0f);
    m_part->onDraw(m_device, time, 0.0f);
    // Read the lit picture back.
    Reference<Framebuffer>& accumulation = FramebufferRegistry::get("light_accumulation");
    // The buffer is zeroed to 96 * 64 * 4 = 24576 floats even when there is no framebuffer, so
    // later reads find black instead of stale data.
    m_pixels.assign(size_t(WIDTH) * HEIGHT * 4, 0.0f);
    if (!accumulation)
        return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, accumulation->getID());
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_FLOAT, m_pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // Clearing the device's framebuffer binding keeps the device's state in line with the unbind
    // done just above.
    m_device->setFramebuffer(Reference<Framebuffer>());
}

Color DeferredTest::pixel(int x, int y) const
{
    // The index is not bounds-checked; for example, (10, 2) reads from float (2 * 96 + 10) * 4 =
    // 808.
    const float* p = &m_pixels[(size_t(y) * WIDTH + x) * 4];
    return Color{p[0], p[1], p[2]};
}

bool DeferredTest::project(const Vector3<float>& world, int& x, int& y) const
{
    Camera* camera = static_cast<Camera*>(m_camera.get());
    Matrix4<float> clip = camera->getProjectionMatrix() * camera->getViewMatrix();
    float cx = clip(0, 0) * world.x + clip(0, 1) * world.y + clip(0, 2) * world.z + clip(0, 3);
    float cy = clip(1, 0) * world.x + clip(1, 1) * world.y + clip(1, 2) * world.z + clip(1, 3);
    float cw = clip(3, 0) * world.x + clip(3, 1) * world.y + clip(3, 2) * world.z + clip(3, 3);
    // When w <= 0 the point is at or behind the camera plane, where the perspective divide would
    // mirror it.
    if (cw <= 0.0f)
        return false;
    // The conversion is NDC to pixel: an NDC x of 0 gives floor(0.5 * 96) = 48.
    x = static_cast<int>(std::floor((cx / cw * 0.5f + 0.5f) * WIDTH));
    y = static_cast<int>(std::floor((cy / cw * 0.5f + 0.5f) * HEIGHT));
    return x >= 0 && y >= 0 && x < WIDTH && y < HEIGHT;
}

bool DeferredTest::expectOnScreen(const Vector3<float>& world, int& x, int& y) const
{
    bool onScreen = project(world, x, y);
    // The check is non-fatal, so the test keeps going and reports every off-screen point.
    EXPECT_TRUE(onScreen) << "(" << world.x << ", " << world.y << ", " << world.z << ") is off screen";
    return onScreen;
}

Color DeferredTest::at(const Vector3<float>& world) const
{
    int x = 0, y = 0;
    if (!expectOnScreen(world, x, y))
        return Color{-1.0f, -1.0f, -1.0f};
    return pixel(x, y);
}

Color DeferredTest::atFloor(const Vector3<float>& world, Vector3<float>& exact) const
{
    int x = 0, y = 0;
    exact = world;
    if (!expectOnScreen(world, x, y))
        return Color{-1.0f, -1.0f, -1.0f};
    Camera* camera = static_cast<Camera*>(m_camera.get());
    Matrix4<float> unproject = inverse(camera->getProjectionMatrix() * camera->getViewMatrix());
    // This is the pixel centre in NDC; for example, x = 48 gives 48.5 / 96 * 2 - 1 = 0.0104.
    float nx = (x + 0.5f) / WIDTH * 2.0f - 1.0f, ny = (y + 0.5f) / HEIGHT * 2.0f - 1.0f;
    Vector3<float> ends[2];
    for (int i = 0; i < 2; ++i)
    {
        float nz = i == 0 ? -1.0f : 1.0f;
        float v[4];
        for (int r = 0; r < 4; ++r)
            v[r] = unproject(r, 0) * nx + unproject(r, 1) * ny + unproject(r, 2) * nz + unproject(r, 3);
        // The near (z = -1) and far (z = 1) ends of the pixel's ray are taken from homogeneous to
        // world space.
        ends[i] = Vector3<float>(v[0] / v[3], v[1] / v[3], v[2] / v[3]);
    }
    // This is where the ray crosses y = 0; for example, ends at heights 11.5 and -80 give t = 11.5
    // / 91.5 = 0.126.
    float t = ends[0].y / (ends[0].y - ends[1].y);
    exact = ends[0] + (ends[1] - ends[0]) * t;
    return pixel(x, y);
}

Reference<Framebuffer> DeferredTest::makeShadowBuffer(int size, Reference<Texture>& depth)
{
    // depth is assigned even when create fails, and the caller then gets an empty framebuffer.
    depth = makeTexture2D(size, size, PF_DEPTH_24, nullptr, false);
    Reference<Framebuffer> framebuffer(new Framebuffer());
    framebuffer->addAttachment(AT_DEPTH, depth, 0, 0);
    if (!framebuffer->create())
        return Reference<Framebuffer>();
    return framebuffer;
}

std::string DeferredTest::saveImage(const std::string& name) const
{
    // The returned path is streamed into failure messages so that the saved picture can be found.
    std::string path = tempDir() + "/" + name + ".png";
    testsupport::saveRgbaPng(path, m_pixels, WIDTH, HEIGHT);
    return path;
}
}
