// Cost of whole frames of the intro part on this renderer: the part's own
// update (the scene and swept meshes on the thread pool) and draw (shadow
// map, G-buffer, lights, forward effects, post-processing), at four beats
// over its interval and its heaviest moment (beat 62, while the outline
// letters are swept), at 640 x 400 and 1280 x 720. Each iteration ends with
// glFinish. Needs a display (run under xvfb-run) and the data set the build
// lays out: the working directory is the build folder (or $QV_BUILD_ROOT).

#include "intro/intro.h"
#include "partframebenchmark.h"

#include <benchmark/benchmark.h>

namespace
{
// Arguments: width, height, beat. Reports the update (queueing and waiting
// for the thread pool's chains), the scene's drawing and each
// post-processing stage separately.
void BM_IntroFrame(benchmark::State& state)
{
    partframebenchmark::benchmarkFrame(state);
}
}

BENCHMARK(BM_IntroFrame)
    ->ArgsProduct({{640}, {400}, {22, 46, 62, 72, 90}})
    ->ArgsProduct({{1280}, {720}, {22, 46, 62, 72, 90}})
    ->ArgNames({"w", "h", "beat"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

int main(int argc, char** argv)
{
    partframebenchmark::PartFrameStage::configure("bench_introframe_log.txt", "the intro",
                                                  [] { return new Intro(); });
    return partframebenchmark::runBenchmarks(argc, argv);
}
