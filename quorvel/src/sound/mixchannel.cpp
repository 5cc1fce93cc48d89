/*
 * Mixes one channel of 16-bit PCM into an interleaved stereo float buffer, resampling by linear
 * interpolation with a 32.32 fixed-point step and phase. mix splits each request into runs that
 * end at the end of the data or at the next sync frame, and between runs it fires syncs and either
 * loops or stops. render does the per-frame work, applies the volume and pan ramps and fills the
 * ring that copyRecent reads.
 */
#include "sound/mixchannel.h"

#include <algorithm>
#include <cstring>

namespace
{
const uint64_t FIXED_ONE = uint64_t(1) << 32;
// Sync and loop jumps that mix nothing in a row before the channel gives up
// on the current buffer (a loop of zero length must not hang the mixer).
const int MAX_IDLE_STEPS = 8;
}

void SoundRamp::slideTo(float target, uint32_t frames)
{
    m_target = target;
    if (frames == 0)
    {
        m_value = target;
        m_remaining = 0;
        return;
    }
    // Going from 0 to 1 over 4 frames gives a step of 0.25 per frame.
    m_step = (target - m_value) / static_cast<float>(frames);
    m_remaining = frames;
}

MixChannel::MixChannel(uint32_t handle, uint32_t sample, std::shared_ptr<const PcmData> pcm, int outputRate)
    : m_handle(handle),
      m_sample(sample),
      m_pcm(std::move(pcm)),
      m_step((static_cast<uint64_t>(m_pcm->rate) << 32) / static_cast<uint64_t>(outputRate)),
      m_phase(0),
      m_position(0),
      m_playing(false),
      m_loop(false),
      m_volume(1.0f),
      m_pan(0.0f),
      m_recentIndex(0)
{
    // The step is the data rate shifted left by 32 over the output rate, so 22050 into 44100 gives
    // 2^31; it is zero only for a data rate of 0, and 1 keeps the phase moving.
    if (m_step == 0)
        m_step = 1;
    std::memset(m_recent, 0, sizeof(m_recent));
}

void MixChannel::setPosition(uint64_t frame)
{
    m_phase = 0;
    m_position.store(frame, std::memory_order_release);
}

uint32_t MixChannel::addSync(uint32_t sync, uint64_t frame, SoundSyncProc* proc, void* user)
{
    m_syncs.push_back({sync, frame, proc, user});
    return sync;
}

bool MixChannel::removeSync(uint32_t sync)
{
    for (size_t i = 0; i < m_syncs.size(); ++i)
    {
        if (m_syncs[i].handle == sync)
        {
            m_syncs.erase(m_syncs.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

bool MixChannel::runSyncsAt(uint64_t position)
{
    bool ran = false;
    // By index: a sync procedure may remove syncs.
    for (size_t i = 0; i < m_syncs.size(); ++i)
    {
        if (m_syncs[i].frame != position)
            continue;
        Sync sync = m_syncs[i];
        sync.proc(sync.handle, m_handle, 0, sync.user);
        ran = true;
    }
    return ran;
}

void MixChannel::mix(float* out, uint32_t frames)
{
    const uint64_t length = m_pcm->frames;
    uint32_t done = 0;
    // Position whose syncs have already fired; it is reset after each run so that a frame reached
    // again, as after a loop, fires again.
    uint64_t firedAt = UINT64_MAX;
    int idle = 0;
    while (done < frames && isPlaying())
    {
        if (++idle > MAX_IDLE_STEPS)
            break;
        uint64_t position = getPosition();
        if (position != firedAt)
        {
            firedAt = position;
            if (runSyncsAt(position))
                continue; // a sync may have moved the position or stopped the channel
        }
        if (position >= length)
        {
            if (m_loop && length > 0)
            {
                setPosition(0);
                continue;
            }
            // The end of a channel that does not loop: it stops and its position stays at the end.
            setPlaying(false);
            break;
        }

        // Mix up to the end of the data or the next sync, whichever comes first.
        uint64_t end = length;
        for (const Sync& sync : m_syncs)
        {
            if (sync.frame > position && sync.frame < end)
                end = sync.frame;
        }
        uint64_t needed;
        if (m_step == FIXED_ONE && m_phase == 0)
            needed = end - position;
        else
        {
            // The source span is capped at 2^30 so that shifting it by 32 fits in 64 bits. needed
            // is the ceiling of (source*2^32 - phase)/step: at step 2^31, phase 0 and 3 source
            // frames it gives 6 output frames.
            uint64_t source = std::min<uint64_t>(end - position, uint64_t(1) << 30);
            needed = ((source << 32) - m_phase + m_step - 1) / m_step;
        }
        uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(needed, frames - done));
        render(out + 2 * static_cast<size_t>(done), count, position);
        uint64_t reached = getPosition();
        // The last frame of a run can step past end: at step 2^33, 3 source frames need 2 output
        // frames, which advance 4, so the position is pulled back to end.
        if (reached > end)
            setPosition(end);
        done += count;
        idle = 0;
        firedAt = UINT64_MAX;
    }
}

void MixChannel::render(float* out, uint32_t frames, uint64_t position)
{
    const int16_t* data = m_pcm->samples.data();
    const uint64_t channels = static_cast<uint64_t>(m_pcm->channels);
    // Interpolation at the last frame reuses that frame instead of reading past the data.
    const uint64_t last = m_pcm->frames - 1;
    uint64_t phase = m_phase;
    for (uint32_t i = 0; i < frames; ++i)
    {
        const int16_t* frame = data + position * channels;
        float left = frame[0];
        float right = channels > 1 ? frame[1] : left;
        if (phase != 0)
        {
            const int16_t* following = data + std::min(position + 1, last) * channels;
            float nextLeft = following[0];
            float nextRight = channels > 1 ? following[1] : nextLeft;
            // Phase is the fraction past the current frame: 2^31 gives t = 0.5, the midpoint of
            // the two frames.
            float t = static_cast<float>(phase) * (1.0f / 4294967296.0f);
            left += (nextLeft - left) * t;
            right += (nextRight - right) * t;
        }

        // The sum of two 16-bit values over 65536 is their mean scaled to about -1..1.
        m_recent[m_recentIndex] = (left + right) * (1.0f / 65536.0f);
        m_recentIndex = (m_recentIndex + 1) % SPECTRUM_FRAMES;

        float volume = m_volume.next();
        float pan = m_pan.next();
        // Positive pan cuts the left side and negative pan cuts the right: pan 0.5 at volume 1
        // gives 0.5 left and 1 right. Adding lets several channels share out, which must start
        // cleared.
        out[2 * i] += left * (pan > 0.0f ? volume * (1.0f - pan) : volume);
        out[2 * i + 1] += right * (pan < 0.0f ? volume * (1.0f + pan) : volume);

        phase += m_step;
        position += phase >> 32;
        phase &= 0xffffffffu;
    }
    m_phase = static_cast<uint32_t>(phase);
    m_position.store(position, std::memory_order_release);
}

void MixChannel::copyRecent(float* out) const
{
    // m_recentIndex is the next slot to write, which holds the oldest value, so out gets the
    // oldest first; out needs room for SPECTRUM_FRAMES floats.
    for (int i = 0; i < SPECTRUM_FRAMES; ++i)
        out[i] = m_recent[(m_recentIndex + i) % SPECTRUM_FRAMES];
}
