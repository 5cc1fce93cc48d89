/*
 * Drives the intro part each frame and reads and writes its parameter records. onUpdate clears the
 * queued flags and queues the scene chain. Inside their beat windows it also maps the outline and
 * pipe vertex buffers and queues their chains. onDraw then waits for the thread pool and unmaps
 * whichever buffer is mapped. It pushes time and the aeroplane's position to the cube program,
 * draws the shadow maps and sets the gamma factor before the deferred draw. Streams hold the
 * post-processing block, then the camera, gamma and decal-alpha curves, in the same order for
 * reading and writing.
 */
#include "intro.h"

#include "blitengine.h"
#include "partsetup/partcamera.h"
#include "partsetup/partparameterfile.h"
#include "partsetup/partshadowmaps.h"
#include "partsetup/decalpass.h"
#include "workitems/workitems.h"
#include "particlesystem.h"
#include "shapeextrude.h"
#include "skydome/skydome.h"
#include "threadpool.h"

#include "core/assert.h"
#include "core/logger.h"
#include "math/envelope.h"
#include "math/mathutil.h"
#include "rend/device.h"
#include "rend/program.h"
#include "rend/programregistry.h"
#include "scenegraph/node.h"
#include "scenegraph/nodetype.h"
#include "scenegraph/scene.h"

#include <cmath>

Intro::ParticleBlaster::ParticleBlaster()
    : start(0.0f), stop(0.0f), radius(0.0f), firstParticle(0), particleCount(0)
{
}

Intro::ParticleBlaster::ParticleBlaster(const ParticleBlaster& other) = default;
Intro::ParticleBlaster& Intro::ParticleBlaster::operator=(const ParticleBlaster& other) = default;
Intro::ParticleBlaster::~ParticleBlaster() = default;

// The w of the aeroplane position starts at 15 and onDraw replaces only x, y and z. So the
// shader's aeroplane uniform carries 15 in w.
Intro::Intro()
    : m_aeroplanePosition(0.0f, 0.0f, 0.0f, 15.0f), m_decalAlpha(0.0f)
{
    setDrawLightParticles(false);
    setRadiusScale(0.025f);
    for (bool& queued : m_queued)
        queued = false;
}

Intro::~Intro()
{
}

bool Intro::readFromStream(std::istream& stream)
{
    if (!readPartPostProcessing(*this, stream, "Intro::readFromStream()"))
        return false;
    return readCurves(stream, m_cameraEnvelope, m_gammaEnvelope, m_decalAlphaEnvelope);
}

bool Intro::readCurves(std::istream& stream, Reference<Envelope>& camera, Reference<Envelope>& gamma,
                       Reference<Envelope>& decalAlpha)
{
    return ::readCurves(stream, {&camera, &gamma, &decalAlpha});
}

bool Intro::writeToStream(std::ostream& stream)
{
    if (!writePartPostProcessing(*this, stream))
        return false;
    return writeCurves(stream, {&m_cameraEnvelope, &m_gammaEnvelope, &m_decalAlphaEnvelope});
}

bool Intro::isOutlineWindow(float time)
{
    // Both windows are half-open: 79.9 and 95 are inside, while 80 and 94 are not.
    return (time >= 56.0f && time < 80.0f) || (time >= 95.0f && time < 110.0f);
}

bool Intro::isPipeWindow(float time)
{
    // Both ends are included, unlike the other windows, so beats 80 and 108 queue the pipe chain.
    return time >= 80.0f && time <= 108.0f;
}

bool Intro::isBlasterWindow(float time)
{
    // Open at both ends: blasters draw from just past 80 to just before 100.
    return time > 80.0f && time < 100.0f;
}

int Intro::selectCamera(float value, int cameraCount)
{
    return selectCameraIndex(value, cameraCount);
}

float Intro::outlineVisibleUntil(float start)
{
    return start < 80.0f ? 80.0f : 110.0f;
}

float Intro::pipeVisibleUntil(float start)
{
    return start < 87.0f ? 94.0f : 110.0f;
}

void Intro::setupWorkItem(int index, float time, float delta)
{
    queueWorkChain(m_workItems[index], time, delta);
    m_queued[index] = true;
}

// The outline letters in the air and, past beat 80, the pipes with their
// sparks and blasters first draw with states of their own.
// Found by timing the main thread with a cold driver, a frame every second
// beat: the frames that took it markedly longer than their neighbours.
std::vector<float> Intro::getWarmUpBeats() const
{
    return {58.0f, 82.0f};
}

void Intro::onUpdate(float time, float delta)
{
    // Cleared first so wasQueued reports only this frame's chains.
    for (bool& queued : m_queued)
        queued = false;
    if (m_workItems[0] != nullptr)
        setupWorkItem(0, time, delta);
    if (m_outlineExtrude != nullptr && m_workItems[1] != nullptr && isOutlineWindow(time))
    {
        // Mapped before its chain is queued, because the chain rewrites this mesh on the thread
        // pool and onDraw unmaps it only after waiting.
        m_outlineExtrude->mapVBO();
        setupWorkItem(1, time, delta);
    }
    if (m_pipeExtrude != nullptr && m_workItems[2] != nullptr && isPipeWindow(time))
    {
        m_pipeExtrude->mapVBO();
        setupWorkItem(2, time, delta);
    }
    followCameraCurve(*this, m_cameras, m_cameraEnvelope, time);
}

void Intro::onDraw(Reference<Device>& device, float time, float delta)
{
    // Every queued chain must finish before its buffers are unmapped and the scene drawn. isMapped
    // keeps a mesh that was not mapped this frame from being unmapped.
    ThreadPool::wait();
    if (m_pipeExtrude != nullptr && m_pipeExtrude->isMapped())
        m_pipeExtrude->unmapVBO();
    if (m_outlineExtrude != nullptr && m_outlineExtrude->isMapped())
        m_outlineExtrude->unmapVBO();

    if (m_aeroplane != nullptr)
    {
        const Vector3<float>& position = m_aeroplane->getTransform().m_worldPosition;
        m_aeroplanePosition.x = position.x;
        m_aeroplanePosition.y = position.y;
        m_aeroplanePosition.z = position.z;
    }
    if (m_cubedProgram != nullptr)
    {
        // Uniforms go to the bound program, so it is bound around the two sets.
        m_cubedProgram->bind();
        m_cubedProgram->setUniform1f("time", time);
        m_cubedProgram->setUniform4fv("aeroplane", 1, &m_aeroplanePosition.x);
        m_cubedProgram->unbind();
    }

    drawPartShadowMaps(*this, device, m_shadowLights, m_shadowMaps, false);

    Reference<BlitEngine>& blitEngine = getBlitEngine();
    if (blitEngine != nullptr && m_gammaEnvelope != nullptr)
        blitEngine->setGammaFactor(m_gammaEnvelope->evaluate(time));
    setAccumulationClearColor(Vector4<float>(0.0f, 0.0f, 0.0f, 0.0f));
    DeferredScene::onDraw(device, time, delta);
}

void Intro::onDrawGeometry(Reference<Device>& /*device*/, const Matrix4<float>& viewMatrix, float time)
{
    if (m_decalAlphaEnvelope != nullptr)
        m_decalAlpha = m_decalAlphaEnvelope->evaluate(time);
    drawDecalPass(m_scene, viewMatrix, m_stateSet, {m_decalsNode, m_terrainDecalNode});
}

void Intro::onDrawForward(Reference<Device>& device, const Matrix4<float>& viewMatrix, float time)
{
    float viewport[2] = {m_invWidth, m_invHeight};
    if (m_skyDome != nullptr)
        m_skyDome->draw(device, viewMatrix, viewport, m_projCoeffs, 0.75f);
    if (isBlasterWindow(time))
        m_blasterSprites.draw(device, viewMatrix, viewport, m_projCoeffs, time);
    drawOutlineGlow(device, viewMatrix, time);
    m_starSprites.draw(device, viewMatrix, viewport, m_projCoeffs, time * 0.25f);
    // Culling is left off after the forward draws.
    RasterizerState rasterizer;
    setDefaultRasterizerState(rasterizer);
    rasterizer.cullEnabled = false;
    device->setRasterizerState(rasterizer);
}
