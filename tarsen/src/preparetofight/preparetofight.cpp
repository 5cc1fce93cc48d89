/*
 * Runs the landing part each frame. onUpdate updates the scene on the main thread, copies the
 * tentacle pins, maps the tube and strand vertex buffers and queues their work chains. onDraw
 * waits for the pool, unmaps whatever was mapped, draws the shadow maps, sets the gamma factor
 * from its curve and runs the deferred draw, whose callbacks add the decals, the sky dome and the
 * sprites. onUpdate must come before onDraw in each frame, because only onDraw waits for the
 * queued items. The parameter stream holds the post-processing block followed by the camera and
 * gamma curves, read and written in that same order.
 */
#include "preparetofight/preparetofight.h"

#include "blitengine.h"
#include "partsetup/partcamera.h"
#include "partsetup/partparameterfile.h"
#include "partsetup/partshadowmaps.h"
#include "partsetup/decalpass.h"
#include "workitems/workitems.h"
#include "particlesystem.h"
#include "preparetofight/pinnedspringworkitem.h"
#include "shapeextrude.h"
#include "skydome/skydome.h"
#include "springsystem.h"
#include "threadpool.h"

#include "core/assert.h"
#include "core/logger.h"
#include "math/envelope.h"
#include "math/mathutil.h"
#include "rend/device.h"
#include "scenegraph/node.h"
#include "scenegraph/nodetype.h"
#include "scenegraph/scene.h"

#include <cmath>

const float PrepareToFight::TOUCH_DOWN_BEATS[TOUCH_DOWN_BEAT_COUNT] = {
    155.94f, 164.0f,  172.12f, 179.875f, 187.625f, 196.36f, 198.125f, 200.5f,  202.5f,  205.0f,
    207.0f,  208.875f, 211.5f, 213.375f, 214.5f,   216.25f, 217.875f, 219.5f, 221.5f,  223.0f};
// onDrawForward draws the blaster sprites only from this beat on, and getWarmUpBeats lists it so
// those states are prepared ahead.
const float PrepareToFight::BLASTER_BEAT = 228.0f;

PrepareToFight::FighterTouchDown::FighterTouchDown() : position(0.0f, 0.0f, 0.0f), start(0.0f), stop(0.0f) {}
PrepareToFight::FighterTouchDown::FighterTouchDown(const FighterTouchDown& other) = default;
PrepareToFight::FighterTouchDown& PrepareToFight::FighterTouchDown::operator=(const FighterTouchDown& other) = default;
PrepareToFight::FighterTouchDown::~FighterTouchDown() = default;

PrepareToFight::PrepareToFight()
    : m_queuedTouchDowns(0)
{
    setDrawLightParticles(false);
    setRadiusScale(0.025f);
}

PrepareToFight::~PrepareToFight()
{
    for (Reference<WorkItem>& item : m_workItems)
        item = nullptr;
    m_decalsNode = nullptr;
}

bool PrepareToFight::readFromStream(std::istream& stream)
{
    // The && short-circuits, so the part's own curves are read only after the post-processing
    // block has read without error.
    return readPartPostProcessing(*this, stream, "PrepareToFight::readFromStream()") && readOwnRecords(stream);
}

bool PrepareToFight::readOwnRecords(std::istream& stream)
{
    return readCurves(stream, {&m_cameraEnvelope, &m_gammaEnvelope});
}

bool PrepareToFight::writeToStream(std::ostream& stream)
{
    if (!writePartPostProcessing(*this, stream))
        return false;
    return writeCurves(stream, {&m_cameraEnvelope, &m_gammaEnvelope});
}

int PrepareToFight::selectCamera(float value, int cameraCount)
{
    return selectCameraIndex(value, cameraCount);
}

bool PrepareToFight::isTouchDownActive(const FighterTouchDown& touchDown, float time)
{
    return touchDown.start <= time && time <= touchDown.stop;
}

void PrepareToFight::setupWorkItem(int index, float time, float delta)
{
    QV_ASSERT(index >= 0 && index < WORK_ITEM_COUNT);
    // The assert catches a bad index in debug builds; this check makes release builds return
    // instead. It also skips a slot that was never filled, such as item 0 when the tentacles
    // produced no mesh.
    if (index < 0 || index >= WORK_ITEM_COUNT || m_workItems[index] == nullptr)
        return;
    queueWorkChain(m_workItems[index], time, delta);
}

// Later touch-downs and the blasters first draw with states of their own.
// Found by timing the main thread with a cold driver, a frame every second
// beat: the frames that took it markedly longer than their neighbours.
std::vector<float> PrepareToFight::getWarmUpBeats() const
{
    return {150.0f, BLASTER_BEAT};
}

void PrepareToFight::onUpdate(float time, float delta)
{
    // The pool must be empty here, because the pins below are overwritten in place; the previous
    // frame's onDraw waited for every item.
    QV_ASSERT(ThreadPool::isEmpty());
    // The scene first, on this thread alone; the spring step gets its own copy
    // of the tentacle nodes' places, so nothing it reads changes while it runs.
    DeferredScene::onUpdate(time, delta);
    // The pins are taken after the scene update, so the springs follow this frame's node
    // transforms rather than the last frame's.
    PinnedSpringWorkItem::takePins(m_tentacleAnchors, m_tentaclePins);
    if (m_tentacleExtrude != nullptr && m_tentacleExtrude->getMesh() != nullptr && m_workItems[0] != nullptr)
    {
        // The buffer is mapped on the main thread before its chain is queued; onDraw unmaps it
        // after the wait.
        m_tentacleExtrude->mapVBO();
        setupWorkItem(0, time, delta);
    }
    // Reset every frame, so the count covers only the touch-downs queued by this call.
    m_queuedTouchDowns = 0;
    for (FighterTouchDown& touchDown : m_touchDowns)
    {
        // A touch-down outside its window, or one whose sweep failed (its work item was cleared at
        // construction), is neither mapped nor queued.
        if (!isTouchDownActive(touchDown, time) || touchDown.extrude == nullptr || touchDown.workItem == nullptr ||
            touchDown.extrude->getMesh() == nullptr)
            continue;
        touchDown.extrude->mapVBO();
        queueWorkChain(touchDown.workItem, time, delta);
        ++m_queuedTouchDowns;
    }
    // The camera is chosen while the items run; the spring step reads only the copied pins, not
    // scene nodes.
    followCameraCurve(*this, m_cameras, m_cameraEnvelope, time);
}

void PrepareToFight::onDraw(Reference<Device>& device, float time, float delta)
{
    // Blocks until every queued chain has finished, so no buffer is unmapped while it is still
    // being written.
    ThreadPool::wait();
    // Checked per buffer, because a buffer is mapped only in frames where its chain was queued.
    if (m_tentacleExtrude != nullptr && m_tentacleExtrude->isMapped())
        m_tentacleExtrude->unmapVBO();
    for (FighterTouchDown& touchDown : m_touchDowns)
        if (touchDown.extrude != nullptr && touchDown.extrude->isMapped())
            touchDown.extrude->unmapVBO();

    drawPartShadowMaps(*this, device, m_shadowLights, m_shadowMaps, true);

    Reference<BlitEngine>& blitEngine = getBlitEngine();
    // The gamma factor is set only when both the blit engine and the curve exist, and is evaluated
    // at the current time.
    if (blitEngine != nullptr && m_gammaEnvelope != nullptr)
        blitEngine->setGammaFactor(m_gammaEnvelope->evaluate(time));
    setAccumulationClearColor(Vector4<float>(0.0f, 0.0f, 0.0f, 0.0f));
    DeferredScene::onDraw(device, time, delta);
}

void PrepareToFight::onDrawGeometry(Reference<Device>& /*device*/, const Matrix4<float>& viewMatrix, float /*time*/)
{
    // The geometry callback draws only the decal subtree, inside the decal pass.
    drawDecalPass(m_scene, viewMatrix, m_stateSet, {m_decalsNode});
}

void PrepareToFight::onDrawForward(Reference<Device>& device, const Matrix4<float>& viewMatrix, float time)
{
    float viewport[2] = {m_invWidth, m_invHeight};
    if (m_skyDome != nullptr)
        m_skyDome->draw(device, viewMatrix, viewport, m_projCoeffs, 0.75f);
    // Passing a quarter of the time makes the dust shader move at a quarter of the beat rate: at
    // time 200 it sees 50.
    m_dustSprites.draw(device, viewMatrix, viewport, m_projCoeffs, time * 0.25f);
    // Before BLASTER_BEAT no blaster sprite is drawn, even though the particles already exist.
    if (time >= BLASTER_BEAT)
        m_blasterSprites.draw(device, viewMatrix, viewport, m_projCoeffs, time);
    // Culling stays disabled as the rasterizer state for whatever the deferred draw renders after
    // this callback.
    RasterizerState rasterizer;
    setDefaultRasterizerState(rasterizer);
    rasterizer.cullEnabled = false;
    device->setRasterizerState(rasterizer);
}
