/*
 * Runs the part frame by frame and reads and writes its parameter records. onUpdate runs on the
 * main thread while the pool is empty: it moves the tentacle anchor nodes, maps the tube buffer,
 * queues both work chains, then sets the camera and its field of view. onDraw waits for the pool,
 * unmaps the buffer, draws the shadow maps and sets the gamma factor before the deferred draw, and
 * onDrawForward adds the sentinel's lights on top. Each onUpdate must be followed by onDraw,
 * because the buffer mapped in one is only unmapped in the other.
 */
#include "thesentinel/thesentinel.h"

#include "blitengine.h"
#include "partsetup/partcamera.h"
#include "partsetup/partparameterfile.h"
#include "partsetup/partshadowmaps.h"
#include "workitems/workitems.h"
#include "shapeextrude.h"
#include "springsystem.h"
#include "threadpool.h"

#include "core/assert.h"
#include "core/logger.h"
#include "core/streamhelpers.h"
#include "rend/framebuffer.h"
#include "math/envelope.h"
#include "math/mathutil.h"
#include "scenegraph/camera.h"
#include "scenegraph/drawable.h"
#include "scenegraph/node.h"
#include "scenegraph/nodetype.h"
#include "scenegraph/scene.h"

#include <cmath>

// The oscillator keeps (1, 1, 0) and the reserved values keep zero until readOwnRecords replaces
// them, so writeToStream always has defined values to write.
TheSentinel::TheSentinel()
    : m_normalOffset(0.0f, 0.0f, 0.0f), m_params(0.0f, 0.0f, 0.0f, 0.0f), m_fieldOfViewOscillator(1.0f, 1.0f, 0.0f),
      m_shadowPassCount(0), m_fieldOfViewClampReported(false)
{
    m_reserved[0] = 0.0f;
    m_reserved[1] = 0.0f;
}

TheSentinel::~TheSentinel()
{
    // The second chain's work item holds the address of m_tentacleAnchors, which is declared later
    // and so destroyed earlier; releasing the chains here drops them while that vector still
    // exists.
    for (Reference<WorkItem>& head : m_workItems)
        head = nullptr;
}

bool TheSentinel::readFromStream(std::istream& stream)
{
    // Short-circuits: the part's own records are read only after the post-processing block reads
    // without error.
    return readPartPostProcessing(*this, stream, "TheSentinel::readFromStream()") && readOwnRecords(stream);
}

bool TheSentinel::readOwnRecords(std::istream& stream)
{
    // Each curve is replaced by a fresh envelope before it is read, so a failed read leaves a
    // partly read curve in place, not the old one.
    m_cameraEnvelope = new Envelope();
    if (!m_cameraEnvelope->readFromStream(stream))
        return false;
    // Raw values; a file that ends among them fails at the next curve.
    readRaw(stream, m_normalOffset);
    readRaw(stream, m_params);
    readRaw(stream, m_reserved[0]);
    readRaw(stream, m_reserved[1]);
    readRaw(stream, m_fieldOfViewOscillator);
    m_gammaEnvelope = new Envelope();
    if (!m_gammaEnvelope->readFromStream(stream))
        return false;
    m_fieldOfViewEnvelope = new Envelope();
    if (!m_fieldOfViewEnvelope->readFromStream(stream))
        return false;
    // Hands the values just read to the lights, so a re-read also changes the mesh lights'
    // uniforms.
    m_lights.setMeshLightParameters(m_normalOffset, m_params);
    return true;
}

bool TheSentinel::writeToStream(std::ostream& stream)
{
    if (!writePartPostProcessing(*this, stream))
        return false;
    // Writes in the same order readOwnRecords reads; a part with no camera curve cannot be
    // written.
    if (!m_cameraEnvelope || !m_cameraEnvelope->writeToStream(stream))
        return false;
    writeRaw(stream, m_normalOffset);
    writeRaw(stream, m_params);
    writeRaw(stream, m_reserved[0]);
    writeRaw(stream, m_reserved[1]);
    writeRaw(stream, m_fieldOfViewOscillator);
    // The raw writes report nothing themselves, so the stream state is checked once after all of
    // them.
    if (!stream)
        return false;
    if (!m_gammaEnvelope || !m_gammaEnvelope->writeToStream(stream))
        return false;
    if (!m_fieldOfViewEnvelope || !m_fieldOfViewEnvelope->writeToStream(stream))
        return false;
    return true;
}

int TheSentinel::selectCamera(float value, int cameraCount)
{
    return selectCameraIndex(value, cameraCount);
}

float TheSentinel::clampFieldOfView(float degrees)
{
    // Catches NaN first, since clamping a NaN gives no defined degree value; e.g. 200 becomes 179
    // and 0.2 becomes 1.
    if (std::isnan(degrees))
        return 45.0f;
    return clamp<float>(degrees, MIN_FIELD_OF_VIEW, MAX_FIELD_OF_VIEW);
}

float TheSentinel::computeFieldOfView(float time) const
{
    // Without a curve the base is 45; the oscillator runs on beats into the part, so at beat 300
    // it is evaluated at 8.
    float base = m_fieldOfViewEnvelope != nullptr ? m_fieldOfViewEnvelope->evaluate(time) : 45.0f;
    return base + m_fieldOfViewOscillator.evaluate(time - START_BEAT);
}

void TheSentinel::onUpdate(float time, float delta)
{
    // The previous frame's chains must be finished, as the buffer is about to be mapped again and
    // the chains requeued.
    QV_ASSERT(ThreadPool::isEmpty());
    // The anchor nodes live outside the scene graph: their world positions
    // pin the tentacles in this frame's chain.
    for (TentacleAnchor& anchor : m_tentacleAnchors)
        if (anchor.nodes[0] != nullptr)
            anchor.nodes[0]->update(time);
    // Mapped before the chains are queued, and unmapped in onDraw only after ThreadPool::wait.
    if (m_tentacleExtrude != nullptr && m_tentacleExtrude->getMesh() != nullptr)
        m_tentacleExtrude->mapVBO();
    for (const Reference<WorkItem>& head : m_workItems)
        if (head != nullptr)
            queueWorkChain(head, time, delta);

    followCameraCurve(*this, m_cameras, m_cameraEnvelope, time);
    if (Camera* camera = getCamera())
    {
        float wanted = computeFieldOfView(time);
        float fieldOfView = clampFieldOfView(wanted);
        // Logs only the first clamp, as the flag is never reset; e.g. a wanted 200 logs once "held
        // to 179" and later frames clamp silently.
        if (fieldOfView != wanted && !m_fieldOfViewClampReported)
        {
            Logger::getInstance()->logf("TheSentinel: field of view %g at beat %g held to %g degrees", wanted, time,
                                        fieldOfView);
            m_fieldOfViewClampReported = true;
        }
        camera->setFieldOfView(fieldOfView);
    }
}

void TheSentinel::onDraw(Reference<Device>& device, float time, float delta)
{
    // The work chains must finish before their buffer is unmapped and before anything they update
    // is drawn.
    ThreadPool::wait();
    if (m_tentacleExtrude != nullptr && m_tentacleExtrude->isMapped())
        m_tentacleExtrude->unmapVBO();

    // Stored for getShadowPassCount; empty light lists give zero passes.
    m_shadowPassCount = drawPartShadowMaps(*this, device, m_shadowLights, m_shadowMaps, false);

    Reference<BlitEngine>& blitEngine = getBlitEngine();
    if (blitEngine != nullptr && m_gammaEnvelope != nullptr)
        blitEngine->setGammaFactor(m_gammaEnvelope->evaluate(time));
    // The light accumulation starts from transparent black each frame.
    setAccumulationClearColor(Vector4<float>(0.0f, 0.0f, 0.0f, 0.0f));
    DeferredScene::onDraw(device, time, delta);
}

void TheSentinel::onDrawForward(Reference<Device>& device, const Matrix4<float>& viewMatrix, float time)
{
    m_lights.drawForward(device, viewMatrix, time, Vector2<float>(m_invWidth, m_invHeight), m_projCoeffs);
}
