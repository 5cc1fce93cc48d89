/*
 * Times two small math routines on their own: evaluating a keyed envelope at times before, inside
 * and past its keys, and one product of two 4 x 4 float matrices. Each iteration does one
 * evaluation or one product, and DoNotOptimize keeps the inputs and the result live so the
 * compiler cannot drop the work.
 */
#include "math/envelope.h"
#include "math/matrix4.h"

#include <benchmark/benchmark.h>

namespace
{
Reference<Envelope> makeEnvelope(int spanType, int keys)
{
    Reference<Envelope> env = new Envelope();
    for (int i = 0; i < keys; ++i)
    {
        // Key values cycle through -1, 1.5 and 4 as i % 3 goes 0, 1, 2, and the keys are 4 time
        // units apart.
        float value = (i % 3) * 2.5f - 1.0f;
        env->addKey(EnvelopeKey::create(spanType, value, float(i) * 4.0f, 0.1f, -0.2f, 0.3f, 0.5f, 0.5f, 1.0f, 0.5f));
    }
    env->computeTangents();
    env->setBehaviors(Envelope::EB_REPEAT, Envelope::EB_OSCILLATE);
    return env;
}

void envelopeEvaluate(benchmark::State& state)
{
    Reference<Envelope> env = makeEnvelope(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    float end = env->getEndTime();
    float t = -end;
    // t sweeps from -end to 2 * end in about 997 steps and then wraps, so evaluations fall before
    // the keys, between them and after them, and reach both the repeat and the oscillate
    // behaviours.
    float step = end * 3.0f / 997.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(env->evaluate(t));
        t += step;
        if (t > 2.0f * end)
            t = -end;
    }
    state.SetItemsProcessed(state.iterations());
}

void matrix4Product(benchmark::State& state)
{
    Matrix4<float> a, b;
    fromEulerAngles(a, Vector3<float>(0.3f, 0.2f, 0.1f));
    setPerspective(b, 60.0f, 16.0f / 9.0f, 0.25f, 512.0f);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        Matrix4<float> c = a * b;
        benchmark::DoNotOptimize(c);
    }
    state.SetItemsProcessed(state.iterations());
}
}

// Span types: TCB, linear, 2D Bezier, Catmull-Rom; 4 and 32 keys.
BENCHMARK(envelopeEvaluate)
    ->ArgNames({"span", "keys"})
    ->Args({EnvelopeKey::ST_TCB, 4})
    ->Args({EnvelopeKey::ST_TCB, 32})
    ->Args({EnvelopeKey::ST_LINEAR, 4})
    ->Args({EnvelopeKey::ST_BEZIER2, 4})
    ->Args({EnvelopeKey::ST_CATMULLROM, 4});
BENCHMARK(matrix4Product);
