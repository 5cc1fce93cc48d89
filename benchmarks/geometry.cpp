// Per-frame cost of the procedural geometry the parts run on worker threads:
// stepping tentacle-sized spring systems and rewriting swept tube meshes.
#include "sweeps/envelopeshapefunctor.h"
#include "math/envelope.h"
#include "shapeextrude.h"
#include "springsystem.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
// Keeps particles above a ground plane, as the parts' collision functors do.
struct GroundPlane : SpringPhysicsFunc
{
    bool evaluate(const Vector3<float>&, Vector3<float>& position) override
    {
        if (position.y >= -4.0f)
            return false;
        position.y = -4.0f;
        return false;
    }
};

// Strands of 32 particles hanging from fixed roots, swinging sideways.
Reference<SpringSystem> makeTentacles(int particles)
{
    const int strandLength = 32;
    Reference<SpringSystem> system = new SpringSystem();
    system->initiate(particles, particles);
    for (int first = 0; first < particles; first += strandLength)
    {
        float x = static_cast<float>(first / strandLength);
        int root = system->addParticle(Vector3<float>(x, 0.0f, 0.0f), true);
        for (int i = 1; i < strandLength && first + i < particles; ++i)
        {
            system->addParticle(Vector3<float>(x, 0.0f, 0.1f * static_cast<float>(i)), false);
            system->addEdge(root + i - 1, root + i, -1.0f);
        }
    }
    system->setForceFunc(new DefaultSpringForceFunc(Vector3<float>(0.0f, -9.81f, 0.0f)));
    system->setConstraintFunc(new DefaultSpringConstraintFunc());
    system->setPhysicsFunc(new GroundPlane());
    return system;
}

void springSystemStep(benchmark::State& state)
{
    Reference<SpringSystem> system = makeTentacles(static_cast<int>(state.range(0)));
    int frame = 0;
    for (auto _ : state)
    {
        // The work item drags the roots along with their nodes, steps, and reads positions back.
        float sway = std::sin(0.05f * static_cast<float>(frame++));
        for (int i = 0; i < system->getParticleCount(); i += 32)
            system->setParticlePosition(i, Vector3<float>(static_cast<float>(i / 32) + sway, 0.0f, 0.0f));
        system->update(1.0f / 60.0f);
        benchmark::DoNotOptimize(system->getParticlePosition(system->getParticleCount() - 1));
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["particles"] = static_cast<double>(system->getParticleCount());
}

Reference<Envelope> makeCurve(float phase, float amplitude, int keys)
{
    Reference<Envelope> envelope = new Envelope();
    for (int i = 0; i < keys; ++i)
    {
        float t = static_cast<float>(i);
        envelope->addKey(EnvelopeKey::createTCB(amplitude * std::sin(0.7f * t + phase) + 0.3f * t, t, 0.0f, 0.0f, 0.0f));
    }
    return envelope;
}

// A tube as the parts sweep it: a 12-point circle along seven TCB envelopes of
// 16 keys, 16 rings per beat over 16 beats, rewritten at a time half way.
void sweptRings(benchmark::State& state)
{
    bool oriented = state.range(0) != 0;
    const int points = 12;
    ShapeExtrude extrude;
    extrude.beginShape();
    for (int i = 0; i < points; ++i)
    {
        float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(points);
        extrude.addPointToShape(Vector2<float>(0.2f * std::cos(a), 0.2f * std::sin(a)),
                                Vector2<float>(std::cos(a), std::sin(a)));
    }
    extrude.endShape();
    Reference<Envelope> envelopes[EnvelopeShapeFunctor::ESF_ENVELOPE_COUNT];
    for (int i = 0; i < EnvelopeShapeFunctor::ESF_ENVELOPE_COUNT; ++i)
        envelopes[i] = makeCurve(0.9f * static_cast<float>(i), i == EnvelopeShapeFunctor::ESF_SCALE ? 0.2f : 2.0f, 16);
    extrude.setSegments(16);
    extrude.attachExtrudeFunction(EnvelopeShapeFunctor::create(envelopes, 1.0f), 0.0f, 16.0f);
    if (!extrude.layout(true, oriented))
    {
        state.SkipWithError("layout failed");
        return;
    }
    std::vector<ShapeExtrude::SurfaceVertex> vertices(extrude.getVertexCount());
    unsigned int rings = extrude.getPipeInfo()[0].ringCount;
    float time = 4.0f;
    for (auto _ : state)
    {
        extrude.writeVertices(vertices.data(), vertices.data() + vertices.size(), time);
        benchmark::DoNotOptimize(vertices.data());
        time = time > 12.0f ? 4.0f : time + 0.01f;
    }
    state.SetItemsProcessed(state.iterations() * rings);
    state.counters["rings"] = static_cast<double>(rings);
    state.counters["vertices"] = static_cast<double>(vertices.size());
}
}

BENCHMARK(springSystemStep)->Arg(64)->Arg(256)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK(sweptRings)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
