// Cost of whole frames of the gun part on this renderer: the part's own
// update (the scene, the tentacle springs and tubes on the thread pool) and
// draw (shadow map, G-buffer, lights, mesh and particle lights,
// post-processing), at four beats over its interval (410 is its heaviest
// moment, the costliest scene of a scan over the interval), at 640 x 400 and
// 1280 x 720. Each iteration ends with glFinish. Needs a display (run under
// xvfb-run) and the data set the build lays out: the working directory is the
// build folder (or $QV_BUILD_ROOT).

#include "partframebenchmark.h"
#include "thegun/thegun.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
using namespace partframebenchmark;

// The part with its forward pass (mesh lights and particle lights) timed on
// its own: the drawing queued before it is finished first.
class TimedGun : public TheGun
{
public:
    void onDrawForward(Reference<Device>& device, const Matrix4<float>& viewMatrix, float time) override
    {
        glFinish();
        auto start = std::chrono::steady_clock::now();
        TheGun::onDrawForward(device, viewMatrix, time);
        glFinish();
        m_forward += millisecondsSince(start);
    }
    double m_forward = 0.0;
};

// Arguments: width, height, beat. Reports the update (queueing and waiting
// for the thread pool's chains), the scene's drawing and each
// post-processing stage separately.
void BM_TheGunFrame(benchmark::State& state)
{
    float beat = float(state.range(2));
    PartFrameStage* stage = PartFrameStage::prepareOrSkip(state);
    if (stage == nullptr)
        return;
    TimedGun& part = *stage->partAs<TimedGun>();
    warmUp(part, stage->device(), beat);
    StageTimes stages;
    part.m_forward = 0.0;
    FrameTotals totals = timeFrames(state, part, stage->device(), beat, stages);
    // Shadow map, G-buffer, lights and the forward pass; the forward pass
    // (mesh lights and particle lights) also on its own.
    state.counters["scene_ms"] = (totals.draw - totals.timed) / totals.count;
    state.counters["forward_ms"] = part.m_forward / totals.count;
    state.counters["post_ms"] = totals.timed / totals.count;
}
}

BENCHMARK(BM_TheGunFrame)
    ->ArgsProduct({{640}, {400}, {368, 388, 410, 430}})
    ->ArgsProduct({{1280}, {720}, {368, 388, 410, 430}})
    ->ArgNames({"w", "h", "beat"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

int main(int argc, char** argv)
{
    PartFrameStage::configure("bench_thegunframe_log.txt", "the gun part", [] { return new TimedGun(); });
    if (!registerBeatScan("BM_TheGunFrame", BM_TheGunFrame))
        return 1;
    return runBenchmarks(argc, argv);
}
