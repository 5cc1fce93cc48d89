#pragma once

#include "sound/sound.h"

// A sound loaded whole as a sample, played on one channel of it, with panning.
class Sample : public Sound
{
public:
    Sample();
    virtual ~Sample();

    void setSample(uint32_t sample) { m_sample = sample; }
    uint32_t getSample() const { return m_sample; }

    // Slides the pan (clamped to -1..1, left to right) over the given seconds.
    void setPan(float pan, float seconds);

private:
    uint32_t m_sample;
};
