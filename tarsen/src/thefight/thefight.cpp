/*
 * Implements a scene part that streams its curves and simulation constants, and each frame
 * evaluates its camera, glow, damage and gamma curves. onUpdate maps the two fire tube vertex
 * buffers and queues the two work chains on the thread pool. onDraw must follow, because it waits
 * for the pool before unmapping the buffers and drawing. onUpdate asserts that the pool is empty
 * on entry.
 */
#include "thefight/thefight.h"

#include "blitengine.h"
#include "partsetup/partcamera.h"
#include "partsetup/partparameterfile.h"
#include "partsetup/partshadowmaps.h"
#include "partsetup/decalpass.h"
#include "workitems/workitems.h"
#include "particleflow/particleflow.h"
#include "shapeextrude.h"
#include "springsystem.h"
#include "threadpool.h"

#include "core/assert.h"
#include "core/logger.h"
#include "core/streamhelpers.h"
#include "math/envelope.h"
#include "math/mathutil.h"
#include "rend/device.h"
#include "rend/framebuffer.h"
#include "scenegraph/node.h"
#include "scenegraph/nodetype.h"
#include "scenegraph/scene.h"

#include <cmath>

namespace
{
const float PI = 3.1415927f;
}

// All curve results and forces start at zero until readFromStream supplies them, and the point
// scale starts at 200.
TheFight::TheFight()
    : m_fighter1Glow(0.0f), m_fighter1Damage(0.0f), m_fighter2Glow(0.0f), m_fighter2Damage(0.0f), m_time(0.0f),
      m_deltaTime(0.0f), m_decayTime(0.0f), m_fighterAttractForce(0.0f), m_ballAttractForce(0.0f),
      m_attractForce(0.0f), m_fighterFloorDamping(0.0f), m_ballFloorDamping(0.0f), m_floorDamping(0.0f),
      m_velocityScale(0.0f), m_force(0.0f, 0.0f, 0.0f), m_tubesMapped(false), m_pointScale(200.0f)
{
    for (Vector4<float>& sphere : m_spheres)
        sphere = Vector4<float>(0.0f, 0.0f, 0.0f, 0.0f);
}

TheFight::~TheFight()
{
    // The chain heads go first: they hold the tube simulations.
    m_workItems[0] = nullptr;
    m_workItems[1] = nullptr;
}

bool TheFight::readFromStream(std::istream& stream)
{
    // Post-processing settings come first, then the part's own records. writeToStream emits them
    // in the same order, so any change to one must be made to the other.
    return readPartPostProcessing(*this, stream, "TheFight::readFromStream()") && readOwnRecords(stream);
}

bool TheFight::readOwnRecords(std::istream& stream)
{
    if (!readCurves(stream, {&m_cameraEnvelope, &m_fighter1GlowEnvelope, &m_fighter1DamageEnvelope,
                             &m_fighter2GlowEnvelope, &m_fighter2DamageEnvelope}))
        return false;
    // Nine floats follow the five curves, in the order writeToStream writes them.
    readRaw(stream, m_velocityScale);
    readRaw(stream, m_force.x);
    readRaw(stream, m_force.y);
    readRaw(stream, m_force.z);
    readRaw(stream, m_decayTime);
    readRaw(stream, m_fighterAttractForce);
    readRaw(stream, m_ballAttractForce);
    readRaw(stream, m_fighterFloorDamping);
    readRaw(stream, m_ballFloorDamping);
    // A file cut short among the raw values is caught here: the values are
    // not trusted, and the last curve cannot be read either.
    if (!stream.good())
        return false;
    // The gamma curve is created here, so a read that gets this far leaves it non-null for onDraw.
    m_gammaEnvelope = new Envelope();
    return m_gammaEnvelope->readFromStream(stream);
}

bool TheFight::writeToStream(std::ostream& stream)
{
    if (!writePartPostProcessing(*this, stream))
        return false;
    if (!writeCurves(stream, {&m_cameraEnvelope, &m_fighter1GlowEnvelope, &m_fighter1DamageEnvelope,
                              &m_fighter2GlowEnvelope, &m_fighter2DamageEnvelope}))
        return false;
    writeRaw(stream, m_velocityScale);
    writeRaw(stream, m_force.x);
    writeRaw(stream, m_force.y);
    writeRaw(stream, m_force.z);
    writeRaw(stream, m_decayTime);
    writeRaw(stream, m_fighterAttractForce);
    writeRaw(stream, m_ballAttractForce);
    writeRaw(stream, m_fighterFloorDamping);
    writeRaw(stream, m_ballFloorDamping);
    return m_gammaEnvelope != nullptr && m_gammaEnvelope->writeToStream(stream);
}

int TheFight::selectCamera(float value, int cameraCount)
{
    return selectCameraIndex(value, cameraCount);
}

float TheFight::firstFighterGlow(float envelopeValue, float time)
{
    // The sine term adds between 0 and 3 with a period of 2 in time: at time 0.5 it adds 3, and at
    // 1.5 it adds 0.
    return envelopeValue + 3.0f * (0.5f * std::sin(PI * time) + 0.5f);
}

float TheFight::secondFighterGlow(float envelopeValue, float time)
{
    // The same wave shifted by PI / 4, an eighth of the period, so the two fighters pulse out of
    // step.
    return envelopeValue + 3.0f * (0.5f * std::sin(PI * time + PI / 4.0f) + 0.5f);
}

// The first fire tubes, in flight and falling, first draw with states of
// their own.
// Found by timing the main thread with a cold driver, a frame every second
// beat: the frames that took it markedly longer than their neighbours.
std::vector<float> TheFight::getWarmUpBeats() const
{
    return {484.0f, 488.0f, 490.0f};
}

void TheFight::onUpdate(float time, float delta)
{
    // The previous frame's onDraw waited for the pool, so no work may still be outstanding here.
    QV_ASSERT(ThreadPool::isEmpty());
    m_time = time;
    DeferredScene::onUpdate(time, delta);
    if (!m_fighter1Intersectors.empty())
        updateFighterIntersectors(m_fighter1Intersectors, m_fighter1Nodes);
    if (!m_fighter2Intersectors.empty())
        updateFighterIntersectors(m_fighter2Intersectors, m_fighter2Nodes);

    // Both tubes and both chain heads must exist; otherwise nothing is mapped and no work is
    // queued this frame.
    if (m_fighter1Fire.extrude != nullptr && m_fighter2Fire.extrude != nullptr && m_workItems[0] != nullptr &&
        m_workItems[1] != nullptr)
    {
        // The buffers are mapped on this thread before the chains are queued, and m_tubesMapped
        // tells onDraw to unmap them.
        m_fighter1Fire.extrude->mapVBO();
        m_fighter2Fire.extrude->mapVBO();
        m_tubesMapped = true;
        queueWorkChain(m_workItems[0], time, delta);
        queueWorkChain(m_workItems[1], time, delta);
    }

    followCameraCurve(*this, m_cameras, m_cameraEnvelope, time);

    m_fighter1Glow = firstFighterGlow(m_fighter1GlowEnvelope != nullptr ? m_fighter1GlowEnvelope->evaluate(time) : 0.0f,
                                      time);
    m_fighter1Damage = m_fighter1DamageEnvelope != nullptr ? m_fighter1DamageEnvelope->evaluate(time) : 0.0f;
    m_fighter2Glow = secondFighterGlow(m_fighter2GlowEnvelope != nullptr ? m_fighter2GlowEnvelope->evaluate(time) : 0.0f,
                                       time);
    m_fighter2Damage = m_fighter2DamageEnvelope != nullptr ? m_fighter2DamageEnvelope->evaluate(time) : 0.0f;
}

void TheFight::onDraw(Reference<Device>& device, float time, float delta)
{
    // Waiting first ensures the queued chains have finished before their buffers are unmapped.
    ThreadPool::wait();
    if (m_tubesMapped)
    {
        m_fighter1Fire.extrude->unmapVBO();
        m_fighter2Fire.extrude->unmapVBO();
        m_tubesMapped = false;
    }

    updateParticleFlow(device, time, delta);

    drawPartShadowMaps(*this, device, m_shadowLights, m_shadowMaps, false);

    if (m_particleFlow != nullptr)
        m_particleFlow->addEmitted();

    Reference<BlitEngine>& blitEngine = getBlitEngine();
    // Without a blit engine or a gamma curve, the gamma factor is left as it was.
    if (blitEngine != nullptr && m_gammaEnvelope != nullptr)
        blitEngine->setGammaFactor(m_gammaEnvelope->evaluate(time));
    setAccumulationClearColor(Vector4<float>(0.0f, 0.0f, 0.0f, 0.0f));
    DeferredScene::onDraw(device, time, delta);
}

void TheFight::onDrawGeometry(Reference<Device>& /*device*/, const Matrix4<float>& viewMatrix, float /*time*/)
{
    drawDecalPass(m_scene, viewMatrix, m_stateSet, {m_decalsNode});
}

void TheFight::updateEnvironmentIntersectors()
{
    // The two lists are paired by index; if their sizes differ, every intersector is left as it
    // was.
    QV_ASSERT(m_floorBalls.size() == m_sphereIntersectors.size());
    if (m_floorBalls.size() != m_sphereIntersectors.size())
        return;
    for (size_t i = 0; i < m_floorBalls.size(); ++i)
    {
        Vector3<float> centre = m_floorBalls[i]->getTransform().m_worldPosition;
        centre.y -= 0.25f;
        // Each sphere intersector is replaced by one centred 0.25 below its ball's current world
        // position, keeping its previous radius.
        m_sphereIntersectors[i] = new SphereIntersector(centre, m_sphereIntersectors[i]->getRadius());
    }
}
