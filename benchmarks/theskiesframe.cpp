// Cost of whole frames of the skies on this renderer: the part's own update
// (the scene, the tentacle springs and both tube meshes on the thread pool),
// the capture of every tube triangle into cube points, the shadow maps, the
// scene's drawing (G-buffer with the cubes, lights, sky, dust and particle
// streams) and each post-processing stage, at four beats over its interval
// and its heaviest moment (beat 260),
// at 640 x 400 and 1280 x 720. Each iteration ends with glFinish. Needs a
// display (run under xvfb-run) and the data set the build lays out: the
// working directory is the build folder (or $QV_BUILD_ROOT).

#include "cubify/cubify.h"
#include "partframebenchmark.h"
#include "theskies/theskies.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace partframebenchmark;

// Arguments: width, height, beat. Reports the update (queueing and waiting
// for the thread pool's chains), the cube capture, the shadow maps, the
// scene's drawing and each post-processing stage separately.
void BM_TheSkiesFrame(benchmark::State& state)
{
    float beat = float(state.range(2));
    PartFrameStage* stage = PartFrameStage::prepareOrSkip(state);
    if (stage == nullptr)
        return;
    TheSkies& part = *stage->partAs<TheSkies>();
    warmUp(part, stage->device(), beat);
    // The part's own stages are timed with the post-processing ones.
    StageTimes stages;
    part.setStageObserver(&stages);
    FrameTotals totals = timeFrames(state, part, stage->device(), beat, stages);
    part.setStageObserver(nullptr);
    // G-buffer, decals, lights and forward effects: the frame less the timed stages.
    state.counters["scene_ms"] = (totals.draw - totals.timed) / totals.count;
    state.counters["timed_stages_ms"] = totals.timed / totals.count;
    state.counters["frame_ms"] = (totals.update + totals.draw) / totals.count;
    // Points the last capture wrote: one cube each.
    state.counters["cubes"] = double(part.getCubify()->getParticleCount());
}
}

BENCHMARK(BM_TheSkiesFrame)
    ->ArgsProduct({{640}, {400}, {248, 258, 260, 270, 284}})
    ->ArgsProduct({{1280}, {720}, {248, 258, 260, 270, 284}})
    ->ArgNames({"w", "h", "beat"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

int main(int argc, char** argv)
{
    PartFrameStage::configure("bench_theskiesframe_log.txt", "the skies", [] { return new TheSkies(); });
    return runBenchmarks(argc, argv);
}
