/*
 * Builds particle systems on the CPU. Path streams are laid out back to back in one system, and
 * each particle is placed along its stream's envelope path with a noise offset taken in a frame
 * carried along the path. The dust bowl is filled in two runs from a fixed-seed random generator.
 * layOutPathParticles must run before createPathParticles, which reads each stream's firstParticle
 * and needs total to cover them all; both builders fill the particle array and then call updateVBO
 * once.
 */
#include "partsetup/pathparticles.h"

#include "particlesystem.h"

#include "core/assert.h"
#include "math/envelope.h"
#include "math/gradientnoise.h"
#include "math/mathutil.h"
#include "math/randomgenerator.h"

#include <cmath>

namespace
{
const float PI = 3.14159265f;
const float TWO_PI = 6.2831855f;

// Reads the three envelopes at t; each stream needs all three set, since none is checked for null.
Vector3<float> evaluatePath(const PathParticleStream& stream, float t)
{
    return Vector3<float>(stream.pathEnvelopes[0]->evaluate(t), stream.pathEnvelopes[1]->evaluate(t),
                          stream.pathEnvelopes[2]->evaluate(t));
}
}

PathParticleStream::PathParticleStream()
    : start(0.0f), stop(0.0f), launchOffset(0.0f), tailValue(0.0f), noiseRadius(0.0f), firstParticle(0),
      particleCount(0)
{
}

PathParticleStream::PathParticleStream(const PathParticleStream& other) = default;
PathParticleStream& PathParticleStream::operator=(const PathParticleStream& other) = default;
PathParticleStream::~PathParticleStream() = default;

int layOutPathParticles(std::vector<PathParticleStream>& streams)
{
    int total = 0;
    for (PathParticleStream& stream : streams)
    {
        // Streams are laid back to back, so with counts 100 and 50 the first particles are 0 and
        // 100 and the total is 150.
        QV_ASSERT(stream.start < stream.stop);
        stream.firstParticle = total;
        total += stream.particleCount;
    }
    return total;
}

Reference<ParticleSystem> createPathParticles(const std::vector<PathParticleStream>& streams, int total)
{
    Reference<ParticleSystem> system(new ParticleSystem());
    if (!system->setCount(total))
        return Reference<ParticleSystem>();
    Array<ParticleSystem::Particle>& particles = system->getParticles();
    for (const PathParticleStream& stream : streams)
    {
        float length = stream.stop - stream.start;
        Vector3<float> p0 = evaluatePath(stream, stream.start);
        Vector3<float> p1 = evaluatePath(stream, stream.start + 0.1f);
        // The point 0.1 ahead gives the starting direction, and mirroring it behind p0 makes a
        // previous point so the first frame already points along the path.
        Vector3<float> previous = p0 - (p1 - p0);
        Vector3<float> tangent, normal, binormal;
        calculateInitialPathFrame(previous, p0, tangent, normal, binormal);
        for (int k = 0; k < stream.particleCount; ++k)
        {
            // Times spread evenly over [start, stop) without reaching stop: with start 2, stop 4
            // and 4 particles they are 2, 2.5, 3 and 3.5.
            float t = stream.start + float(k) / float(stream.particleCount) * length;
            Vector3<float> q = evaluatePath(stream, t);
            Vector3<float> nextTangent, nextNormal, nextBinormal;
            // The frame at q is derived from the previous point and binormal, and both advance at
            // the end of the loop, so each frame follows from the one before it.
            calculateNextPathFrame(previous, q, binormal, nextTangent, nextNormal, nextBinormal);
            // Noise of sin and cos of t times pi gives two offsets that change smoothly with t;
            // with a noiseRadius of 0 every particle lies on the path.
            float u = GradientNoise::noise1D(std::sin(t * PI)) * stream.noiseRadius;
            float w = GradientNoise::noise1D(std::cos(t * PI)) * stream.noiseRadius;
            ParticleSystem::Particle& particle = particles[stream.firstParticle + k];
            particle.vector1 = nextNormal * u + nextBinormal * w;
            // Only a tenth of the offset moves the position; the full offset stays in vector1.
            particle.position = q + particle.vector1 * 0.1f;
            particle.vector2 = Vector3<float>(0.0f, 0.0f, 0.0f);
            particle.value0 = 0.05f;
            particle.value1 = t + stream.launchOffset;
            particle.value2 = stream.tailValue;
            previous = q;
            binormal = nextBinormal;
        }
    }
    // All streams are written first, then updateVBO is called once for the whole array.
    system->updateVBO();
    return system;
}

Reference<ParticleSystem> createDustBowl(int count)
{
    Reference<ParticleSystem> system(new ParticleSystem());
    if (!system->setCount(count))
        return Reference<ParticleSystem>();
    // A fixed seed makes the bowl the same on every run.
    RandomGenerator rng(0x12345678u);
    Array<ParticleSystem::Particle>& particles = system->getParticles();
    // With an odd count the last particle is not written, since the two runs cover 2 times count /
    // 2.
    const int half = count / 2;
    for (int run = 0; run < 2; ++run)
        for (int i = 0; i < half; ++i)
        {
            // f runs from 0 to 1 across a run, so h falls from 1 to 0; f = 0.5 gives h = 0.75, and
            // rho then starts from 75 before its random part is added.
            float f = float(i) / float(half - 1);
            float h = 1.0f - f * f;
            float alpha = TWO_PI * rng.nextFloat();
            float rho = 100.0f * h + 50.0f * rng.nextFloat();
            ParticleSystem::Particle& particle = particles[run * half + i];
            // At radius rho the height is 100 - rho, so rho 75 puts a particle 75 out from the
            // axis and 25 up.
            particle.position = Vector3<float>(rho * std::sin(alpha), 100.0f - rho, rho * std::cos(alpha));
            particle.vector1 = Vector3<float>(0.0f, 0.0f, 0.0f);
            particle.vector2 = Vector3<float>(0.0f, 0.0f, 0.0f);
            // The fade is smoothstep of 1 - rho/150, which is 0 at rho 150 and beyond; rho 75
            // gives smoothstep of 0.5, which is 0.5.
            particle.value0 = (0.5f + 0.2f * std::fabs(rng.nextFloat())) * smoothstep(0.0f, 1.0f, 1.0f - rho / 150.0f);
            if (run == 1)
                particle.value0 *= 1.5f;
            particle.value1 = 0.0f;
            particle.value2 = 0.0f;
        }
    system->updateVBO();
    return system;
}
