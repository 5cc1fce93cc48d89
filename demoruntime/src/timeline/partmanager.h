#pragma once

#include "core/reference.h"
#include "part.h"

#include <functional>
#include <string>
#include <vector>

class Device;

// The process-wide timeline: parts in attach order, each running while
// start <= beat < stop.
class PartManager
{
public:
    struct TimedPart
    {
        TimedPart(const std::string& name, float start, float stop, const Reference<Part>& part)
            : m_part(part), m_start(start), m_stop(stop), m_name(name), m_started(false)
        {
        }

        Reference<Part> m_part;
        float m_start;
        float m_stop;
        std::string m_name;
        // Set at the first frame the part runs, which the log records.
        bool m_started;
    };

    static void attachNamedPart(const char* name, Reference<Part> part, float start, float stop);
    // Initiates every part in attach order; stops at the first failure.
    static bool initiate();
    // Updates and draws every part whose interval holds the beat. True when one
    // ran, and for a negative beat. A part's first frame is logged as
    // "Part <name> started at beat <beat>".
    static bool update(Reference<Device>& device, float beat, float delta);
    // Lets the driver build what the parts' frames need before the song plays:
    // the parts createParts attaches stand in for the timeline's own for a
    // while, are initiated, draw one frame at each of the warm-up beats (the
    // device's framebuffer cleared before each) and are terminated again. The
    // timeline's own parts are neither updated nor drawn. Returns the frames
    // drawn, or -1 when the stand-ins could not be created or initiated.
    static int warmUp(Reference<Device>& device, const std::function<bool()>& createParts, float delta);
    // The warm-up beats of the timeline: every part's start and the warm-up
    // beats it names inside its interval, ascending, each once.
    static std::vector<float> getWarmUpBeats();
    // Terminates and releases every part, then empties the timeline.
    static void terminate();
    // The entries in attach order, for reading.
    static const std::vector<TimedPart>& getTimedParts();
    // The beat at which the last part stops (0 for an empty timeline).
    static float getEndBeat();
};
