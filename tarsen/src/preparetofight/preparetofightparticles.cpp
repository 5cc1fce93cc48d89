// The part's particles, placed once; their shaders move them with the beat:
// the dust in a wide bowl over the plaza, and the blaster sparks strung along
// both blaster paths.
#include "preparetofight/preparetofight.h"

#include "particlesystem.h"

#include "core/assert.h"
#include "core/logger.h"
#include "math/envelope.h"
#include "math/gradientnoise.h"
#include "math/mathutil.h"
#include "math/randomgenerator.h"
#include "rend/programregistry.h"
#include "rend/samplerset.h"
#include "rend/vertexarrayobject.h"

#include <cmath>

namespace
{
const float PI = 3.14159265f;
const float TWO_PI = 6.2831855f;

Vector3<float> evaluatePath(const PrepareToFight::ParticleBlaster& blaster, float t)
{
    return Vector3<float>(blaster.pathEnvelopes[0]->evaluate(t), blaster.pathEnvelopes[1]->evaluate(t),
                          blaster.pathEnvelopes[2]->evaluate(t));
}
}

bool PrepareToFight::setupDustParticles()
{
    m_dust = new ParticleSystem();
    if (!m_dust->setCount(DUST_COUNT))
        return false;
    RandomGenerator rng(0x12345678u);
    Array<ParticleSystem::Particle>& particles = m_dust->getParticles();
    const int half = DUST_COUNT / 2;
    for (int run = 0; run < 2; ++run)
        for (int i = 0; i < half; ++i)
        {
            float f = float(i) / float(half - 1);
            float h = 1.0f - f * f;
            float alpha = TWO_PI * rng.nextFloat();
            float rho = 100.0f * h + 50.0f * rng.nextFloat();
            ParticleSystem::Particle& particle = particles[run * half + i];
            particle.position = Vector3<float>(rho * std::sin(alpha), 100.0f - rho, rho * std::cos(alpha));
            particle.vector1 = Vector3<float>(0.0f, 0.0f, 0.0f);
            particle.vector2 = Vector3<float>(0.0f, 0.0f, 0.0f);
            particle.value0 = (0.5f + 0.2f * std::fabs(rng.nextFloat())) * smoothstep(0.0f, 1.0f, 1.0f - rho / 150.0f);
            if (run == 1)
                particle.value0 *= 1.5f;
            particle.value1 = 0.0f;
            particle.value2 = 0.0f;
        }
    m_dust->updateVBO();
    return m_dustSprites.create("sentinel/particle", m_dust, "PrepareToFight::createScene()");
}

bool PrepareToFight::setupBlasters()
{
    int total = 0;
    for (size_t i = 0; i < m_particleBlasters.size(); ++i)
    {
        QV_ASSERT(m_particleBlasters[i].start < m_particleBlasters[i].stop);
        m_particleBlasters[i].firstParticle = total;
        total += m_particleBlasters[i].particleCount;
    }
    // Without a path (none in the scene, or none long enough) there is nothing
    // to fire: the part plays on without blaster particles.
    if (total <= 0)
    {
        Logger::getInstance()->log("PrepareToFight::setupBlasters() has no blaster path; no blaster particles");
        m_blasterParticles = nullptr;
        return true;
    }
    m_blasterParticles = new ParticleSystem();
    if (!m_blasterParticles->setCount(total))
        return false;
    Array<ParticleSystem::Particle>& particles = m_blasterParticles->getParticles();
    for (const ParticleBlaster& blaster : m_particleBlasters)
    {
        float length = blaster.stop - blaster.start;
        Vector3<float> p0 = evaluatePath(blaster, blaster.start);
        Vector3<float> p1 = evaluatePath(blaster, blaster.start + 0.1f);
        Vector3<float> previous = p0 - (p1 - p0);
        Vector3<float> tangent, normal, binormal;
        calculateInitialPathFrame(previous, p0, tangent, normal, binormal);
        for (int k = 0; k < blaster.particleCount; ++k)
        {
            float t = blaster.start + float(k) / float(blaster.particleCount) * length;
            Vector3<float> q = evaluatePath(blaster, t);
            Vector3<float> nextTangent, nextNormal, nextBinormal;
            calculateNextPathFrame(previous, q, binormal, nextTangent, nextNormal, nextBinormal);
            float u = GradientNoise::noise1D(std::sin(t * PI)) * blaster.noiseRadius;
            float w = GradientNoise::noise1D(std::cos(t * PI)) * blaster.noiseRadius;
            ParticleSystem::Particle& particle = particles[blaster.firstParticle + k];
            particle.vector1 = nextNormal * u + nextBinormal * w;
            particle.position = q + particle.vector1 * 0.1f;
            particle.vector2 = Vector3<float>(0.0f, 0.0f, 0.0f);
            particle.value0 = 0.05f;
            particle.value1 = t + blaster.launchOffset;
            particle.value2 = blaster.tailValue;
            previous = q;
            binormal = nextBinormal;
        }
    }
    m_blasterParticles->updateVBO();
    return m_blasterSprites.create("ptf/particle", m_blasterParticles, "PrepareToFight::createScene()");
}
