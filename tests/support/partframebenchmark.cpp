/*
 * Runs part frame benchmarks on one process-wide stage. PartFrameStage owns the GL context, the
 * thread pool, the sound device and the device for the whole run, and it rebuilds the registries,
 * the content from data/demo.xml and the part whenever the requested frame size changes.
 * benchmarkFrame goes through prepareOrSkip, warmUp and timeFrames. During timing, StageTimes is
 * the blit engine's stage observer and sums milliseconds per stage, which become counters.
 * configure must come before the first get(), because the constructor opens the log named there
 * and prepare calls the stored factory; runBenchmarks calls shutdown before benchmark::Shutdown.
 */
#include "partframebenchmark.h"

#include "contentreader.h"
#include "gltextures.h"
#include "gradienttextures.h"
#include "threadpool.h"

#include "core/logger.h"
#include "math/gradientnoise.h"
#include "rend/framebufferregistry.h"
#include "rend/meshregistry.h"
#include "rend/programregistry.h"
#include "rend/textureregistry.h"
#include "sound/sounddevice.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace partframebenchmark
{
namespace
{
// The build folder: where data/ was laid out.
std::string buildRoot()
{
    // A root given in the environment wins over the path of the running executable.
    if (const char* root = std::getenv("QV_BUILD_ROOT"))
        return root;
    std::error_code error;
    // Otherwise the executable is taken to sit one folder below the build root: a resolved
    // build/bench/x gives build; the error_code overload reports failure instead of throwing.
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return exe.parent_path().parent_path().string();
}

// State shared by the stage and the free functions: the lazily built stage, and the log file, part
// name and factory that configure stored.
PartFrameStage* s_stage = nullptr;
std::string s_logFile;
std::string s_partName;
PartFrameStage::Factory s_factory;
}

// Wall time since start in milliseconds as a double, so fractions of a millisecond are kept.
double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Only stores the values: the log file takes effect when the stage is first built, and the factory
// on each prepare.
void PartFrameStage::configure(const std::string& logFile, const std::string& partName, Factory factory)
{
    s_logFile = logFile;
    s_partName = partName;
    s_factory = std::move(factory);
}

PartFrameStage& PartFrameStage::get()
{
    // Built on first use and kept until shutdown.
    if (s_stage == nullptr)
        s_stage = new PartFrameStage();
    return *s_stage;
}

// The destructor releases the part and registries and ends the pool and context; resetting the
// pointer lets a later get() build a fresh stage.
void PartFrameStage::shutdown()
{
    delete s_stage;
    s_stage = nullptr;
}

bool PartFrameStage::prepare(int width, int height)
{
    // A failed constructor (m_ok false) or a missing factory makes every prepare fail, so every
    // case is skipped.
    if (!m_ok || !s_factory)
        return false;
    // Same size with a live part: everything is reused, so consecutive cases at one size share one
    // load.
    if (width == m_width && height == m_height && m_part != nullptr)
        return true;
    // A size change tears down the old part and all four registries before they start anew,
    // because the content is read for one width and height.
    release();
    TextureRegistry::initiate();
    FramebufferRegistry::initiate();
    ProgramRegistry::initiate();
    MeshRegistry::initiate();
    // The data set is read at the new size into the fresh registries, with the stage's sound
    // device.
    ContentReader reader(width, height, 0.0f, m_soundDevice);
    if (!reader.read("data/demo.xml") || !createGradientTextures("data/"))
        return false;
    // If the new part's initiate fails, the reference is dropped and the size stays 0 from
    // release(), so the next prepare rebuilds.
    m_part = s_factory();
    if (!m_part->initiate())
    {
        m_part = nullptr;
        return false;
    }
    // The size is recorded only on full success, which is what the reuse check above relies on.
    m_width = width;
    m_height = height;
    return true;
}

PartFrameStage* PartFrameStage::prepareOrSkip(benchmark::State& state)
{
    // Arguments 0 and 1 of the case are width and height.
    PartFrameStage& stage = get();
    if (!stage.prepare(int(state.range(0)), int(state.range(1))))
    {
        // The skip message names the part and points at the log for the details.
        std::string reason = s_partName + " could not be set up (see " + s_logFile + ")";
        state.SkipWithError(reason.c_str());
        return nullptr;
    }
    return &stage;
}

PartFrameStage::PartFrameStage() : m_ok(false), m_width(0), m_height(0)
{
    std::filesystem::current_path(buildRoot());
    Logger::getInstance()->open(s_logFile.c_str());
    // SDL's dummy audio driver is chosen unless one is already set, so the sound device can start
    // without audio hardware.
    if (std::getenv("SDL_AUDIODRIVER") == nullptr)
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Each early return leaves m_ok false, and prepare then refuses.
    if (!m_context.create())
        return;
    GradientNoise::initiate();
    // At least two worker threads, even when sysconf reports fewer or fails with -1.
    long processors = sysconf(_SC_NPROCESSORS_ONLN);
    if (!ThreadPool::initiate(int(std::max(processors, 2L))))
        return;
    m_soundDevice = new SoundDevice();
    if (!m_soundDevice->initiate(nullptr))
        return;
    // m_ok is set only after every step has succeeded.
    m_device = new Device();
    m_ok = true;
}

PartFrameStage::~PartFrameStage()
{
    // The part and registries go first, then the device references, the pool and the noise tables,
    // and the GL context last, after everything created under it.
    release();
    m_device = nullptr;
    m_soundDevice = nullptr;
    ThreadPool::terminate();
    GradientNoise::terminate();
    m_context.destroy();
}

void PartFrameStage::release()
{
    // The part is terminated while the registries it uses still exist; the registries then end in
    // the reverse of prepare's order.
    if (m_part != nullptr)
        m_part->terminate();
    m_part = nullptr;
    MeshRegistry::terminate();
    ProgramRegistry::terminate();
    FramebufferRegistry::terminate();
    TextureRegistry::terminate();
    // A zero size marks that nothing is loaded, so the next prepare always rebuilds.
    m_width = m_height = 0;
}

void StageTimes::onStageBegin(const char* /*stage*/)
{
    // glFinish first, so drawing queued before the stage is not charged to it.
    glFinish();
    m_start = std::chrono::steady_clock::now();
}

void StageTimes::onStageEnd(const char* stage)
{
    // Waits for the stage's GPU work before reading the clock; times for the same stage name add
    // up over all timed frames.
    glFinish();
    m_total[stage] += millisecondsSince(m_start);
}

// Two untimed frames at a fixed 1/30 s step, each from a reset device, then glFinish so the timed
// loop starts with an idle GPU.
void warmUp(Part& part, Reference<Device>& device, float beat)
{
    for (int i = 0; i < 2; ++i)
    {
        device->resetDevice();
        part.onUpdate(beat, 1.0f / 30.0f);
        part.onDraw(device, beat, 1.0f / 30.0f);
    }
    glFinish();
    saveWarmFrame(beat);
}

void saveWarmFrame(float beat)
{
    // Nothing is saved without a non-empty $QV_BENCH_FRAMES or before the stage has a size.
    const char* folder = std::getenv("QV_BENCH_FRAMES");
    PartFrameStage& stage = PartFrameStage::get();
    if (folder == nullptr || *folder == '\0' || stage.width() <= 0 || stage.height() <= 0)
        return;
    // Four floats per pixel for RGBA: 640x400 gives 1,024,000 floats.
    std::vector<float> pixels(size_t(stage.width()) * size_t(stage.height()) * 4, 0.0f);
    // The window is smaller than the frame: the picture comes from the
    // chain's colour image (the lit scene with its ambient occlusion, before
    // the glow and the grading).
    Reference<Framebuffer> source = FramebufferRegistry::get("ssao_buffer");
    // Without a registered ssao_buffer there is nothing to read, and nothing is saved.
    if (source == nullptr)
        return;
    // Reads the framebuffer's first colour attachment, then restores the default read framebuffer.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source->getID());
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, stage.width(), stage.height(), GL_RGBA, GL_FLOAT, pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    std::error_code error;
    // An error creating the folder is ignored here; a failed write is logged below.
    std::filesystem::create_directories(folder, error);
    // Named after the benchmark's log file without "_log.txt".
    std::string name = s_logFile.substr(0, s_logFile.rfind("_log"));
    // For example "intro_log.txt" at beat 32.7 gives "<folder>/intro-640x400-beat32.png"; without
    // "_log", rfind gives npos and the whole log name is kept.
    std::string path = std::string(folder) + "/" + name + "-" +
                       std::to_string(stage.width()) + "x" + std::to_string(stage.height()) + "-beat" +
                       std::to_string(int(beat)) + ".png";
    if (!testsupport::saveRgbaPng(path, pixels, stage.width(), stage.height()))
        Logger::getInstance()->logf("unable to write %s", path.c_str());
}

FrameTotals timeFrames(benchmark::State& state, Part& part, Reference<Device>& device, float beat,
                       StageTimes& stages,
                       const std::function<void(std::chrono::steady_clock::time_point)>& afterFrame)
{
    FrameTotals totals;
    // The observer sees only the timed frames and is detached afterwards, so warm-up stages never
    // enter the totals.
    part.getBlitEngine()->setStageObserver(&stages);
    for (auto _ : state)
    {
        // The update time includes waiting for the thread pool, so work the update hands to the
        // pool is counted here.
        auto start = std::chrono::steady_clock::now();
        device->resetDevice();
        part.onUpdate(beat, 1.0f / 30.0f);
        ThreadPool::wait();
        totals.update += millisecondsSince(start);
        // The draw time runs to glFinish, so it includes the GPU work; afterFrame gets this start
        // so it can time its own additions.
        auto drawStart = std::chrono::steady_clock::now();
        part.onDraw(device, beat, 1.0f / 30.0f);
        glFinish();
        totals.draw += millisecondsSince(drawStart);
        if (afterFrame)
            afterFrame(drawStart);
    }
    part.getBlitEngine()->setStageObserver(nullptr);
    // At least 1, so the averages never divide by zero when no iteration ran.
    totals.count = double(std::max<int64_t>(state.iterations(), 1));
    for (const auto& stage : stages.m_total)
    {
        // Each stage is reported as its average per frame: 120 ms over 4 frames gives 30 under
        // "<stage>_ms".
        state.counters[stage.first + "_ms"] = stage.second / totals.count;
        totals.timed += stage.second;
    }
    state.counters["update_ms"] = totals.update / totals.count;
    return totals;
}

void benchmarkFrame(benchmark::State& state)
{
    // Argument 2 is the beat; arguments 0 and 1 are the size.
    float beat = float(state.range(2));
    PartFrameStage* stage = PartFrameStage::prepareOrSkip(state);
    if (stage == nullptr)
        return;
    Part& part = *stage->part();
    warmUp(part, stage->device(), beat);
    StageTimes stages;
    FrameTotals totals = timeFrames(state, part, stage->device(), beat, stages);
    // scene_ms is the draw time spent outside the observed stages: a 40 ms draw with 10 ms of
    // stages over 4 frames gives scene 7.5 and post 2.5.
    state.counters["scene_ms"] = (totals.draw - totals.timed) / totals.count;
    state.counters["post_ms"] = totals.timed / totals.count;
}

namespace
{
// "first:last:step" or a list "b1,b2,..." into beats; false when unreadable.
bool readBeats(const std::string& text, std::vector<int>& beats)
{
    // rest catches any character after the third number, and sscanf then returns 4, so only an
    // exact "a:b:c" takes this branch; "0:16:4" gives 0, 4, 8, 12, 16.
    int first = 0, last = 0, step = 0;
    char rest = 0;
    if (std::sscanf(text.c_str(), "%d:%d:%d%c", &first, &last, &step, &rest) == 3)
    {
        // A non-positive step would never end the loop, and a reversed range would give no beats.
        if (step <= 0 || last < first)
            return false;
        for (int beat = first; beat <= last; beat += step)
            beats.push_back(beat);
        return true;
    }
    // Otherwise the text is a comma list: each item must be a single integer with nothing after
    // it, so "0:16", "1,,2" or a trailing comma fails the whole text.
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find(',', start);
        std::string item = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        int beat = 0;
        if (std::sscanf(item.c_str(), "%d%c", &beat, &rest) != 1)
            return false;
        beats.push_back(beat);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // Only a non-empty result counts as read.
    return !beats.empty();
}
}

bool registerBeatScan(const std::string& name, void (*function)(benchmark::State&))
{
    // Without a scan, only the caller's fixed cases run; true means nothing went wrong.
    const char* scan = std::getenv("QV_BENCH_SCAN");
    if (scan == nullptr || *scan == '\0')
        return true;
    // Defaults for absent size and frame variables; the same trailing-character check rejects
    // values such as "640x400px".
    int width = 640, height = 400, frames = 4;
    char rest = 0;
    const char* size = std::getenv("QV_BENCH_SCAN_SIZE");
    const char* count = std::getenv("QV_BENCH_SCAN_FRAMES");
    std::vector<int> beats;
    if (!readBeats(scan, beats) ||
        (size != nullptr && (std::sscanf(size, "%dx%d%c", &width, &height, &rest) != 2 || width <= 0 || height <= 0)) ||
        (count != nullptr && (std::sscanf(count, "%d%c", &frames, &rest) != 1 || frames <= 0)))
    {
        std::fprintf(stderr, "unable to read QV_BENCH_SCAN \"%s\" (first:last:step or b1,b2,...), "
                             "QV_BENCH_SCAN_SIZE (WxH) or QV_BENCH_SCAN_FRAMES\n", scan);
        return false;
    }
    // One benchmark, name + "Scan", gets one case per beat at the shared size, each running
    // exactly frames iterations in real time and reported in milliseconds.
    benchmark::internal::Benchmark* cases = benchmark::RegisterBenchmark((name + "Scan").c_str(), function);
    for (int beat : beats)
        cases->Args({width, height, beat});
    cases->ArgNames({"w", "h", "beat"})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(frames);
    return true;
}

int runBenchmarks(int argc, char** argv)
{
    // Initialize removes the options it knows from argv; anything left over is reported and the
    // run ends with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    // The stage is torn down after every benchmark but before the library shuts down and static
    // objects are destroyed.
    PartFrameStage::shutdown();
    benchmark::Shutdown();
    return 0;
}
}
