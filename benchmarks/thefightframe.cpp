// Cost of whole frames of the last part on this renderer: the part's own
// update (the scene, the fighters' boxes and the two fire-tube chains on the
// thread pool) and draw (the particle flow's update and emission, the shadow
// map, G-buffer, lights, post-processing), at the four beats of its image
// test and at its heaviest moment (beat 527, the costliest scene of a scan
// over its interval, with the particle flow near its fullest), at 640 x 400
// and 1280 x 720; and the particle flow alone, filled to a given number of
// points, against the same frame with an empty flow. Each iteration ends with
// glFinish. Needs a display (run under xvfb-run) and the data set the build
// lays out: the working directory is the build folder (or $QV_BUILD_ROOT).

#include "partframebenchmark.h"
#include "particleflow/particleflow.h"
#include "thefight/thefight.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <utility>
#include <vector>

namespace
{
using namespace partframebenchmark;

// Plays the part from a beat before up to beat, as the program would, so
// that the particle flow holds what it holds at that moment.
void playUpTo(TheFight& part, Reference<Device>& device, float from, float beat)
{
    for (float t = from; t <= beat; t += 0.25f)
    {
        device->resetDevice();
        part.onUpdate(t, 1.0f / 30.0f);
        part.onDraw(device, t, 1.0f / 30.0f);
    }
}

// Arguments: width, height, beat. Reports the update (queueing and waiting
// for the thread pool's chains), the scene's drawing (with the particle
// flow's passes) and each post-processing stage separately, and the live
// particles.
void BM_TheFightFrame(benchmark::State& state)
{
    float beat = float(state.range(2));
    PartFrameStage* stage = PartFrameStage::prepareOrSkip(state);
    if (stage == nullptr)
        return;
    TheFight& part = *stage->partAs<TheFight>();
    Reference<Device>& device = stage->device();
    // A new part each time: its flow and schedule as the program would have them at beat.
    playUpTo(part, device, beat - 14.0f, beat);
    glFinish();
    StageTimes stages;
    FrameTotals totals = timeFrames(state, part, device, beat, stages);
    // Shadow map, G-buffer, decals, lights and forward effects.
    state.counters["scene_ms"] = (totals.draw - totals.timed) / totals.count;
    state.counters["post_ms"] = totals.timed / totals.count;
    state.counters["particles"] = double(part.getParticleFlow()->getParticleCount());
}

// Frame at beat 536 with the flow filled to at least range(2) points (0: an
// empty flow) by repeating the ring's emission: the whole frame, and the
// flow's own update pass timed alone. The points' G-buffer drawing costs
// about the difference of the two frames less the update pass.
void BM_TheFightFlow(benchmark::State& state)
{
    unsigned wanted = unsigned(state.range(2));
    const float beat = 536.0f;
    PartFrameStage* stage = PartFrameStage::prepareOrSkip(state);
    if (stage == nullptr)
        return;
    TheFight* part = stage->partAs<TheFight>();
    Reference<Device>& device = stage->device();
    Reference<ParticleFlow>& flow = part->getParticleFlow();
    // Start from an empty flow.
    if (!flow->initiate(TheFight::PARTICLE_CAPACITY))
    {
        state.SkipWithError("the particle flow could not be made again");
        return;
    }
    std::vector<std::pair<float, bool>>& schedule = part->getEmissionSchedule();
    for (std::pair<float, bool>& entry : schedule)
        entry.second = true;
    for (int i = 0; i < 64 && flow->getParticleCount() < wanted; ++i)
    {
        schedule[0].second = false;
        device->resetDevice();
        part->onUpdate(beat, 1.0f / 30.0f);
        part->onDraw(device, beat, 1.0f / 30.0f);
    }
    glFinish();
    double frame = 0.0, update = 0.0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        device->resetDevice();
        part->onUpdate(beat, 0.0f);
        part->onDraw(device, beat, 0.0f);
        glFinish();
        frame += millisecondsSince(start);
        // The update pass alone (a zero step: the particles stay as they are).
        auto updateStart = std::chrono::steady_clock::now();
        part->updateParticleFlow(device, beat, 0.0f);
        glFinish();
        update += millisecondsSince(updateStart);
    }
    double n = double(std::max<int64_t>(state.iterations(), 1));
    state.counters["frame_ms"] = frame / n;
    state.counters["flow_update_ms"] = update / n;
    state.counters["particles"] = double(flow->getParticleCount());
}
}

BENCHMARK(BM_TheFightFrame)
    ->ArgsProduct({{640}, {400}, {466, 495, 514, 527, 536}})
    ->ArgsProduct({{1280}, {720}, {466, 495, 514, 527, 536}})
    ->ArgNames({"w", "h", "beat"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

BENCHMARK(BM_TheFightFlow)
    ->ArgsProduct({{640}, {400}, {0, 65536, 262144}})
    ->ArgsProduct({{1280}, {720}, {0, 262144}})
    ->ArgNames({"w", "h", "points"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

int main(int argc, char** argv)
{
    PartFrameStage::configure("bench_thefightframe_log.txt", "the part", [] { return new TheFight(); });
    if (!registerBeatScan("BM_TheFightFrame", BM_TheFightFrame))
        return 1;
    return runBenchmarks(argc, argv);
}
