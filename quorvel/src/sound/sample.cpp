/*
 * Ties a mixer sample and one channel of it to a Sound; the destructor frees the whole sample by
 * its handle, and the pan slides on that channel as the volume does.
 */
#include "sound/sample.h"

#include "sound/mixer.h"
#include "sound/sounderror.h"

#include <cmath>

Sample::Sample() : m_sample(0) {}

Sample::~Sample()
{
    if (m_handle != 0)
    {
        // Frees the sample's channels, this one with its syncs included.
        Mixer::sampleFree(m_sample);
        m_handle = 0;
    }
}

void Sample::setPan(float pan, float seconds)
{
    // NaN pans to the centre, and 1.5 is clamped to 1.
    pan = std::isnan(pan) ? 0.0f : std::fmin(1.0f, std::fmax(-1.0f, pan));
    double milliseconds = std::floor(static_cast<double>(seconds) * 1000.0);
    uint32_t time = milliseconds > 0.0 ? static_cast<uint32_t>(std::fmin(milliseconds, 4294967295.0)) : 0;
    Mixer::channelSlideAttribute(m_handle, SA_PAN, pan, time);
    checkSoundError(__FILE__, "Sample::setPan", __LINE__);
}
