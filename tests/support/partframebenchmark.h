#pragma once

// What every part's frame benchmark shares: one hidden window with a 3.3 core
// context, the thread pool and the sound device for the whole run; the data
// set and the part for one frame size; a stage observer that times the
// post-processing stages; and the loop that times whole frames at one beat.
// A benchmark names its part, its beats and its sizes and adds its own
// timings around the loop. Needs a display (run under xvfb-run) and the data
// set the build lays out: the working directory is the build folder (or
// $QV_BUILD_ROOT).

#include "blitengine.h"
#include "glcontext.h"
#include "timeline/part.h"

#include "core/reference.h"
#include "rend/device.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>

class SoundDevice;

namespace partframebenchmark
{
double millisecondsSince(std::chrono::steady_clock::time_point start);

// The process-wide stage. configure() before the first get().
class PartFrameStage
{
public:
    using Factory = std::function<Part*()>;

    // What the stage logs into, the part's name in messages ("the intro")
    // and how a new part is made for each frame size.
    static void configure(const std::string& logFile, const std::string& partName, Factory factory);
    static PartFrameStage& get();
    // Releases everything while the registries and the log still exist.
    static void shutdown();

    // Reads the data set and makes the part for width x height unless they
    // are already there.
    bool prepare(int width, int height);
    // prepare() for the benchmark's first two arguments; on failure the run
    // is skipped with the reason and null comes back.
    static PartFrameStage* prepareOrSkip(benchmark::State& state);

    Reference<Part>& part() { return m_part; }
    template <class T> T* partAs() { return static_cast<T*>(m_part.get()); }
    Reference<Device>& device() { return m_device; }
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    PartFrameStage();
    ~PartFrameStage();
    void release();

    testsupport::GLContext m_context;
    bool m_ok;
    int m_width;
    int m_height;
    Reference<SoundDevice> m_soundDevice;
    Reference<Device> m_device;
    Reference<Part> m_part;
};

// Times the stages it is told of: the drawing queued before a stage is
// finished at its start, the stage's own at its end.
class StageTimes : public BlitStageObserver
{
public:
    void onStageBegin(const char* stage) override;
    void onStageEnd(const char* stage) override;
    std::map<std::string, double> m_total;

private:
    std::chrono::steady_clock::time_point m_start;
};

// A couple of frames at beat, so that every buffer has been touched; the
// last one is saved as a picture when $QV_BENCH_FRAMES names a folder.
void warmUp(Part& part, Reference<Device>& device, float beat);
// The chain's colour image (the lit picture with its ambient occlusion) as
// "<benchmark>-<w>x<h>-beat<b>.png" in the folder $QV_BENCH_FRAMES names, to
// compare pictures at sizes the image tests do not draw; nothing without it.
void saveWarmFrame(float beat);

// Sums over the timed frames, in milliseconds.
struct FrameTotals
{
    double update = 0.0;
    double draw = 0.0;
    // All the stages the observer timed.
    double timed = 0.0;
    // The iterations (at least one).
    double count = 1.0;
};

// Times frames at beat for as long as the benchmark runs, with stages
// observing the part's post-processing: the update (queueing and waiting
// for the thread pool's chains) and the draw, each ending with glFinish.
// afterFrame, when given, is called after each frame with the draw's start.
// Reports each stage as "<stage>_ms" and the update as "update_ms".
FrameTotals timeFrames(benchmark::State& state, Part& part, Reference<Device>& device, float beat,
                       StageTimes& stages,
                       const std::function<void(std::chrono::steady_clock::time_point)>& afterFrame = {});

// The plain frame benchmark: prepare, warm up, time the frames; reports
// "<stage>_ms", "update_ms", "scene_ms" (the draw less the timed stages:
// shadow map, G-buffer, decals, lights and forward effects) and "post_ms".
void benchmarkFrame(benchmark::State& state);

// Registers name + "Scan" over the beats $QV_BENCH_SCAN gives as
// "first:last:step" or as a list "b1,b2,...", at the size $QV_BENCH_SCAN_SIZE gives ("640x400" without
// it), $QV_BENCH_SCAN_FRAMES timed frames each (4 without it): to look for a
// part's heaviest moment without a case per beat in the file. Nothing
// without $QV_BENCH_SCAN; false when a value cannot be read.
bool registerBeatScan(const std::string& name, void (*function)(benchmark::State&));

// Runs the benchmarks named on the command line and tears the stage down
// before the process's static objects go.
int runBenchmarks(int argc, char** argv);
}
