// Plays the real demo on the real data set, without the settings dialog, at
// a given size, and records the time of every frame with the parts that ran
// in it. At the end it prints, per part, the median and 95th-percentile frame
// time and the share of frames over 33 ms, and writes every frame to a CSV
// file. Arguments: width height [csv file].
#include "partmanager.h"
#include "tarsen.h"
#include "tarsenproperties.h"

#include "app/applicationproperties.h"
#include "sound/song.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace
{
typedef std::chrono::steady_clock Clock;

const double SLOW_FRAME_MS = 33.0;

double millisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

struct FrameRecord
{
    float beat;
    double milliseconds;
    std::string parts;
};

class FrameTimedTarsen : public Tarsen
{
public:
    FrameTimedTarsen(int width, int height) : m_width(width), m_height(height), m_pending(false) {}

    // The dialog's choices, made here instead: the size asked for, no vsync.
    bool onPreInitiate() override
    {
        ApplicationProperties props;
        setTarsenProperties(props);
        props.width = m_width;
        props.height = m_height;
        props.vsync = false;
        setProperties(props);
        setAnisotropy(static_cast<float>(props.anisotropy));
        m_launched = Clock::now();
        return true;
    }

    bool onInitiate() override
    {
        m_windowReady = Clock::now();
        bool ok = Tarsen::onInitiate();
        m_loaded = Clock::now();
        return ok;
    }

    // A frame's time runs from its start to the next frame's start, so that
    // it holds everything the viewer waits for: drawing, the swap and the
    // message turn.
    void onUpdate() override
    {
        Clock::time_point start = Clock::now();
        if (m_pending)
        {
            m_pendingRecord.milliseconds = millisecondsBetween(m_frameStart, start);
            m_frames.push_back(m_pendingRecord);
        }
        else
        {
            m_firstFrame = start;
        }
        m_frameStart = start;
        Tarsen::onUpdate();
        m_pendingRecord.beat = m_song != nullptr ? m_song->getBeat() : 0.0f;
        m_pendingRecord.parts = activeParts(m_pendingRecord.beat);
        m_pending = !m_pendingRecord.parts.empty();
    }

    const std::vector<FrameRecord>& getFrames() const { return m_frames; }
    double getWindowSeconds() const { return millisecondsBetween(m_launched, m_windowReady) / 1000.0; }
    double getLoadingSeconds() const { return millisecondsBetween(m_windowReady, m_loaded) / 1000.0; }
    double getFirstFrameSeconds() const { return millisecondsBetween(m_launched, m_firstFrame) / 1000.0; }

private:
    static std::string activeParts(float beat)
    {
        std::string names;
        for (const PartManager::TimedPart& part : PartManager::getTimedParts())
        {
            if (part.m_start <= beat && beat < part.m_stop)
                names += (names.empty() ? "" : "+") + part.m_name;
        }
        return names;
    }

    int m_width;
    int m_height;
    bool m_pending;
    FrameRecord m_pendingRecord;
    Clock::time_point m_frameStart;
    Clock::time_point m_launched;
    Clock::time_point m_windowReady;
    Clock::time_point m_loaded;
    Clock::time_point m_firstFrame;
    std::vector<FrameRecord> m_frames;
};

// Nearest-rank percentile of sorted values.
double percentile(const std::vector<double>& sorted, double fraction)
{
    size_t rank = static_cast<size_t>(std::ceil(fraction * static_cast<double>(sorted.size())));
    return sorted[rank == 0 ? 0 : rank - 1];
}

void printSummary(const std::vector<FrameRecord>& frames, int width, int height)
{
    // A frame in which several parts ran counts for each of them; parts are
    // listed in the order they first ran.
    std::vector<std::string> order;
    std::map<std::string, std::vector<double>> times;
    for (const FrameRecord& frame : frames)
    {
        size_t from = 0;
        while (from <= frame.parts.size())
        {
            size_t plus = frame.parts.find('+', from);
            std::string name = frame.parts.substr(from, plus == std::string::npos ? std::string::npos : plus - from);
            if (times.find(name) == times.end())
                order.push_back(name);
            times[name].push_back(frame.milliseconds);
            if (plus == std::string::npos)
                break;
            from = plus + 1;
        }
    }
    std::printf("Frame times at %dx%d\n", width, height);
    std::printf("%-24s %7s %10s %10s %10s\n", "part", "frames", "median ms", "p95 ms", "> 33 ms");
    for (const std::string& name : order)
    {
        std::vector<double>& values = times[name];
        std::sort(values.begin(), values.end());
        size_t slow = static_cast<size_t>(
            values.end() - std::upper_bound(values.begin(), values.end(), SLOW_FRAME_MS));
        std::printf("%-24s %7zu %10.1f %10.1f %9.1f%%\n", name.c_str(), values.size(), percentile(values, 0.5),
                    percentile(values, 0.95), 100.0 * static_cast<double>(slow) / static_cast<double>(values.size()));
    }
}

bool writeCsv(const std::string& path, const std::vector<FrameRecord>& frames)
{
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file)
        return false;
    std::fprintf(file, "beat,milliseconds,parts\n");
    for (const FrameRecord& frame : frames)
        std::fprintf(file, "%.3f,%.3f,%s\n", frame.beat, frame.milliseconds, frame.parts.c_str());
    return std::fclose(file) == 0;
}
}

int main(int argc, char** argv)
{
    if (argc < 3 || std::atoi(argv[1]) <= 0 || std::atoi(argv[2]) <= 0)
    {
        std::fprintf(stderr, "usage: frametimes WIDTH HEIGHT [CSV FILE]\n");
        return 2;
    }
    int width = std::atoi(argv[1]);
    int height = std::atoi(argv[2]);
    std::string csv = argc > 3 ? argv[3] : "frame-times-" + std::string(argv[1]) + "x" + argv[2] + ".csv";

    FrameTimedTarsen* demo = new FrameTimedTarsen(width, height);
    bool ok = demo->run();
    std::vector<FrameRecord> frames = demo->getFrames();
    double window = demo->getWindowSeconds();
    double loading = demo->getLoadingSeconds();
    double firstFrame = demo->getFirstFrameSeconds();
    delete demo;
    if (!ok || frames.empty())
    {
        std::fprintf(stderr, "frametimes: the demo did not run (see log.txt)\n");
        return 1;
    }
    std::printf("Window and context after %.2f s, start-up behind the loading screen %.2f s, first frame after "
                "%.2f s\n",
                window, loading, firstFrame);
    printSummary(frames, width, height);
    if (!writeCsv(csv, frames))
    {
        std::fprintf(stderr, "frametimes: cannot write %s\n", csv.c_str());
        return 1;
    }
    std::printf("Every frame: %s\n", csv.c_str());
    return 0;
}
