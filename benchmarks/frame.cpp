// One whole frame of a deferred part on this renderer: a few boxes on a
// floor, a few lights and a shadowed spot light, through the shadow map, the
// G-buffer, the lights and the post-processing chain into the back buffer, at
// 640 x 400 and 1280 x 720, with the chain's effects off (ambient occlusion
// and the blit only) and on (glow and a two-pass depth of field).
//
// The time of an iteration is the GPU time of the frame (GL timer queries);
// the counters give the milliseconds of each stage. Needs a display (run
// under xvfb-run) and the built data set (the build's data/ directory).

#include "framescene.h"
#include "glcontext.h"

#include "rend/device.h"
#include "rend/query.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace
{
// One time-elapsed query per stage; stages never overlap.
class StageTimer : public framescene::StageObserver
{
public:
    void onStageBegin(const char* stage) override
    {
        Reference<Query>& query = m_queries[stage];
        if (query == nullptr)
        {
            query = new Query(Query::QT_TIME_ELAPSED);
            query->create();
            m_order.push_back(stage);
        }
        query->begin();
    }
    void onStageEnd(const char* stage) override { m_queries[stage]->end(); }

    // Adds the frame's stage times (waiting for them); the frame's total in seconds.
    double collect()
    {
        double total = 0.0;
        for (const std::string& stage : m_order)
        {
            Reference<Query>& query = m_queries[stage];
            if (!query->hasEnded())
                continue;
            double seconds = double(query->getResult()) * 1.0e-9;
            m_sums[stage] += seconds;
            total += seconds;
        }
        return total;
    }

    void report(benchmark::State& state, int frames)
    {
        for (const std::string& stage : m_order)
            state.counters[stage + " ms"] = m_sums[stage] * 1000.0 / double(frames);
    }

    void clear()
    {
        m_sums.clear();
    }

private:
    std::map<std::string, Reference<Query>> m_queries;
    std::map<std::string, double> m_sums;
    std::vector<std::string> m_order;
};

void drawFrames(benchmark::State& state)
{
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    const bool effects = state.range(2) != 0;
    testsupport::GLContext context;
    if (!context.create(width, height))
    {
        state.SkipWithError(("no GL context: " + context.getError()).c_str());
        return;
    }
    std::string error;
    if (!framescene::loadDemoContent(QV_BINARY_DIR, width, height, error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    {
        PostProcessingSettings settings;
        settings.blit.gammaParams[1] = 2.2f;
        if (effects)
        {
            settings.blit.enabled[PPT_GLOW] = true;
            settings.blit.enabled[PPT_DOF] = true;
            settings.blit.passes[PPT_BLUR] = 2;
            settings.blit.dofParams[1] = 10.0f;
            settings.blit.dofParams[2] = 16.0f;
        }
        Reference<framescene::FrameScene> part(new framescene::FrameScene(settings));
        Reference<Device> device(new Device());
        StageTimer timer;
        if (!part->initiate())
        {
            state.SkipWithError("the part did not initiate (see log.txt)");
        }
        else
        {
            part->setStageObserver(&timer);
            float time = 0.0f;
            auto frame = [&]() {
                device->resetDevice();
                part->onUpdate(time, 1.0f / 60.0f);
                part->onDraw(device, time, 1.0f / 60.0f);
                time += 0.05f;
                return timer.collect();
            };
            // The first frames compile and allocate what the driver defers.
            for (int warm = 0; warm < 3; ++warm)
                frame();
            timer.clear();
            int frames = 0;
            for (auto _ : state)
            {
                state.SetIterationTime(frame());
                ++frames;
            }
            timer.report(state, frames);
            part->setStageObserver(nullptr);
        }
        part->terminate();
        part = nullptr;
        device = nullptr;
    }
    framescene::unloadDemoContent();
}
}

BENCHMARK(drawFrames)
    ->ArgNames({"width", "height", "effects"})
    ->Args({640, 400, 0})
    ->Args({640, 400, 1})
    ->Args({1280, 720, 0})
    ->Args({1280, 720, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);
