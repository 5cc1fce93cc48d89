// Cost of whole frames of the sentinel part on this renderer: the part's own
// update (the scene, the tentacles' springs and tubes on the thread pool) and
// draw (G-buffer, lights, the forward pass of mesh lights and embers,
// post-processing), at four beats over its interval, at 640 x 400 and
// 1280 x 720. Each iteration ends with glFinish. Needs a display (run under
// xvfb-run) and the data set the build lays out: the working directory is
// the build folder (or $QV_BUILD_ROOT).

#include "blitengine.h"
#include "contentreader.h"
#include "glcontext.h"
#include "gradienttextures.h"
#include "shapeextrude.h"
#include "thesentinel/thesentinel.h"
#include "threadpool.h"

#include "core/logger.h"
#include "core/processor.h"
#include "math/gradientnoise.h"
#include "rend/device.h"
#include "rend/framebufferregistry.h"
#include "rend/meshregistry.h"
#include "rend/programregistry.h"
#include "rend/textureregistry.h"
#include "sound/sounddevice.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

namespace
{
// The build folder: where data/ was laid out.
std::string buildRoot()
{
    if (const char* root = std::getenv("QV_BUILD_ROOT"))
        return root;
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return exe.parent_path().parent_path().string();
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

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
};

// One hidden window with a 3.3 core context, the thread pool and the sound
// device for the whole run; the content and the part for one frame size.
class Stage
{
public:
    static Stage& get()
    {
        if (s_stage == nullptr)
            s_stage = new Stage();
        return *s_stage;
    }
    // Releases everything while the registries and the log still exist.
    static void shutdown()
    {
        delete s_stage;
        s_stage = nullptr;
    }

    bool prepare(int width, int height)
    {
        if (!m_ok)
            return false;
        if (width == m_width && height == m_height && m_part != nullptr)
            return true;
        release();
        TextureRegistry::initiate();
        FramebufferRegistry::initiate();
        ProgramRegistry::initiate();
        MeshRegistry::initiate();
        ContentReader reader(width, height, 0.0f, m_soundDevice);
        if (!reader.read("data/demo.xml") || !createGradientTextures("data/"))
            return false;
        m_part = new TimedSentinel();
        m_played = TheSentinel::START_BEAT;
        if (!m_part->initiate())
        {
            m_part = nullptr;
            return false;
        }
        m_width = width;
        m_height = height;
        return true;
    }

    Reference<TimedSentinel>& part() { return m_part; }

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
            m_part->onUpdate(m_played, 1.0f / 30.0f);
            ThreadPool::wait();
            if (m_part->getTentacleExtrude()->isMapped())
                m_part->getTentacleExtrude()->unmapVBO();
        }
        m_played = beat;
    }
    Reference<Device>& device() { return m_device; }

private:
    Stage() : m_ok(false), m_width(0), m_height(0)
    {
        std::filesystem::current_path(buildRoot());
        Logger::getInstance()->open("bench_thesentinelframe_log.txt");
        if (std::getenv("SDL_AUDIODRIVER") == nullptr)
            setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (!m_context.create())
            return;
        GradientNoise::initiate();
        long processors = sysconf(_SC_NPROCESSORS_ONLN);
        if (!ThreadPool::initiate(int(std::max(processors, 2L))))
            return;
        m_soundDevice = new SoundDevice();
        if (!m_soundDevice->initiate(nullptr))
            return;
        m_device = new Device();
        m_ok = true;
    }

    ~Stage()
    {
        release();
        m_device = nullptr;
        m_soundDevice = nullptr;
        ThreadPool::terminate();
        GradientNoise::terminate();
        m_context.destroy();
    }

    void release()
    {
        if (m_part != nullptr)
            m_part->terminate();
        m_part = nullptr;
        MeshRegistry::terminate();
        ProgramRegistry::terminate();
        FramebufferRegistry::terminate();
        TextureRegistry::terminate();
        m_width = m_height = 0;
    }

    static Stage* s_stage;
    testsupport::GLContext m_context;
    bool m_ok;
    int m_width;
    int m_height;
    float m_played = TheSentinel::START_BEAT;
    Reference<SoundDevice> m_soundDevice;
    Reference<Device> m_device;
    Reference<TimedSentinel> m_part;
};

Stage* Stage::s_stage = nullptr;

// Times the post-processing stages: the drawing queued before a stage is
// finished at its start, the stage's own at its end.
class StageTimes : public BlitStageObserver
{
public:
    void onStageBegin(const char* /*stage*/) override
    {
        glFinish();
        m_start = std::chrono::steady_clock::now();
    }
    void onStageEnd(const char* stage) override
    {
        glFinish();
        m_total[stage] += millisecondsSince(m_start);
    }
    std::map<std::string, double> m_total;

private:
    std::chrono::steady_clock::time_point m_start;
};

// Arguments: width, height, beat. Reports the update (queueing and waiting
// for the thread pool's chains), the G-buffer pass (with the wait for the
// chains' last buffers), the lights, the forward pass and each
// post-processing stage separately.
void BM_TheSentinelFrame(benchmark::State& state)
{
    int width = int(state.range(0)), height = int(state.range(1));
    float beat = float(state.range(2));
    Stage& stage = Stage::get();
    if (!stage.prepare(width, height))
    {
        state.SkipWithError("the sentinel could not be set up (see bench_thesentinelframe_log.txt)");
        return;
    }
    Reference<TimedSentinel>& part = stage.part();
    Reference<Device>& device = stage.device();
    stage.advanceTo(beat);
    // A couple of frames first, so that every buffer has been touched.
    for (int i = 0; i < 2; ++i)
    {
        device->resetDevice();
        part->onUpdate(beat, 1.0f / 30.0f);
        part->onDraw(device, beat, 1.0f / 30.0f);
    }
    glFinish();
    StageTimes stages;
    part->getBlitEngine()->setStageObserver(&stages);
    part->setTiming(true);
    double update = 0.0, draw = 0.0, geometry = 0.0, lights = 0.0, forward = 0.0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        device->resetDevice();
        part->onUpdate(beat, 1.0f / 30.0f);
        ThreadPool::wait();
        update += millisecondsSince(start);
        auto drawStart = std::chrono::steady_clock::now();
        part->onDraw(device, beat, 1.0f / 30.0f);
        glFinish();
        draw += millisecondsSince(drawStart);
        geometry += std::chrono::duration<double, std::milli>(part->m_geometryEnd - drawStart).count();
        lights += std::chrono::duration<double, std::milli>(part->m_forwardStart - part->m_geometryEnd).count();
        forward += std::chrono::duration<double, std::milli>(part->m_forwardEnd - part->m_forwardStart).count();
    }
    part->setTiming(false);
    part->getBlitEngine()->setStageObserver(nullptr);
    double n = double(std::max<int64_t>(state.iterations(), 1));
    double post = 0.0;
    for (const auto& stage : stages.m_total)
    {
        state.counters[stage.first + "_ms"] = stage.second / n;
        post += stage.second;
    }
    state.counters["update_ms"] = update / n;
    state.counters["gbuffer_ms"] = geometry / n;
    state.counters["lights_ms"] = lights / n;
    state.counters["forward_ms"] = forward / n;
    state.counters["post_ms"] = post / n;
    state.counters["frame_ms"] = (update + draw) / n;
}
}

BENCHMARK(BM_TheSentinelFrame)
    ->ArgsProduct({{640}, {400}, {301, 316, 331, 345}})
    ->ArgsProduct({{1280}, {720}, {301, 316, 331, 345}})
    ->ArgNames({"w", "h", "beat"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// The stage is torn down before the process's static objects go.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    Stage::shutdown();
    benchmark::Shutdown();
    return 0;
}
