// Cost of whole frames of the fighters' landing on this renderer: the part's
// own update (the scene here, the tentacle springs, their tubes and the
// touch-down strands on the thread pool) and draw (shadow map, G-buffer,
// lights, sky, dust and blasters, post-processing), at four beats: the
// fighter arriving, a touch-down, the tentacles swaying and the blasters,
// and its heaviest moment (beat 170),
// at 640 x 400 and 1280 x 720. Each iteration ends with
// glFinish. Needs a display (run under xvfb-run) and the data set the build
// lays out: the working directory is the build folder (or $QV_BUILD_ROOT).

#include "partframebenchmark.h"
#include "preparetofight/preparetofight.h"

#include <benchmark/benchmark.h>

namespace
{
// Arguments: width, height, beat. Reports the update (queueing and waiting
// for the thread pool's chains), the scene's drawing and each
// post-processing stage separately.
void BM_PrepareToFightFrame(benchmark::State& state)
{
    partframebenchmark::benchmarkFrame(state);
}
}

BENCHMARK(BM_PrepareToFightFrame)
    ->ArgsProduct({{640}, {400}, {146, 164, 170, 196, 234}})
    ->ArgsProduct({{1280}, {720}, {146, 164, 170, 196, 234}})
    ->ArgNames({"w", "h", "beat"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

int main(int argc, char** argv)
{
    partframebenchmark::PartFrameStage::configure("bench_preparetofightframe_log.txt", "the part",
                                                  [] { return new PrepareToFight(); });
    return partframebenchmark::runBenchmarks(argc, argv);
}
