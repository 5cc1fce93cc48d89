/*
 * Drives one frame of a deferred-shading part. initiate creates the state set and the scene, sets
 * up the lights, and looks up the "gbuffer" and "light_accumulation" framebuffers. onDraw then
 * runs, in order: the camera matrices, the hand-over to post-processing, the light buffer update,
 * the geometry pass, the light pass and the blit chain. The previous frame's view matrix is kept
 * between frames so ambient occlusion and motion blur can map this frame's points into the last
 * one. terminate drops every held reference, and the destructor runs it too.
 */
#include "deferredscene.h"

#include "blitengine.h"
#include "motionblurengine.h"
#include "mssaoengine.h"

#include "core/assert.h"
#include "core/logger.h"
#include "math/envelope.h"
#include "math/matrix3.h"
#include "math/mathutil.h"
#include "rend/device.h"
#include "rend/framebuffer.h"
#include "rend/framebufferregistry.h"
#include "rend/program.h"
#include "rend/samplerset.h"
#include "rend/vertexarrayobject.h"
#include "rend/vertexbuffer.h"
#include "scenegraph/camera.h"
#include "scenegraph/light.h"
#include "scenegraph/scene.h"
#include "scenegraph/state.h"

namespace
{
// Clear values of the two G-buffer colour attachments: no albedo, and a
// normal towards the camera at the far plane (see data/shaders/include/gbuffer.glsl).
const float GBUFFER_DIFFUSE_CLEAR[4] = {0.0f, 0.0f, 0.0f, 0.0f};
const float GBUFFER_NORMAL_CLEAR[4] = {0.0f, 0.0f, 1.0f, 1.0f};

// Returns the registered framebuffer, or null after logging the missing name, so initiate can
// report each absent target by name.
Reference<Framebuffer> findFramebuffer(const char* name)
{
    Reference<Framebuffer> framebuffer = FramebufferRegistry::get(name);
    if (!framebuffer)
        Logger::getInstance()->logf("DeferredScene::initiate() unable to find framebuffer: %s", name);
    return framebuffer;
}
}

// The light offsets and inverse sizes start at zero, and the previous view starts at identity, so
// the first frame's motion and occlusion matrices see no camera movement.
DeferredScene::DeferredScene()
    : m_drawLightParticles(false),
      m_clearColor(0.0f, 0.0f, 0.0f, 1.0f),
      m_radiusScale(0.5f),
      m_invWidth(0.0f),
      m_invHeight(0.0f),
      m_missingParticleProgramReported(false)
{
    // The offset arrays hold MAX_LIGHT_TYPES + 1 entries, so the bound is <= to clear the last
    // entry as well.
    for (int i = 0; i <= MAX_LIGHT_TYPES; ++i)
    {
        m_firstLight[i] = 0;
        m_firstShadowLight[i] = 0;
    }
    for (float& c : m_projCoeffs)
        c = 0.0f;
    setIdentity(m_previousViewMatrix);
}

DeferredScene::~DeferredScene()
{
    // A second call after an explicit terminate only clears containers and references that are
    // already empty.
    DeferredScene::terminate();
}

bool DeferredScene::initiate()
{
    // The state set is created before anything that can fail, so it exists even when initiate
    // returns false.
    m_stateSet = new StateSet();
    m_scene = createScene();
    if (!m_scene)
        return false;
    if (!initiateLights())
        return false;
    // Nothing may draw into a framebuffer the content list did not define.
    m_gbuffer = findFramebuffer("gbuffer");
    m_lightAccumulation = findFramebuffer("light_accumulation");
    // Both lookups run before the test, so each missing framebuffer gets its own log line.
    return m_gbuffer != nullptr && m_lightAccumulation != nullptr;
}

void DeferredScene::terminate()
{
    m_lightVAOs.clear();
    m_lightPrograms.clear();
    m_lightSamplerSets.clear();
    m_lights.clear();
    m_cameras.clear();
    m_camera = nullptr;
    m_stateSet = nullptr;
    m_scene = nullptr;
    m_gbuffer = nullptr;
    m_lightAccumulation = nullptr;
}

void DeferredScene::onUpdate(float time, float /*delta*/)
{
    if (m_scene != nullptr)
        m_scene->update(time);
}

Camera* DeferredScene::getCamera()
{
    return dynamic_cast<Camera*>(m_camera.get());
}

void DeferredScene::onDraw(Reference<Device>& device, float time, float /*delta*/)
{
    Camera* camera = getCamera();
    QV_ASSERT(camera != 0);
    // A part that failed to initiate, or has no camera, has nothing to draw.
    if (camera == nullptr || !m_gbuffer || !m_lightAccumulation || !m_scene)
        return;

    // The aspect ratio comes from the G-buffer's size, so the projection matches the targets the
    // passes draw into.
    setupCameraMatrices(device, camera, m_gbuffer->getWidth(), m_gbuffer->getHeight());
    handOverToPostProcessing(device, camera, time);
    // This is replaced only after the hand-over, so the post-processing engines receive last
    // frame's view while this frame's view is stored for the next one.
    m_previousViewMatrix = camera->getViewMatrix();

    updateLightBuffer();
    drawGeometryPass(device, time);
    drawLightPass(device, time);

    Reference<BlitEngine>& blitEngine = getBlitEngine();
    if (blitEngine != nullptr)
        blitEngine->apply(device);
}

void DeferredScene::setupCameraMatrices(Reference<Device>& device, Camera* camera, int width, int height)
{
    // For example, a 1280 by 720 G-buffer gives an aspect of 1280 / 720, about 1.778.
    camera->updateProjectionMatrix(float(width) / float(height));
    const Matrix4<float>& projection = camera->getProjectionMatrix();
    Matrix4<float> projectionInverse = inverse(projection);
    // Five entries of the inverse projection are copied: the x and y scales at (0,0) and (1,1),
    // and the terms at (2,3), (3,2) and (3,3).
    m_projCoeffs[0] = projectionInverse(0, 0);
    m_projCoeffs[1] = projectionInverse(1, 1);
    m_projCoeffs[2] = projectionInverse(2, 3);
    m_projCoeffs[3] = projectionInverse(3, 2);
    m_projCoeffs[4] = projectionInverse(3, 3);
    device->setMatrix(MT_PROJECTION_MATRIX, projection);
    // handOverToPostProcessing reads this inverse back from the device, so this method must run
    // before it each frame.
    device->setMatrix(MT_PROJECTION_MATRIX_INVERSE, projectionInverse);
}

void DeferredScene::handOverToPostProcessing(Reference<Device>& device, Camera* camera, float time)
{
    Reference<BlitEngine>& blitEngine = getBlitEngine();
    if (!blitEngine)
        return;
    const Matrix4<float>& projection = camera->getProjectionMatrix();
    const Matrix4<float>& view = camera->getViewMatrix();
    Matrix4<float> viewInverse = inverse(view);

    Reference<MSSAOEngine>& ambientOcclusion = blitEngine->getMSSAOEngine();
    if (ambientOcclusion != nullptr)
    {
        ambientOcclusion->setFieldOfView(camera->getFieldOfView());
        // Carries points from this frame's view space into the previous frame's.
        ambientOcclusion->setMatrices(projection, device->getMatrix(MT_PROJECTION_MATRIX_INVERSE),
                                      m_previousViewMatrix * viewInverse);
    }
    blitEngine->setCameraRange(camera->getNear(), camera->getFar());
    blitEngine->setTime(time);

    Reference<MotionBlurEngine>& motionBlur = blitEngine->getMotionBlurEngine();
    if (motionBlur != nullptr)
    {
        // The current matrix takes clip space back to world space, and the previous matrix takes
        // world space into last frame's clip space.
        motionBlur->setCurrentMatrix(inverse(projection * view));
        motionBlur->setPreviousMatrix(projection * m_previousViewMatrix);
    }
}

void DeferredScene::drawGeometryPass(Reference<Device>& device, float time)
{
    Camera* camera = getCamera();
    const Matrix4<float>& view = camera->getViewMatrix();
    // For example, a 1920-pixel width gives 1 / 1920, about 0.00052.
    m_invWidth = 1.0f / float(m_gbuffer->getWidth());
    m_invHeight = 1.0f / float(m_gbuffer->getHeight());

    device->setFramebuffer(m_gbuffer);
    device->clearColorBuffer(0, GBUFFER_DIFFUSE_CLEAR);
    device->clearColorBuffer(1, GBUFFER_NORMAL_CLEAR);
    device->clearDepthStencilBuffer(0, 1.0f, 0);

    m_stateSet->setDevice(device);
    // The state stacks are reset so nothing pushed in an earlier pass or frame affects the scene
    // draw.
    m_stateSet->reset();

    BlendState blend;
    setDefaultBlendState(blend);
    DepthStencilState depthStencil;
    setDefaultDepthStencilState(depthStencil);
    depthStencil.depthTest = true;
    depthStencil.depthWrite = true;
    depthStencil.depthFunc = CO_LEQUAL;
    RasterizerState rasterizer;
    setDefaultRasterizerState(rasterizer);
    device->setBlendState(blend);
    device->setDepthStencilState(depthStencil);
    device->setRasterizerState(rasterizer);

    m_scene->draw(view, m_stateSet, 0);

    // What the hook draws multiplies the albedo in attachment 0 and leaves
    // the specular level, the normals and the depth alone.
    unsigned drawBuffers[1] = {0};
    // Only attachment 0 is written while the hook draws, so the normals in attachment 1 cannot
    // change.
    Framebuffer::convertDrawBuffersToNativeFormat(drawBuffers, 1);
    m_gbuffer->setDrawBuffers(drawBuffers, 1);

    BlendState multiply;
    setDefaultBlendState(multiply);
    multiply.enabled = true;
    // Source factor DST_COLOR with destination factor ZERO gives source × destination: an albedo
    // of 0.8 under a drawn 0.5 becomes 0.4.
    multiply.srcRGB = BO_DST_COLOR;
    multiply.dstRGB = BO_ZERO;
    multiply.colorMask[0] = multiply.colorMask[1] = multiply.colorMask[2] = true;
    // Alpha writes are masked, so attachment 0's alpha keeps whatever value the scene wrote there.
    multiply.colorMask[3] = false;
    multiply.drawBufferMask = 1;
    DepthStencilState testOnly;
    setDefaultDepthStencilState(testOnly);
    testOnly.depthTest = true;
    testOnly.depthWrite = false;
    testOnly.depthFunc = CO_LEQUAL;
    RasterizerState offset;
    setDefaultRasterizerState(offset);
    offset.polygonOffset = true;
    offset.polygonOffsetMode = PO_FILL;
    // A negative offset pulls the drawn surfaces towards the camera, so that coplanar geometry
    // passes the LEQUAL test against the depth the scene wrote.
    offset.polygonOffsetFactor = -2.0f;
    offset.polygonOffsetUnits = 2.0f;
    m_stateSet->pushBlendState(multiply);
    m_stateSet->pushDepthStencilState(testOnly);
    m_stateSet->pushRasterizerState(offset);

    onDrawGeometry(device, view, time);

    m_stateSet->popBlendState();
    m_stateSet->popDepthStencilState();
    m_stateSet->popRasterizerState();
    // The framebuffer's own draw-buffer list is reapplied, which undoes the restriction to
    // attachment 0.
    m_gbuffer->setDrawBuffers(m_gbuffer->getDrawBuffers(), m_gbuffer->getNumDrawBuffers());
}

// The default hooks draw nothing; a subclass overrides them when it needs them.
void DeferredScene::onDrawGeometry(Reference<Device>& /*device*/, const Matrix4<float>& /*viewMatrix*/,
                                   float /*time*/)
{
}

void DeferredScene::onDrawForward(Reference<Device>& /*device*/, const Matrix4<float>& /*viewMatrix*/,
                                  float /*time*/)
{
}
