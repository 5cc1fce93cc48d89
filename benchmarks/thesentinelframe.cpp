// Cost of whole frames of the sentinel part on this renderer: the part's own
// update (the scene, the tentacles' springs and tubes on the thread pool) and
// draw (G-buffer, lights, the forward pass of mesh lights and embers,
// post-processing), at the four beats of its image test and at its heaviest
// moment (beat 323, the costliest scene of a scan over its interval), at
// 640 x 400 and 1280 x 720. Each iteration ends with glFinish. Needs a
// display (run under xvfb-run) and the data set the build lays out: the
// working directory is the build folder (or $QV_BUILD_ROOT).

#include "partframebenchmark.h"
#include "shapeextrude.h"
#include "thesentinel/thesentinel.h"
#include "threadpool.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
using namespace partframebenchmark;

// The part with marks where its G-buffer pass ends and where its forward
// pass begins and ends (each after a glFinish), when timing is on.
class TimedSentinel : public TheSentinel
{
public:
    void onDrawGeometry(Reference<Device>& device, const Matrix4<float>& viewMatrix, float time) override
    {
        TheSentinel::onDrawGeometry(device, viewMatrix, time);
        mark(m_geometryEnd);
    }
    void onDrawForward(Reference<Device>& device, const Matrix4<float>& viewMatrix, float time) override
    {
        mark(m_forwardStart);
        TheSentinel::onDrawForward(device, viewMatrix, time);
        mark(m_forwardEnd);
    }
    void setTiming(bool timing) { m_timing = timing; }

    // Simulates the frames from the last beat played up to beat at 30 frames
    // a second without drawing them, so that the tentacles trail the sentinel
    // as in the program.
    void advanceTo(float beat)
    {
        const float step = 140.0f / 60.0f / 30.0f;
        if (beat < m_played)
            m_played = TheSentinel::START_BEAT;
        for (; m_played + step < beat; m_played += step)
        {
            onUpdate(m_played, 1.0f / 30.0f);
            ThreadPool::wait();
            if (getTentacleExtrude()->isMapped())
                getTentacleExtrude()->unmapVBO();
        }
        m_played = beat;
    }

    std::chrono::steady_clock::time_point m_geometryEnd, m_forwardStart, m_forwardEnd;

private:
    void mark(std::chrono::steady_clock::time_point& at)
    {
        if (!m_timing)
            return;
        glFinish();
        at = std::chrono::steady_clock::now();
    }
    bool m_timing = false;
    float m_played = TheSentinel::START_BEAT;
};

double millisecondsBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Arguments: width, height, beat. Reports the update (queueing and waiting
// for the thread pool's chains), the G-buffer pass (with the wait for the
// chains' last buffers), the lights, the forward pass and each
// post-processing stage separately.
void BM_TheSentinelFrame(benchmark::State& state)
{
    float beat = float(state.range(2));
    PartFrameStage* stage = PartFrameStage::prepareOrSkip(state);
    if (stage == nullptr)
        return;
    TimedSentinel& part = *stage->partAs<TimedSentinel>();
    part.advanceTo(beat);
    warmUp(part, stage->device(), beat);
    StageTimes stages;
    part.setTiming(true);
    double geometry = 0.0, lights = 0.0, forward = 0.0;
    FrameTotals totals = timeFrames(state, part, stage->device(), beat, stages,
                                    [&](std::chrono::steady_clock::time_point drawStart) {
                                        geometry += millisecondsBetween(drawStart, part.m_geometryEnd);
                                        lights += millisecondsBetween(part.m_geometryEnd, part.m_forwardStart);
                                        forward += millisecondsBetween(part.m_forwardStart, part.m_forwardEnd);
                                    });
    part.setTiming(false);
    state.counters["gbuffer_ms"] = geometry / totals.count;
    state.counters["lights_ms"] = lights / totals.count;
    state.counters["forward_ms"] = forward / totals.count;
    state.counters["post_ms"] = totals.timed / totals.count;
    state.counters["frame_ms"] = (totals.update + totals.draw) / totals.count;
}
}

BENCHMARK(BM_TheSentinelFrame)
    ->ArgsProduct({{640}, {400}, {301, 316, 323, 331, 345}})
    ->ArgsProduct({{1280}, {720}, {301, 316, 323, 331, 345}})
    ->ArgNames({"w", "h", "beat"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

int main(int argc, char** argv)
{
    PartFrameStage::configure("bench_thesentinelframe_log.txt", "the sentinel", [] { return new TimedSentinel(); });
    if (!registerBeatScan("BM_TheSentinelFrame", BM_TheSentinelFrame))
        return 1;
    return runBenchmarks(argc, argv);
}
