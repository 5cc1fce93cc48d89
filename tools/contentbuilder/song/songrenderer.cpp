/*
 * Renders a note list to interleaved stereo floats. First each note gets a sample range, and the
 * kick starts are collected. Then the voices are summed, chunk by chunk, into the mix and two mono
 * send buffers, with ducked instruments dipped after each kick. Then the echo and reverb are added
 * per chunk, each chunk rebuilding effect state from earlier send signal. Finally the tail is
 * faded, and the whole is normalized and softly limited. Both parallel passes write only their own
 * chunk's frames of the shared Buses, but the effect pass reads sends from earlier chunks, so it
 * must start after every voice is done.
 */
#include "songrenderer.h"

#include "dsp.h"
#include "effects.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace song
{
namespace
{
// Fixed number of time chunks: the output is the same on every machine.
const int CHUNKS = 16;
// Effect state is rebuilt from this much of the send signal before each chunk.
const double REVERB_WARMUP_SECONDS = 4.0;
// Longer than the reverb warm-up and run before it, because the echo output feeds the reverb
// input.
const double DELAY_WARMUP_SECONDS = 8.0;

// Indexed by Note::instrument, so the order must follow the instrument enum; the static_assert
// checks only the count.
const float INSTRUMENT_GAIN[] = {
    0.8f, // IN_KICK
    0.85f,  // IN_HEAVY_KICK
    0.6f, // IN_SNARE
    0.5f, // IN_CLAP
    0.3f, // IN_HAT
    0.25f, // IN_OPEN_HAT
    0.3f, // IN_SHAKER
    0.3f, // IN_CRASH
    0.6f,  // IN_TOM
    0.7f,  // IN_IMPACT
    0.18f, // IN_ZAP
    0.35f,  // IN_BASS
    0.22f, // IN_PAD
    0.28f,  // IN_PLUCK
    0.2f, // IN_BELL
    0.32f, // IN_LEAD
    0.22f, // IN_STAB
    0.35f, // IN_DRONE
    0.25f, // IN_RISER
};
static_assert(sizeof(INSTRUMENT_GAIN) / sizeof(INSTRUMENT_GAIN[0]) == IN_MAX_INSTRUMENTS,
              "one gain per instrument");

// mix refers to the caller's vector; the two sends are mono, one float per frame.
struct Buses
{
    long frames = 0;
    std::vector<float>& mix; // interleaved stereo, becomes the output
    std::vector<float> reverbSend;
    std::vector<float> delaySend;
    std::vector<long> kicks; // sample positions, sorted
};

// The sample range runs from start up to end (not included), with end clipped to the song length.
struct Placed
{
    const Note* note;
    long start;
    long end;
};

// Each thread takes chunk indices from the shared counter until all CHUNKS are taken, so job must
// tolerate concurrent calls for different chunks. There is at least one thread even when
// hardware_concurrency reports 0.
template <typename Job>
void runChunks(Job job)
{
    std::atomic<int> next(0);
    unsigned count = std::max(1u, std::min<unsigned>(std::thread::hardware_concurrency(), CHUNKS));
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < count; ++t)
        threads.emplace_back([&]() {
            for (int chunk = next++; chunk < CHUNKS; chunk = next++)
                job(chunk);
        });
    for (std::thread& thread : threads)
        thread.join();
}

// Gain of the ducked voices over [a, b): a dip after every kick.
std::vector<float> duckCurve(const std::vector<long>& kicks, long a, long b)
{
    std::vector<float> curve(b - a, 1.0f);
    const long attack = static_cast<long>(0.006 * SAMPLE_RATE);
    const float release = std::exp(-1.0f / (0.13f * SAMPLE_RATE));
    for (size_t k = 0; k < kicks.size(); ++k)
    {
        long start = kicks[k];
        long stop = k + 1 < kicks.size() ? kicks[k + 1] : b;
        if (stop <= a || start >= b)
            continue;
        // A kick's segment lasts until the next kick, or b. Inside it, the gain ramps linearly to
        // 0.5 over the attack, then recovers by release per sample. When the chunk starts inside a
        // segment, dip is advanced by the release steps already elapsed, so adjacent chunks join
        // seamlessly. For example, a kick at a - attack - 100 starts with dip = 0.5 * release^100.
        float dip = 0.5f * std::pow(release, static_cast<float>(std::max(0L, a - start - attack)));
        for (long n = std::max(a, start); n < std::min(b, stop); ++n)
        {
            long d = n - start;
            float shape = d < attack ? static_cast<float>(d) / attack : 1.0f;
            curve[n - a] = 1.0f - dip * shape;
            if (d >= attack)
                dip *= release;
        }
    }
    return curve;
}

void renderVoices(const std::vector<Placed>& placed, double secondsPerBeat, long a, long b, Buses& buses)
{
    // Sized once for the longest note: growing buffers in every thread would
    // make the threads queue on the allocator's page mapping.
    size_t longest = 0;
    // Only notes overlapping this chunk count.
    for (const Placed& p : placed)
        if (p.start < b && p.end > a)
            longest = std::max(longest, static_cast<size_t>(soundSeconds(*p.note, secondsPerBeat) * SAMPLE_RATE) + 2);
    std::vector<float> duck = duckCurve(buses.kicks, a, b);
    std::vector<float> left, right;
    left.reserve(longest);
    right.reserve(longest);
    for (const Placed& p : placed)
    {
        if (p.start >= b || p.end <= a)
            continue;
        const Note& note = *p.note;
        // The buffers are indexed from the note's own start, so a note crossing chunk borders is
        // rendered again in each chunk it touches.
        bool stereo = renderNote(note, secondsPerBeat, left, right);
        const std::vector<float>& second = stereo ? right : left;
        float gain = note.velocity * INSTRUMENT_GAIN[note.instrument];
        // Constant-power pan: pan -1..1 maps to 0..pi/2. At pan 0 both cos and sin are 0.707, and
        // times 1.414 each side gets exactly gain.
        float angle = (clamp01(note.pan * 0.5f + 0.5f)) * PI * 0.5f;
        float gl = std::cos(angle) * 1.41421356f * gain;
        float gr = std::sin(angle) * 1.41421356f * gain;
        bool ducked = isDucked(note.instrument);
        long from = std::max(a, p.start);
        // Also clamped to the rendered length, so a shorter render than soundSeconds predicts is
        // never read past.
        long to = std::min({b, p.end, p.start + static_cast<long>(left.size())});
        for (long n = from; n < to; ++n)
        {
            long i = n - p.start;
            float gain = ducked ? duck[n - a] : 1.0f;
            float l = left[i] * gl * gain;
            float r = second[i] * gr * gain;
            buses.mix[2 * n] += l;
            buses.mix[2 * n + 1] += r;
            // The sends take the mono mid of the panned, ducked signal, scaled by the note's own
            // amounts.
            float mono = 0.5f * (l + r);
            buses.reverbSend[n] += mono * note.reverb;
            buses.delaySend[n] += mono * note.delay;
        }
    }
}

// Adds the echo and the reverb to the chunk [a, b) of the mix.
void renderEffects(Buses& buses, long delaySamples, long a, long b)
{
    // The effects start fresh each chunk. Outputs before reverbStart and before a are discarded,
    // and both starts are clamped at 0. For example, with a at 10 s, the reverb runs from 6 s and
    // the delay from 0.
    long reverbStart = std::max(0L, a - static_cast<long>(REVERB_WARMUP_SECONDS * SAMPLE_RATE));
    long delayStart = std::max(0L, reverbStart - static_cast<long>(DELAY_WARMUP_SECONDS * SAMPLE_RATE));
    PingPongDelay delay(static_cast<int>(delaySamples), 0.42f);
    Reverb reverb(0.86f, 0.3f);
    for (long n = delayStart; n < b; ++n)
    {
        float dl, dr;
        delay.process(buses.delaySend[n], dl, dr);
        if (n < reverbStart)
            continue;
        float rl, rr;
        reverb.process(buses.reverbSend[n] + 0.3f * (dl + dr), rl, rr);
        if (n < a)
            continue;
        // The echo enters the mix at 0.6, and the reverb at full level.
        buses.mix[2 * n] += 0.6f * dl + rl;
        buses.mix[2 * n + 1] += 0.6f * dr + rr;
    }
}

// Identity up to 0.55; above that, a tanh curve approaches 0.9 without reaching it, keeping the
// sign. For example, 1.0 becomes 0.55 + 0.35 * tanh(1.286), about 0.85.
float limit(float x)
{
    // Never above 0.9: the lossy encoding overshoots a little.
    const float knee = 0.55f;
    const float room = 0.35f;
    float m = std::fabs(x);
    if (m <= knee)
        return x;
    float y = knee + room * std::tanh((m - knee) / room);
    return x < 0.0f ? -y : y;
}
}

void renderSong(const SongLayout& layout, const std::vector<Note>& notes, std::vector<float>& interleaved)
{
    double secondsPerBeat = 60.0 / layout.bpm;
    double samplesPerBeat = secondsPerBeat * SAMPLE_RATE;
    // Frame count rounded to the nearest sample; mix aliases interleaved, so the assign below
    // sizes the output.
    Buses buses{static_cast<long>(layout.lengthBeats * samplesPerBeat + 0.5), interleaved, {}, {}, {}};
    interleaved.assign(2 * buses.frames, 0.0f);
    buses.reverbSend.assign(buses.frames, 0.0f);
    buses.delaySend.assign(buses.frames, 0.0f);

    std::vector<Placed> placed;
    for (const Note& note : notes)
    {
        long start = static_cast<long>(note.beat * samplesPerBeat + 0.5);
        long end = start + static_cast<long>(soundSeconds(note, secondsPerBeat) * SAMPLE_RATE) + 1;
        // Notes before 0 or at or after the end are dropped.
        if (start >= buses.frames || start < 0)
            continue;
        placed.push_back({&note, start, std::min(end, buses.frames)});
        if (note.instrument == IN_KICK || note.instrument == IN_HEAVY_KICK)
            buses.kicks.push_back(start);
    }
    // Notes can arrive in any order, but duckCurve needs each kick's successor to be the next one
    // in time.
    std::sort(buses.kicks.begin(), buses.kicks.end());

    // Rounded up so the chunks cover every frame. range clamps both ends, so trailing chunks may
    // be empty: with 100 frames, chunkFrames is 7 and chunk 15 gets [100, 100).
    long chunkFrames = (buses.frames + CHUNKS - 1) / CHUNKS;
    auto range = [&](int chunk, long& a, long& b) {
        a = std::min(buses.frames, chunk * chunkFrames);
        b = std::min(buses.frames, a + chunkFrames);
    };

    runChunks([&](int chunk) {
        long a, b;
        range(chunk, a, b);
        renderVoices(placed, secondsPerBeat, a, b, buses);
    });

    // A dotted eighth.
    long delaySamples = static_cast<long>(0.75 * samplesPerBeat + 0.5);
    // runChunks joins all threads before returning, so every voice is in the sends before this
    // pass reads them.
    runChunks([&](int chunk) {
        long a, b;
        range(chunk, a, b);
        renderEffects(buses, delaySamples, a, b);
    });

    // Fade-out, then bring the loud passages to a fixed level under a soft limiter.
    long fadeStart = static_cast<long>(layout.fadeStart * samplesPerBeat);
    long fadeEnd = static_cast<long>(layout.fadeEnd * samplesPerBeat);
    // The gain falls from 1 to 0 between fadeStart and fadeEnd and stays 0 after. With both at 0,
    // the whole output is silenced.
    for (long n = fadeStart; n < buses.frames; ++n)
    {
        float x = n >= fadeEnd ? 1.0f : static_cast<float>(n - fadeStart) / static_cast<float>(fadeEnd - fadeStart);
        float gain = 1.0f - smoothstep(0.0f, 1.0f, x);
        interleaved[2 * n] *= gain;
        interleaved[2 * n + 1] *= gain;
    }
    // Every seventh sample is taken (left and right alternate, since 7 is odd). The one with 1 in
    // 2000 above it becomes the loud level, which is scaled to 0.75 before limiting. For example,
    // 2,000,000 samples give 285,715 magnitudes and rank 285,572.
    std::vector<float> magnitudes;
    magnitudes.reserve(interleaved.size() / 7 + 1);
    for (size_t i = 0; i < interleaved.size(); i += 7)
        magnitudes.push_back(std::fabs(interleaved[i]));
    size_t rank = magnitudes.size() - magnitudes.size() / 2000 - 1;
    std::nth_element(magnitudes.begin(), magnitudes.begin() + rank, magnitudes.end());
    // A silent mix keeps gain 1.
    float level = magnitudes.empty() ? 0.0f : magnitudes[rank];
    float gain = level > 0.0f ? 0.75f / level : 1.0f;
    for (float& x : interleaved)
        x = limit(x * gain);
}
}
