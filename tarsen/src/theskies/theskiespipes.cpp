// The pipe along the "Pipe" item with its 32 falling branches, the particle
// streams along those paths, and the dust over the plateau. The paths and the
// particles are computed once; the pipe mesh is rewritten every frame and
// the shaders move the particles.
#include "theskies/theskies.h"

#include "sweeps/envelopeshapefunctor.h"
#include "lightwavesceneloader.h"
#include "particlesystem.h"
#include "shapeextrude.h"

#include "core/assert.h"
#include "core/logger.h"
#include "math/envelope.h"
#include "math/envelopekey.h"
#include "math/mathutil.h"
#include "math/randomgenerator.h"
#include "math/vector3.h"

#include <cmath>

namespace
{
// This is 2π as a float.
const float TWO_PI = 6.2831855f;
// The pipe uses two segments per beat, which sets the one-beat minimum path length checked in
// setupPipeExtrude.
const int PIPE_SEGMENTS = 2;

// The first three channels are x, y and z, and all three must be non-null.
Vector3<float> evaluatePath(const Reference<Envelope>* channels, float t)
{
    return Vector3<float>(channels[0]->evaluate(t), channels[1]->evaluate(t), channels[2]->evaluate(t));
}

// The blaster shares the channel envelopes rather than copying their keys.
TheSkies::ParticleBlaster makeBlaster(const Reference<Envelope>* channels, float start, float stop, int count)
{
    TheSkies::ParticleBlaster blaster;
    for (int c = 0; c < 3; ++c)
        blaster.pathEnvelopes[c] = channels[c];
    blaster.start = start;
    blaster.stop = stop;
    blaster.launchOffset = -2.0f;
    blaster.tailValue = 0.125f;
    blaster.noiseRadius = 0.5f;
    blaster.firstParticle = 0;
    blaster.particleCount = count;
    return blaster;
}
}

Reference<Mesh> TheSkies::setupPipeExtrude(LightwaveSceneLoader& loader)
{
    Logger* logger = Logger::getInstance();
    // The list is cleared first, so a setup that fails leaves no blasters.
    m_particleBlasters.clear();
    m_pipeExtrude = new ShapeExtrude();
    m_pipeExtrude->setTextureScale(1.0f, 4.0f);
    m_pipeExtrude->setCapTextureScale(1.0f, 1.0f);
    m_pipeExtrude->setSegments(PIPE_SEGMENTS);
    m_pipeExtrude->beginShape();
    for (int i = 0; i < 6; ++i)
    {
        // The angle steps from 2π down to 0 in fifths, so the first and last points coincide at
        // (1, 1). The vector v has length √2 and is turned 45°; halved, it gives a radius of about
        // 0.707.
        float a = float(5 - i) / 5.0f * TWO_PI;
        Vector2<float> v(std::cos(a) + std::sin(a), std::cos(a) - std::sin(a));
        m_pipeExtrude->addPointToShape(v * 0.5f, v);
    }
    m_pipeExtrude->endShape();

    const std::vector<LightwaveSceneLoader::Node>& items = loader.getNodes();
    int pipeIndex = loader.findNodeByName("Pipe", 0);
    if (pipeIndex < 0 || pipeIndex >= int(items.size()))
    {
        logger->log("TheSkies::setupPipeExtrude() the scene has no \"Pipe\" item: no pipes");
        m_pipeExtrude = nullptr;
        return Reference<Mesh>();
    }
    const LightwaveSceneLoader::Node& pipe = items[pipeIndex];
    EnvelopeShapeFunctor* pipeFunctor = EnvelopeShapeFunctor::create(pipe.channels, 0.25f);
    const Reference<Envelope>& x = pipe.channels[0];
    // The time range comes from the x channel only, and is 0 when that channel is missing or has
    // no keys.
    float start = x != nullptr && x->getNumKeys() > 0 ? x->getStartTime() : 0.0f;
    float stop = x != nullptr && x->getNumKeys() > 0 ? x->getEndTime() : 0.0f;
    // Two segments per beat: a path of less than a beat gets fewer than two rings.
    if (pipeFunctor == nullptr || !(stop - start >= 1.0f / float(PIPE_SEGMENTS) * 2.0f))
    {
        logger->logf("TheSkies::setupPipeExtrude() the \"Pipe\" item (item %d) lacks channels or is too short to "
                     "sweep: no pipes",
                     pipeIndex);
        // The functor is deleted here because it was never attached.
        delete pipeFunctor;
        m_pipeExtrude = nullptr;
        return Reference<Mesh>();
    }
    const float length = stop - start;
    m_pipeExtrude->attachExtrudeFunction(pipeFunctor, start, stop);
    // The main pipe's stream comes first, followed by the 32 branches in pair order.
    m_particleBlasters.push_back(makeBlaster(pipe.channels, start, stop, PIPE_PARTICLES));

    // A fixed seed gives the same branches on every run.
    RandomGenerator rng(0x12345678u);
    for (int i = 0; i < BRANCH_PAIRS; ++i)
    {
        // For example, with start 0 and length 32, pair 0 has t0 = 2, tm = 3 and t1 = 4. Pair 15
        // starts at the path's end, 32, and its second branch starts at 33.
        float t0 = start + float(i + 1) / float(BRANCH_PAIRS) * length;
        float t1 = start + float(i + 2) / float(BRANCH_PAIRS) * length;
        float tm = t0 + (t1 - t0) * 0.5f;
        // The first branch of a pair drifts towards -x, the second towards +x.
        for (int side = 0; side < 2; ++side)
        {
            float from = side == 0 ? t0 : tm;
            float delay = side == 0 ? 0.0f : 0.5f;
            float drift = side == 0 ? -1.0f : 1.0f;
            Vector3<float> p = evaluatePath(pipe.channels, from);
            // Slots 3 to 5 get envelopes without keys. Slot 6 gets a single linear key of 1 at the
            // branch start.
            Reference<Envelope> channels[EnvelopeShapeFunctor::ESF_ENVELOPE_COUNT];
            for (int c = 0; c < 3; ++c)
                channels[c] = new Envelope();
            for (int c = 3; c < 6; ++c)
                channels[c] = new Envelope();
            channels[6] = new Envelope();
            channels[0]->addKey(EnvelopeKey::createTCB(p.x, from, 0.0f, 0.0f, 0.0f));
            channels[1]->addKey(EnvelopeKey::createTCB(p.y, from, 0.0f, 0.0f, 0.0f));
            channels[2]->addKey(EnvelopeKey::createTCB(p.z, from, 0.0f, 0.0f, 0.0f));
            channels[6]->addKey(EnvelopeKey::createLinear(1.0f, from));
            for (int j = 0; j < 8; ++j)
            {
                // Eight keys are placed two beats apart after the delay, so a branch spans delay +
                // 16 beats. Its y value drops by at least 0.5 at every key.
                float time = from + delay + 2.0f * float(j + 1);
                p.x += drift * (0.4f * rng.nextFloat() + 0.5f);
                p.y -= 0.5f * std::fabs(rng.nextFloat()) + 0.5f;
                p.z -= 0.3f * rng.nextFloat() + 0.5f;
                channels[0]->addKey(EnvelopeKey::createTCB(p.x, time, 0.0f, 0.0f, 0.0f));
                channels[1]->addKey(EnvelopeKey::createTCB(p.y, time, 0.0f, 0.0f, 0.0f));
                channels[2]->addKey(EnvelopeKey::createTCB(p.z, time, 0.0f, 0.0f, 0.0f));
            }
            // Each branch sweeps a copy of shape 0, the outline built above.
            m_pipeExtrude->copyShape(0);
            float branchStart = channels[0]->getStartTime(), branchStop = channels[0]->getEndTime();
            m_pipeExtrude->attachExtrudeFunction(new EnvelopeShapeFunctor(channels, 0.25f), branchStart, branchStop);
            m_particleBlasters.push_back(makeBlaster(channels, branchStart, branchStop, BRANCH_PARTICLES));
        }
    }

    Reference<Mesh> mesh(m_pipeExtrude->create(true, true, false));
    if (!mesh)
    {
        logger->log("TheSkies::setupPipeExtrude() unable to sweep the pipes: no pipes");
        m_pipeExtrude = nullptr;
        // When the sweep fails, the blasters are dropped with the pipe, so no streams are left
        // without pipes.
        m_particleBlasters.clear();
    }
    return mesh;
}

void TheSkies::setupBlasters()
{
    int total = layOutPathParticles(m_particleBlasters);
    // The old system is dropped first, so a layout without paths leaves no particle system.
    m_blasterParticles = nullptr;
    if (total <= 0)
    {
        Logger::getInstance()->log("TheSkies::setupBlasters() has no paths: no particle streams");
        return;
    }
    m_blasterParticles = createPathParticles(m_particleBlasters, total);
}

void TheSkies::setupDustParticles()
{
    m_dust = createDustBowl(DUST_COUNT);
}
