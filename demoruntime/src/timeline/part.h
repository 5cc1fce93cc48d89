#pragma once

#include "blitengine.h"
#include "core/object.h"
#include "core/reference.h"

#include <istream>
#include <ostream>
#include <vector>

class Device;

// One entry of the demo's timeline. Times are song positions in beats,
// deltas frame times in seconds.
class Part : public Object
{
public:
    Part();
    ~Part() override;

    virtual bool initiate() = 0;
    virtual void terminate() = 0;
    // The part's own settings; by default there are none.
    virtual bool readFromStream(std::istream& stream);
    virtual bool writeToStream(std::ostream& stream);
    virtual void onUpdate(float time, float delta) = 0;
    virtual void onDraw(Reference<Device>& device, float time, float delta) = 0;
    // Beats after its start at which the part first draws with a program,
    // state or texture its earlier frames did not use; the warm-up before the
    // song draws a frame of it there as well as at its start. None by default.
    virtual std::vector<float> getWarmUpBeats() const;

    Reference<BlitEngine>& getBlitEngine() { return m_blitEngine; }
    void setBlitEngine(const Reference<BlitEngine>& blitEngine) { m_blitEngine = blitEngine; }

private:
    Reference<BlitEngine> m_blitEngine;
};
