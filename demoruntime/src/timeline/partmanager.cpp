/*
 * Keeps the timeline as one function-local vector that every static member works on.
 * attachNamedPart appends entries; initiate, update and terminate walk them in attach order.
 * warmUp swaps the vector out so that a separate set of parts can be initiated, drawn at the
 * warm-up beats and terminated, then swaps the original entries back in. Parts run on the
 * half-open interval start <= beat < stop.
 */
#include "partmanager.h"

#include "core/assert.h"
#include "core/logger.h"
#include "math/vector4.h"
#include "rend/device.h"

#include <algorithm>
#include <vector>

namespace
{
// A function-local static is built on its first call, so parts attached while other statics
// initialise still find a constructed vector.
std::vector<PartManager::TimedPart>& timeline()
{
    static std::vector<PartManager::TimedPart> parts;
    return parts;
}
}

void PartManager::attachNamedPart(const char* name, Reference<Part> part, float start, float stop)
{
    QV_ASSERT(name != 0);
    QV_ASSERT(part != 0);
    // stop > start is only asserted; an entry with stop <= start is kept, but no beat lies in its
    // interval, so it never runs.
    QV_ASSERT(stop > start);
    // Execution goes on after an assertion: an entry without a name or part
    // would crash later, so it is left out.
    if (name == 0 || part == nullptr)
        return;
    timeline().push_back(TimedPart(name, start, stop, part));
}

bool PartManager::initiate()
{
    // A null part counts as a failure. Parts initiated before a failure stay initiated until
    // terminate.
    for (std::vector<TimedPart>::iterator it = timeline().begin(); it != timeline().end(); ++it)
    {
        QV_ASSERT(it->m_part != 0);
        if (it->m_part == nullptr || !it->m_part->initiate())
        {
            Logger::getInstance()->logf("Unable to initiate %s", it->m_name.c_str());
            return false;
        }
    }
    return true;
}

bool PartManager::update(Reference<Device>& device, float beat, float delta)
{
    // Nothing runs before the song starts.
    if (beat < 0.0f)
        return true;
    int active = 0;
    for (std::vector<TimedPart>::iterator it = timeline().begin(); it != timeline().end(); ++it)
    {
        // The interval is half-open: with parts [0, 16) and [16, 32), beat 16 runs only the
        // second. Each part is updated, then drawn, before the next one.
        if (it->m_start <= beat && beat < it->m_stop)
        {
            if (!it->m_started)
            {
                it->m_started = true;
                Logger::getInstance()->logf("Part %s started at beat %.2f", it->m_name.c_str(), beat);
            }
            it->m_part->onUpdate(beat, delta);
            it->m_part->onDraw(device, beat, delta);
            ++active;
        }
    }
    // False once the beat lies outside every interval, for example at or past getEndBeat.
    return active > 0;
}

int PartManager::warmUp(Reference<Device>& device, const std::function<bool()>& createParts, float delta)
{
    std::vector<TimedPart> playing;
    // After the swap the timeline is empty, so createParts attaches into it, and initiate,
    // getWarmUpBeats and terminate see only those parts.
    playing.swap(timeline());
    int frames = -1;
    if (createParts() && initiate())
    {
        frames = 0;
        for (float beat : getWarmUpBeats())
        {
            // Without a device the parts still update and draw, but nothing is cleared.
            if (device != nullptr)
            {
                device->resetDevice();
                device->setClearColor(Vector4<float>(0.0f, 0.0f, 0.0f, 0.0f));
                device->setClearDepth(1.0f);
                device->setClearStencil(0);
                device->clear(CLEAR_COLOR | CLEAR_DEPTH | CLEAR_STENCIL);
            }
            for (TimedPart& part : timeline())
            {
                if (part.m_start <= beat && beat < part.m_stop)
                {
                    part.m_part->onUpdate(beat, delta);
                    part.m_part->onDraw(device, beat, delta);
                }
            }
            ++frames;
        }
    }
    // The stand-ins go, whether or not they all initiated; the parts that play
    // come back as they were.
    terminate();
    timeline().swap(playing);
    return frames;
}

// For example, part [0, 8) naming beats 2 and 9 and part [8, 16) naming none give 0, 2 and 8; beat
// 9 lies outside [0, 8) and is dropped. Two parts starting at 8 yield 8 once, because equal floats
// collapse after sorting.
std::vector<float> PartManager::getWarmUpBeats()
{
    std::vector<float> beats;
    for (const TimedPart& part : timeline())
    {
        beats.push_back(part.m_start);
        for (float beat : part.m_part->getWarmUpBeats())
        {
            if (part.m_start <= beat && beat < part.m_stop)
                beats.push_back(beat);
        }
    }
    std::sort(beats.begin(), beats.end());
    beats.erase(std::unique(beats.begin(), beats.end()), beats.end());
    return beats;
}

// Each part's terminate is called whether or not its initiate ran or succeeded.
void PartManager::terminate()
{
    for (std::vector<TimedPart>::iterator it = timeline().begin(); it != timeline().end(); ++it)
    {
        QV_ASSERT(it->m_part != 0);
        if (it->m_part != nullptr)
            it->m_part->terminate();
        it->m_part = nullptr;
    }
    timeline().clear();
}

const std::vector<PartManager::TimedPart>& PartManager::getTimedParts()
{
    return timeline();
}

float PartManager::getEndBeat()
{
    // Starting from 0 means a timeline whose stops are all negative also yields 0.
    float end = 0.0f;
    for (const TimedPart& part : timeline())
        end = std::max(end, part.m_stop);
    return end;
}
