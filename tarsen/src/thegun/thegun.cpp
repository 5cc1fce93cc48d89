/*
 * Runs the fifth part through its frames and stores its settings. onUpdate updates the tentacle
 * anchors, maps the tube buffer and queues the work chains on the thread pool. onDraw waits for
 * that pool, unmaps the buffer, draws the shadow maps, sets the gamma factor and hands over to the
 * deferred drawing. The two must alternate: onUpdate asserts the pool is empty, and onDraw is
 * where it is emptied. The stream holds the post-processing block, then the part's own records in
 * a fixed order that reading and writing share.
 */
#include "thegun.h"

#include "blitengine.h"
#include "partsetup/partcamera.h"
#include "partsetup/partparameterfile.h"
#include "partsetup/partshadowmaps.h"
#include "workitems/workitems.h"
#include "particlesystem.h"
#include "shapeextrude.h"
#include "springsystem.h"
#include "threadpool.h"

#include "core/assert.h"
#include "core/logger.h"
#include "core/streamhelpers.h"
#include "math/envelope.h"
#include "math/mathutil.h"
#include "rend/framebuffer.h"
#include "rend/program.h"
#include "rend/samplerset.h"
#include "rend/vertexarrayobject.h"
#include "scenegraph/drawable.h"
#include "scenegraph/node.h"
#include "scenegraph/nodetype.h"
#include "scenegraph/scene.h"

#include <cmath>

TheGun::TheGun() : m_normalOffset(0.0f, 0.0f, 0.0f), m_params(0.0f, 0.0f, 0.0f, 0.0f), m_currentTime(0.0f)
{
    // The two reserved values are only carried through the stream.
    m_reserved[0] = m_reserved[1] = 0.0f;
    setDrawLightParticles(false);
    setRadiusScale(0.1f);
}

TheGun::~TheGun()
{
    // The chains first: their items hold the springs, the anchors and the tubes.
    for (Reference<WorkItem>& head : m_workItems)
        head = nullptr;
}

bool TheGun::readFromStream(std::istream& stream)
{
    return readPartPostProcessing(*this, stream, "TheGun::readFromStream()") && readOwnRecords(stream);
}

bool TheGun::readOwnRecords(std::istream& stream)
{
    // A new curve replaces any earlier one even when this read fails.
    m_cameraEnvelope = new Envelope();
    if (!m_cameraEnvelope->readFromStream(stream))
        return false;
    // The raw values are not checked on their own: a file cut short among
    // them fails at the gamma curve that follows.
    readRaw(stream, m_normalOffset);
    readRaw(stream, m_params);
    readRaw(stream, m_reserved[0]);
    readRaw(stream, m_reserved[1]);
    m_gammaEnvelope = new Envelope();
    return m_gammaEnvelope->readFromStream(stream);
}

bool TheGun::writeToStream(std::ostream& stream)
{
    if (!writePartPostProcessing(*this, stream))
        return false;
    // A missing curve fails the write rather than shortening the record.
    if (!m_cameraEnvelope || !m_cameraEnvelope->writeToStream(stream))
        return false;
    if (!writeRaw(stream, m_normalOffset) || !writeRaw(stream, m_params) || !writeRaw(stream, m_reserved[0]) ||
        !writeRaw(stream, m_reserved[1]))
        return false;
    return m_gammaEnvelope != nullptr && m_gammaEnvelope->writeToStream(stream);
}

int TheGun::selectCamera(float value, int cameraCount)
{
    return selectCameraIndex(value, cameraCount);
}

void TheGun::onUpdate(float time, float delta)
{
    // The previous frame's work must be finished before new chains are queued.
    QV_ASSERT(ThreadPool::isEmpty());
    // Read by the tentacles' force field while chain 1 runs.
    m_currentTime = time;
    for (TentacleAnchor& anchor : m_tentacleAnchors)
        if (anchor.nodes[0] != nullptr)
            anchor.nodes[0]->update(time);
    // The buffer is mapped only when the sweep has a mesh; onDraw unmaps it only if it is mapped.
    if (m_tentacleExtrude != nullptr && m_tentacleExtrude->getMesh() != nullptr)
        m_tentacleExtrude->mapVBO();
    for (const Reference<WorkItem>& head : m_workItems)
        if (head != nullptr)
            queueWorkChain(head, time, delta);
    // The camera follows the curve on this thread while the chains run.
    followCameraCurve(*this, m_cameras, m_cameraEnvelope, time);
}

void TheGun::onDraw(Reference<Device>& device, float time, float delta)
{
    // Blocks until both chains are done, so the springs and tubes are complete before anything is
    // drawn.
    ThreadPool::wait();
    if (m_tentacleExtrude != nullptr && m_tentacleExtrude->isMapped())
        m_tentacleExtrude->unmapVBO();

    drawPartShadowMaps(*this, device, m_shadowLights, m_shadowMaps, false);

    Reference<BlitEngine>& blitEngine = getBlitEngine();
    // Without the blit engine or the curve, the gamma factor is left unchanged.
    if (blitEngine != nullptr && m_gammaEnvelope != nullptr)
        blitEngine->setGammaFactor(m_gammaEnvelope->evaluate(time));
    setAccumulationClearColor(Vector4<float>(0.0f, 0.0f, 0.0f, 0.0f));
    DeferredScene::onDraw(device, time, delta);
}
