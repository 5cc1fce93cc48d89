// The intro's particles: blaster rings spiralling along every pipe and branch
// path, and the star field. Both are computed once; the shaders move them.
#include "intro.h"

#include "particlesystem.h"

#include "math/envelope.h"
#include "math/randomgenerator.h"
#include "math/vector3.h"

#include <cmath>

namespace
{
const float TWO_PI = 6.2831855f;

// Reads the blaster's three path envelopes as x, y and z at time t, so pathEnvelopes must hold
// three envelopes that can be evaluated.
Vector3<float> evaluatePath(const Intro::ParticleBlaster& blaster, float t)
{
    return Vector3<float>(blaster.pathEnvelopes[0]->evaluate(t), blaster.pathEnvelopes[1]->evaluate(t),
                          blaster.pathEnvelopes[2]->evaluate(t));
}
}

void Intro::setupBlasters()
{
    // Lays the blasters' particles end to end in one system: blasters of 100 and 50 particles get
    // firstParticle 0 and 100, and total becomes 150.
    int total = 0;
    for (ParticleBlaster& blaster : m_particleBlasters)
    {
        blaster.firstParticle = total;
        total += blaster.particleCount;
    }
    m_blasterParticles = new ParticleSystem();
    // With no particles, or when setCount fails, m_blasterParticles is left null and no ring is
    // built.
    if (total <= 0 || !m_blasterParticles->setCount(total))
    {
        m_blasterParticles = nullptr;
        return;
    }
    Array<ParticleSystem::Particle>& particles = m_blasterParticles->getParticles();
    for (const ParticleBlaster& blaster : m_particleBlasters)
    {
        float duration = blaster.stop - blaster.start;
        Vector3<float> a = evaluatePath(blaster, blaster.start);
        Vector3<float> b = evaluatePath(blaster, blaster.start + 0.1f);
        // Mirrors b about a to get a point one step before the start, so the first frame's tangent
        // follows the path's initial direction.
        Vector3<float> previous = a * 2.0f - b;
        Vector3<float> tangent, normal, binormal;
        calculateInitialPathFrame(previous, a, tangent, normal, binormal);
        Vector3<float> previousBinormal = binormal;
        for (int k = 0; k < blaster.particleCount; ++k)
        {
            // Spreads t evenly over the window without reaching stop: start 10, stop 12 and 4
            // particles give t = 10, 10.5, 11 and 11.5.
            float t = float(k) / float(blaster.particleCount) * duration + blaster.start;
            Vector3<float> p = evaluatePath(blaster, t);
            calculateNextPathFrame(previous, p, previousBinormal, tangent, normal, binormal);
            // The angle 2π·t turns the ring once per unit of t, so neighbouring particles trace a
            // spiral of the blaster's radius around the path.
            float s = std::sin(TWO_PI * t) * blaster.radius;
            float c = std::cos(TWO_PI * t) * blaster.radius;
            Vector3<float> offset = normal * s + binormal * c;
            ParticleSystem::Particle& particle = particles[blaster.firstParticle + k];
            // The ring offset is stored apart from the position, and t is stored in value1, for
            // the shaders that move the particles.
            particle.vector1 = offset;
            particle.position = p + offset;
            particle.value0 = 0.2f;
            particle.value1 = t;
            particle.value2 = 0.25f;
            // Each frame is built from the previous point and binormal, so both must be carried to
            // the next step.
            previous = p;
            previousBinormal = binormal;
        }
    }
    m_blasterParticles->updateVBO();
}

bool Intro::setupStars()
{
    m_starParticles = new ParticleSystem();
    if (!m_starParticles->setCount(STAR_COUNT))
        return false;
    // A fixed seed gives the same star field on every run.
    RandomGenerator rng(0x12345678u);
    Array<ParticleSystem::Particle>& particles = m_starParticles->getParticles();
    for (int i = 0; i < STAR_COUNT; ++i)
    {
        float a = rng.nextFloat() * TWO_PI;
        float r = rng.nextFloat() * 25.0f + 400.0f;
        // fabs keeps the height non-negative, so the stars lie in the upper half of the sky, at
        // the random radius r once the direction is normalised.
        Vector3<float> d(std::sin(a), std::fabs(rng.nextFloat()), std::cos(a));
        d.normalize();
        particles[i].position = d * r;
        // A random value of 0.5 gives (0.1 + 0.5) · 2 = 1.2.
        particles[i].value0 = (std::fabs(rng.nextFloat()) * 0.2f + 0.5f) * 2.0f;
    }
    m_starParticles->updateVBO();

    // The sprite set's result is the result of setupStars, and m_starParticles stays set even when
    // it fails.
    return m_starSprites.create("sentinel/particle", m_starParticles, "Intro::setupStars()");
}
