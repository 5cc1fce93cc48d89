/*
 * Runs the skies part frame by frame. onUpdate maps both tube vertex buffers and queues the two
 * work-item chains on the thread pool. onDraw waits for the pool and unmaps the buffers, so the
 * chains that rewrite the tube meshes only touch mapped buffers. It then captures the tubes into
 * cube points, draws the shadow maps, sets the gamma factor and hands over to DeferredScene. The
 * parameter records are read and written in one fixed order, and the camera, gamma and cubify
 * curves are evaluated at each frame's beat.
 */
#include "theskies/theskies.h"

#include "blitengine.h"
#include "partsetup/partcamera.h"
#include "partsetup/partparameterfile.h"
#include "partsetup/partshadowmaps.h"
#include "partsetup/decalpass.h"
#include "blitstageobserver.h"
#include "cubify/cubify.h"
#include "workitems/workitems.h"
#include "particlesystem.h"
#include "shapeextrude.h"
#include "skydome/skydome.h"
#include "springsystem.h"
#include "threadpool.h"

#include "core/assert.h"
#include "core/logger.h"
#include "math/envelope.h"
#include "math/mathutil.h"
#include "rend/device.h"
#include "rend/program.h"
#include "scenegraph/camera.h"
#include "scenegraph/node.h"
#include "scenegraph/nodetype.h"
#include "scenegraph/scene.h"
#include "scenegraph/statenodes.h"
#include "scenegraph/uniformsnode.h"

#include <cmath>
#include <cstring>

namespace
{
// Frames further apart than this (in beats) belong to different runs of the part.
const float MAX_FRAME_GAP = 1.0f;
}

// m_lastDrawnTime starts far below any beat, so the first frame drawn never counts as following
// another. m_slopePlane stays the plane y = 0 until createCubes overwrites it.
TheSkies::TheSkies()
    : m_cubifyBaseParams(0.0f, 0.0f, 0.0f, 0.0f),
      m_cubifyParams(0.0f, 0.0f, 0.0f, 0.0f), m_slopePlane(0.0f, 1.0f, 0.0f, 0.0f), m_lastDrawnTime(-1.0e9f), m_stageObserver(nullptr)
{
    setDrawLightParticles(false);
}

TheSkies::~TheSkies()
{
    // The chains hold the scene, the springs and the extrusions: they go first.
    for (Reference<WorkItem>& item : m_workItems)
        item = nullptr;
    m_decalsNode = nullptr;
}

bool TheSkies::readFromStream(std::istream& stream)
{
    // The part's own records are read only after the post-processing block has been read.
    return readPartPostProcessing(*this, stream, "TheSkies::readFromStream()") && readOwnRecords(stream);
}

bool TheSkies::readOwnRecords(std::istream& stream)
{
    // The order here must match writeToStream: the camera curve, four raw floats, the gamma curve,
    // then the cubify curve. Any failure stops reading and returns false, and the members after it
    // keep their earlier values.
    m_cameraEnvelope = new Envelope();
    if (!m_cameraEnvelope->readFromStream(stream))
        return false;
    float base[4];
    // These are sixteen bytes in the machine's native float layout, with no conversion.
    if (!stream.read(reinterpret_cast<char*>(base), sizeof(base)))
        return false;
    m_cubifyBaseParams = Vector4<float>(base[0], base[1], base[2], base[3]);
    m_gammaEnvelope = new Envelope();
    if (!m_gammaEnvelope->readFromStream(stream))
        return false;
    m_cubifyEnvelope = new Envelope();
    return m_cubifyEnvelope->readFromStream(stream);
}

bool TheSkies::writeToStream(std::ostream& stream)
{
    if (!writePartPostProcessing(*this, stream))
        return false;
    // Writing fails when a curve was never created, so a part that has not been read cannot be
    // written.
    if (!m_cameraEnvelope || !m_cameraEnvelope->writeToStream(stream))
        return false;
    const float base[4] = {m_cubifyBaseParams.x, m_cubifyBaseParams.y, m_cubifyBaseParams.z, m_cubifyBaseParams.w};
    if (!stream.write(reinterpret_cast<const char*>(base), sizeof(base)))
        return false;
    if (!m_gammaEnvelope || !m_gammaEnvelope->writeToStream(stream))
        return false;
    return m_cubifyEnvelope != nullptr && m_cubifyEnvelope->writeToStream(stream);
}

int TheSkies::selectCamera(float value, int cameraCount)
{
    return selectCameraIndex(value, cameraCount);
}

Vector4<float> TheSkies::computeCubifyParams(const Vector4<float>& base, float scale)
{
    // The finiteness test also catches NaN. For example, with base (2, 3, z, w), a scale of 2
    // gives (4, 1.5, z, w), while a scale of 0 becomes 0.001 and gives (0.002, 3000, z, w).
    if (!std::isfinite(scale) || scale < MIN_CUBIFY_SCALE)
        scale = MIN_CUBIFY_SCALE;
    return Vector4<float>(base.x * scale, base.y / scale, base.z, base.w);
}

void TheSkies::setupWorkItem(int index, float time, float delta)
{
    QV_ASSERT(index >= 0 && index < WORK_ITEM_COUNT);
    // A slot stays null when its chain was not built; m_workItems[1] is null without a pipe mesh.
    // Such a slot queues nothing.
    if (index < 0 || index >= WORK_ITEM_COUNT || m_workItems[index] == nullptr)
        return;
    queueWorkChain(m_workItems[index], time, delta);
}

// The growing cube clouds first draw with states of their own.
// Found by timing the main thread with a cold driver, a frame every second
// beat: the frames that took it markedly longer than their neighbours.
std::vector<float> TheSkies::getWarmUpBeats() const
{
    return {248.0f, 256.0f};
}

void TheSkies::onUpdate(float time, float delta)
{
    // All earlier work must be finished before new chains are queued.
    QV_ASSERT(ThreadPool::isEmpty());
    // The buffers are mapped before the chains that rewrite them are queued. A null mesh means the
    // sweep failed.
    if (m_tentacleExtrude != nullptr && m_tentacleExtrude->getMesh() != nullptr)
        m_tentacleExtrude->mapVBO();
    if (m_pipeExtrude != nullptr && m_pipeExtrude->getMesh() != nullptr)
        m_pipeExtrude->mapVBO();
    setupWorkItem(0, time, delta);
    setupWorkItem(1, time, delta);
    followCameraCurve(*this, m_cameras, m_cameraEnvelope, time);
}

void TheSkies::onDraw(Reference<Device>& device, float time, float delta)
{
    // The workers may still be writing the mapped buffers, so unmapping waits for them. isMapped
    // ensures that only a buffer onUpdate mapped gets unmapped.
    ThreadPool::wait();
    if (m_pipeExtrude != nullptr && m_pipeExtrude->isMapped())
        m_pipeExtrude->unmapVBO();
    if (m_tentacleExtrude != nullptr && m_tentacleExtrude->isMapped())
        m_tentacleExtrude->unmapVBO();

    if (m_stageObserver != nullptr)
        m_stageObserver->onStageBegin("cubify capture");
    // The capture runs before the shadow maps and the deferred passes, so the cube points drawn
    // later in the frame come from this frame.
    captureCubifyGeometry(device, time, delta);
    if (m_cubify != nullptr)
        m_cubify->fetchQueryResults();
    if (m_stageObserver != nullptr)
    {
        m_stageObserver->onStageEnd("cubify capture");
        m_stageObserver->onStageBegin("shadow maps");
    }

    drawPartShadowMaps(*this, device, m_shadowLights, m_shadowMaps, true);
    if (m_stageObserver != nullptr)
        m_stageObserver->onStageEnd("shadow maps");

    // The first frame of a run (the cut into the part, or a jump in time)
    // has no previous frame of its own: the view it would blur from and
    // reproject the ambient occlusion of belongs to another time, so this
    // frame's view stands in for it.
    bool followsLastFrame = time >= m_lastDrawnTime && time - m_lastDrawnTime <= MAX_FRAME_GAP;
    if (!followsLastFrame)
    {
        if (Camera* camera = getCamera())
            setPreviousViewMatrix(camera->getViewMatrix());
    }
    // This is updated for every frame, whether or not the frame starts a new run.
    m_lastDrawnTime = time;

    Reference<BlitEngine>& blitEngine = getBlitEngine();
    // Without a gamma curve, the blit engine's gamma factor is left untouched.
    if (blitEngine != nullptr && m_gammaEnvelope != nullptr)
        blitEngine->setGammaFactor(m_gammaEnvelope->evaluate(time));
    setAccumulationClearColor(Vector4<float>(0.0f, 0.0f, 0.0f, 0.0f));
    DeferredScene::onDraw(device, time, delta);
}

void TheSkies::captureCubifyGeometry(Reference<Device>& device, float time, float /*delta*/)
{
    if (m_cubify == nullptr)
        return;
    // The count is reset before the early returns, so a skipped capture makes CubifyModel draw
    // nothing this frame instead of older points.
    m_cubify->resetParticleCount();
    Camera* camera = getCamera();
    if (m_cubifyProgram == nullptr || m_cubify->getMaxParticleCount() == 0 || camera == nullptr || !m_scene ||
        !m_stateSet)
        return;
    // Without a cubify curve the scale is 1, which leaves the base values unchanged.
    float scale = m_cubifyEnvelope != nullptr ? m_cubifyEnvelope->evaluate(time) : 1.0f;
    // m_cubifyParams is mapped by address into m_cubifyUniforms by createCubes, so this write
    // updates the "params" uniform.
    m_cubifyParams = computeCubifyParams(m_cubifyBaseParams, scale);

    m_cubify->beginGeometry(device, m_cubifyProgram, m_cubifyUniforms);
    m_stateSet->setDevice(device);
    m_stateSet->reset();
    device->setProgramsEnabled(false);
    device->setSamplersEnabled(false);
    m_stateSet->setOverrideProgram(m_cubifyProgram);
    // The tube models are kept disabled outside this draw, so they are enabled for it only.
    if (m_tentacleModel != nullptr)
        m_tentacleModel->setEnabled(true);
    if (m_pipeModel != nullptr)
        m_pipeModel->setEnabled(true);
    // Mask 8 is the mask the tube models and their materials are built with.
    m_scene->draw(camera->getViewMatrix(), m_stateSet, 8);
    if (m_tentacleModel != nullptr)
        m_tentacleModel->setEnabled(false);
    if (m_pipeModel != nullptr)
        m_pipeModel->setEnabled(false);
    // Programs, samplers and the override program are restored here, because the same device and
    // state set serve the later passes.
    device->setProgramsEnabled(true);
    device->setSamplersEnabled(true);
    m_stateSet->setOverrideProgram(Reference<Program>());
    m_cubify->endGeometry();
}

void TheSkies::onDrawGeometry(Reference<Device>& /*device*/, const Matrix4<float>& viewMatrix, float /*time*/)
{
    drawDecalPass(m_scene, viewMatrix, m_stateSet, {m_decalsNode});
}

void TheSkies::onDrawForward(Reference<Device>& device, const Matrix4<float>& viewMatrix, float time)
{
    if (m_stageObserver != nullptr)
        m_stageObserver->onStageBegin("sky and particles");
    // These are the inverse width and height, not pixel sizes.
    float viewport[2] = {m_invWidth, m_invHeight};
    if (m_skyDome != nullptr)
        m_skyDome->draw(device, viewMatrix, viewport, m_projCoeffs, 0.75f);
    // The dust animates at a quarter of the beat rate.
    m_dustSprites.draw(device, viewMatrix, viewport, m_projCoeffs, time * 0.25f);
    m_blasterSprites.draw(device, viewMatrix, viewport, m_projCoeffs, time);
    RasterizerState rasterizer;
    setDefaultRasterizerState(rasterizer);
    // Culling stays off on the device after the sky and sprites.
    rasterizer.cullEnabled = false;
    device->setRasterizerState(rasterizer);
    if (m_stageObserver != nullptr)
        m_stageObserver->onStageEnd("sky and particles");
}

TheSkiesTentaclesSpringPhysicsFunc::TheSkiesTentaclesSpringPhysicsFunc() : m_ground(0.0f, 1.0f, 0.0f, -0.75f)
{
    // This slope lies 0.4 above the plane createCubes uses: its points have y values 14.4 and 0.4
    // where that plane's have 14.0 and 0.0.
    m_slope.setFromPoints(Vector3<float>(-2.2f, 14.4f, 4.15f), Vector3<float>(2.2f, 0.4f, 20.3f),
                          Vector3<float>(2.2f, 14.4f, 4.15f));
}

bool TheSkiesTentaclesSpringPhysicsFunc::evaluate(const Vector3<float>& /*previous*/, Vector3<float>& position)
{
    // A negative distance means the point is below the plane, and projectPoint moves it back onto
    // the plane. The ground is handled first, so a point it lifts can still be pushed by the
    // slope.
    float d = distance(m_ground, position);
    if (d < 0.0f)
        position = projectPoint(m_ground, d, position);
    d = distance(m_slope, position);
    if (d < 0.0f)
        position = projectPoint(m_slope, d, position);
    return false;
}
