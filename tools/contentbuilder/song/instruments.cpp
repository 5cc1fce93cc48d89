/*
 * Renders one note into per-note sample buffers. renderNote takes the buffer length from
 * soundSeconds, which uses SHAPES to give either a fixed one-shot length or the held length plus a
 * release. It then switches on the instrument to a voice function that builds fresh oscillators,
 * filters and noise. Noise is seeded from note.seed, so the same note always yields the same
 * samples. Mono voices fill only the left buffer, and renderNote's return value says which case
 * applies.
 */
#include "dsp.h"
#include "note.h"

#include <algorithm>

namespace song
{
namespace
{
// Release time after the held length, per instrument (seconds), and a fixed
// length for the one-shot drums.
struct Shape
{
    float fixedSeconds; // > 0: one-shot of this length, whatever the note's length
    float releaseSeconds;
    // Read by isDucked.
    bool ducked;
};

// Indexed directly by Instrument, so entries must follow the enum's order. The static_assert
// checks only the count.
const Shape SHAPES[] = {
    {0.7f, 0.0f, false},  // IN_KICK
    {1.2f, 0.0f, false},  // IN_HEAVY_KICK
    {0.6f, 0.0f, false},  // IN_SNARE
    {0.5f, 0.0f, false},  // IN_CLAP
    {0.12f, 0.0f, false}, // IN_HAT
    {0.5f, 0.0f, false},  // IN_OPEN_HAT
    {0.15f, 0.0f, false}, // IN_SHAKER
    {3.0f, 0.0f, false},  // IN_CRASH
    {0.7f, 0.0f, false},  // IN_TOM
    {3.0f, 0.0f, false},  // IN_IMPACT
    {0.25f, 0.0f, false}, // IN_ZAP
    {0.0f, 0.08f, true},  // IN_BASS
    {0.0f, 1.5f, true},   // IN_PAD
    {0.0f, 0.6f, true},   // IN_PLUCK
    {1.6f, 0.0f, true},   // IN_BELL
    {0.0f, 0.3f, true},   // IN_LEAD
    {0.0f, 0.25f, true},  // IN_STAB
    {0.0f, 2.5f, true},   // IN_DRONE
    {0.0f, 0.02f, false}, // IN_RISER
};
static_assert(sizeof(SHAPES) / sizeof(SHAPES[0]) == IN_MAX_INSTRUMENTS, "one shape per instrument");

// Eight square waves at inharmonic ratios: the metal of hats and cymbals.
class Metal
{
public:
    float next()
    {
        // Each listed frequency is scaled by 1.7. The summed ±1 square waves are divided by their
        // count to keep the result within -1..1.
        static const float HZ[6] = {205.3f, 304.4f, 369.6f, 522.7f, 540.0f, 800.0f};
        float sum = 0.0f;
        for (int i = 0; i < 6; ++i)
        {
            m_phase[i] += HZ[i] * 1.7f / SAMPLE_RATE;
            if (m_phase[i] >= 1.0f)
                m_phase[i] -= 1.0f;
            sum += m_phase[i] < 0.5f ? 1.0f : -1.0f;
        }
        return sum / 6.0f;
    }

private:
    // Staggered start phases, so the square waves do not all flip together on the first sample.
    float m_phase[6] = {0.0f, 0.13f, 0.37f, 0.61f, 0.29f, 0.83f};
};

void kick(const Note& n, float decay, float low, float* out, int count)
{
    Sine body;
    Noise noise(n.seed);
    Filter click;
    click.set(3000.0f, 0.1f);
    // The sweep pulls pitch from low+130 Hz down to low. For example, the kick starts at 175 Hz
    // and settles at 45 Hz.
    Decay sweep(0.03f), level(decay), clickLevel(0.005f);
    for (int i = 0; i < count; ++i)
    {
        float t = static_cast<float>(i) / SAMPLE_RATE;
        float hz = low + 130.0f * sweep.next();
        // A 2 ms linear fade-in (88 samples) avoids a step at the note's start.
        float amp = level.next() * std::min(1.0f, t / 0.002f);
        // The sine body is driven by 1.8 into softClip, and a short band-passed noise click is
        // added on top.
        float v = softClip(1.8f * body.next(hz) * amp) + 0.3f * click.band(noise.next()) * clickLevel.next();
        out[i] = v;
    }
}

void snare(const Note& n, float* left, float* right, int count)
{
    Sine a, b;
    Noise noiseL(n.seed), noiseR(n.seed + 7);
    Filter hpL, hpR, lpL, lpR;
    hpL.set(1200.0f, 0.1f);
    hpR.set(1200.0f, 0.1f);
    lpL.set(8000.0f, 0.0f);
    lpR.set(8000.0f, 0.0f);
    // The noise tail lengthens with tone. For example, tone 0.5 gives 0.155 s.
    Decay sweep(0.01f), bodyA(0.06f), bodyB(0.04f), noiseLevel(0.08f + 0.15f * n.tone);
    for (int i = 0; i < count; ++i)
    {
        float t = static_cast<float>(i) / SAMPLE_RATE;
        float body = 0.55f * a.next(185.0f * (1.0f + 0.3f * sweep.next())) * bodyA.next() +
                     0.25f * b.next(330.0f) * bodyB.next();
        float env = noiseLevel.next() * std::min(1.0f, t / 0.001f);
        // The noise passes a 1200 Hz highpass and then an 8000 Hz lowpass. Separate seeds per side
        // give width, while the tonal body is identical on both sides.
        left[i] = body + 0.7f * env * lpL.low(hpL.high(noiseL.next()));
        right[i] = body + 0.7f * env * lpR.low(hpR.high(noiseR.next()));
    }
}

void clap(const Note& n, float* left, float* right, int count)
{
    Noise noiseL(n.seed), noiseR(n.seed + 3);
    Filter bpL, bpR;
    bpL.set(1100.0f, 0.45f);
    bpR.set(1250.0f, 0.45f);
    // 485 samples, so the three bursts restart at samples 0, 485 and 970. The tail begins after
    // sample 1102.
    const int burst = static_cast<int>(0.011f * SAMPLE_RATE);
    const int tailStart = static_cast<int>(0.025f * SAMPLE_RATE);
    Decay burstLevel(0.004f), tail(0.08f + 0.1f * n.tone, 0.8f);
    for (int i = 0; i < count; ++i)
    {
        // Three quick hand claps, then the room.
        if (i < 3 * burst && i % burst == 0)
            burstLevel = Decay(0.004f);
        float env = burstLevel.next();
        // The tail's Decay advances only after tailStart, so it starts at 0.8 there. The louder of
        // the burst and the tail wins.
        if (i > tailStart)
            env = std::max(env, tail.next());
        left[i] = 1.6f * env * bpL.band(noiseL.next());
        right[i] = 1.6f * env * bpR.band(noiseR.next());
    }
}

void hat(const Note& n, float decay, float* left, float* right, int count)
{
    Noise noiseL(n.seed), noiseR(n.seed + 11);
    Metal metal;
    Filter hpL, hpR;
    // Tone moves the highpass from 6000 Hz (tone 0) to 9000 Hz (tone 1). The right side sits 5
    // percent higher.
    float cutoff = 6000.0f + 3000.0f * n.tone;
    hpL.set(cutoff, 0.2f);
    hpR.set(cutoff * 1.05f, 0.2f);
    Decay level(decay);
    for (int i = 0; i < count; ++i)
    {
        float t = static_cast<float>(i) / SAMPLE_RATE;
        float env = level.next() * std::min(1.0f, t / 0.0007f);
        // The metal tone is shared by both sides, while the noise differs per side.
        float m = 0.5f * metal.next();
        left[i] = env * hpL.high(m + noiseL.next());
        right[i] = env * hpR.high(m + noiseR.next());
    }
}

void shaker(const Note& n, float* left, float* right, int count)
{
    Noise noiseL(n.seed), noiseR(n.seed + 5);
    Filter bpL, bpR;
    bpL.set(6500.0f, 0.3f);
    bpR.set(7000.0f, 0.3f);
    Decay level(0.035f);
    for (int i = 0; i < count; ++i)
    {
        float t = static_cast<float>(i) / SAMPLE_RATE;
        // A 12 ms linear rise, longer than the other drums' fade-ins.
        float env = std::min(1.0f, t / 0.012f) * level.next();
        left[i] = 1.5f * env * bpL.band(noiseL.next());
        right[i] = 1.5f * env * bpR.band(noiseR.next());
    }
}

void crash(const Note& n, float* left, float* right, int count)
{
    Noise noiseL(n.seed), noiseR(n.seed + 13);
    Metal metal;
    Filter hpL, hpR, lpL, lpR;
    hpL.set(4000.0f, 0.1f);
    hpR.set(4200.0f, 0.1f);
    lpL.set(12000.0f, 0.0f);
    lpR.set(11000.0f, 0.0f);
    // Ring time of 0.5..1.1 s by tone, inside the fixed 3 s buffer from SHAPES.
    Decay level(0.5f + 0.6f * n.tone);
    for (int i = 0; i < count; ++i)
    {
        float t = static_cast<float>(i) / SAMPLE_RATE;
        float env = level.next() * std::min(1.0f, t / 0.001f);
        float m = 0.6f * metal.next();
        left[i] = env * lpL.low(hpL.high(m + noiseL.next()));
        right[i] = env * lpR.low(hpR.high(m + noiseR.next()));
    }
}

void tom(const Note& n, float* out, int count)
{
    Sine body;
    Noise noise(n.seed);
    float base = midiToHz(n.pitch);
    Decay sweep(0.05f), level(0.22f), noiseLevel(0.01f);
    for (int i = 0; i < count; ++i)
    {
        float t = static_cast<float>(i) / SAMPLE_RATE;
        // Starts at 1.5 times the note's pitch and sinks back to it.
        float hz = base * (1.0f + 0.5f * sweep.next());
        float v = body.next(hz) * level.next() + 0.1f * noise.next() * noiseLevel.next();
        // The 1 ms fade-in is applied before the clip, so the saturation also eases in.
        out[i] = softClip(1.4f * v * std::min(1.0f, t / 0.001f));
    }
}

void impact(const Note& n, float* left, float* right, int count)
{
    Sine body;
    Noise noiseL(n.seed), noiseR(n.seed + 17);
    Filter lpL, lpR;
    lpL.set(700.0f, 0.1f);
    lpR.set(650.0f, 0.1f);
    Decay sweep(0.35f), level(0.9f), noiseLevel(0.35f);
    for (int i = 0; i < count; ++i)
    {
        float t = static_cast<float>(i) / SAMPLE_RATE;
        // The body falls from 60 Hz toward 30 Hz.
        float hz = 30.0f + 30.0f * sweep.next();
        float b = softClip(1.5f * body.next(hz) * level.next() * std::min(1.0f, t / 0.003f));
        float env = noiseLevel.next();
        left[i] = b + 0.6f * env * lpL.low(noiseL.next());
        right[i] = b + 0.6f * env * lpR.low(noiseR.next());
    }
}

void zap(const Note& n, float* out, int count)
{
    Sine osc;
    Saw saw;
    float top = midiToHz(n.pitch);
    Decay sweep(0.04f), level(0.07f);
    for (int i = 0; i < count; ++i)
    {
        float t = static_cast<float>(i) / SAMPLE_RATE;
        // Starts at 180 Hz plus the note's frequency and falls quickly toward 180 Hz. The saw runs
        // an octave below.
        float hz = 180.0f + top * sweep.next();
        float env = level.next() * std::min(1.0f, t / 0.002f);
        out[i] = env * (0.7f * osc.next(hz) + 0.2f * saw.next(hz * 0.5f));
    }
}

void bass(const Note& n, float hold, float* out, int count)
{
    Saw a(0.0f), b(0.5f);
    Sine sub;
    Filter lp;
    float hz = midiToHz(n.pitch);
    // Squaring tone makes low values stay dark. For example, tone 0.5 gives a base of 420 Hz.
    float base = 70.0f + 1400.0f * n.tone * n.tone;
    for (int i = 0; i < count; ++i)
    {
        float t = static_cast<float>(i) / SAMPLE_RATE;
        if ((i & 15) == 0)
            lp.set(base * (1.0f + 3.0f * std::exp(-t / 0.07f)) + hz, 0.35f);
        // Two saws half a cycle apart, one 0.7 percent sharp, plus a sine sub at the same pitch.
        float osc = 0.35f * (a.next(hz) + b.next(hz * 1.007f)) + 0.7f * sub.next(hz);
        // This release (0.06 s) is shorter than the buffer's 0.08 s from SHAPES, so the last 0.02
        // s is silent.
        float env = adsr(t, hold, 0.003f, 0.12f, 0.75f, 0.06f);
        out[i] = softClip(1.6f * lp.low(osc)) * env;
    }
}

// Detuned sawtooth stacks, a different set per side.
void pad(const Note& n, float hold, float attack, float decay, float sustain, float release, float cutoffLow,
         float cutoffRange, int voices, float* left, float* right, int count)
{
    // Offsets in semitones, different per side so the two channels beat differently.
    static const float DETUNE_L[3] = {-0.11f, 0.03f, 0.14f};
    static const float DETUNE_R[3] = {-0.14f, -0.02f, 0.09f};
    Noise phases(n.seed);
    // Start phases drawn from the note's seed, so chords do not start with every saw aligned.
    Saw sawL[3] = {Saw(phases.nextUnit()), Saw(phases.nextUnit()), Saw(phases.nextUnit())};
    Saw sawR[3] = {Saw(phases.nextUnit()), Saw(phases.nextUnit()), Saw(phases.nextUnit())};
    float hzL[3], hzR[3];
    for (int v = 0; v < 3; ++v)
    {
        hzL[v] = midiToHz(n.pitch + DETUNE_L[v]);
        hzR[v] = midiToHz(n.pitch + DETUNE_R[v]);
    }
    Filter lpL, lpR;
    float lfoPhase = phases.nextUnit() * TWO_PI;
    // voices must be between 1 and 3, the size of the saw arrays.
    float scale = 1.0f / voices;
    float env = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        float t = static_cast<float>(i) / SAMPLE_RATE;
        // The envelope is evaluated every 8 samples and held in between.
        if ((i & 7) == 0)
            env = adsr(t, hold, attack, decay, sustain, release);
        if ((i & 31) == 0)
        {
            float lfo = 1.0f + 0.15f * std::sin(lfoPhase + TWO_PI * 0.21f * t);
            // A 0.21 Hz LFO swings the cutoff ±15 percent, and the envelope scales it between 0.6
            // and 1.0. For example, the pad at tone 0.5 centres on 1700 Hz.
            float cutoff = (cutoffLow + cutoffRange * n.tone) * lfo * (0.6f + 0.4f * env);
            lpL.set(cutoff, 0.15f);
            lpR.set(cutoff * 1.03f, 0.15f);
        }
        float l = 0.0f, r = 0.0f;
        for (int v = 0; v < voices; ++v)
        {
            l += sawL[v].next(hzL[v]);
            r += sawR[v].next(hzR[v]);
        }
        left[i] = env * lpL.low(l * scale);
        right[i] = env * lpR.low(r * scale);
    }
}

void pluck(const Note& n, float hold, float* out, int count)
{
    Saw saw;
    Square square(0.25f);
    Filter lp;
    float hz = midiToHz(n.pitch);
    // Longer held notes ring longer, up to 1 s of hold. For example, 0.25 s gives a 0.245 s decay,
    // and 1 s or more gives 0.62 s.
    float decay = 0.12f + 0.5f * std::min(hold, 1.0f);
    Decay level(decay);
    for (int i = 0; i < count; ++i)
    {
        float t = static_cast<float>(i) / SAMPLE_RATE;
        if ((i & 15) == 0)
            lp.set(hz * 1.5f + 7000.0f * n.tone * std::exp(-t / 0.05f), 0.3f);
        float env = level.next() * std::min(1.0f, t / 0.002f);
        if (t > hold)
            env *= std::max(0.0f, 1.0f - (t - hold) / 0.6f);
        out[i] = env * lp.low(0.6f * saw.next(hz) + 0.4f * square.next(hz, 0.3f));
    }
}

// Two-operator FM bell.
void bell(const Note& n, float* out, int count)
{
    float hz = midiToHz(n.pitch);
    float phase = 0.0f, modPhase = 0.0f;
    // Phases are in cycles, so an index of (1 + 2.5*tone)/2pi corresponds to 1 + 2.5*tone radians.
    // A modulator at 3.5 times the carrier makes the partials inharmonic.
    Decay index(0.25f, (1.0f + 2.5f * n.tone) / TWO_PI), level(0.45f);
    for (int i = 0; i < count; ++i)
    {
        float t = static_cast<float>(i) / SAMPLE_RATE;
        float mod = fastSin(modPhase) * index.next();
        out[i] = fastSin(phase + mod) * level.next() * std::min(1.0f, t / 0.002f);
        phase += hz / SAMPLE_RATE;
        modPhase += hz * 3.5f / SAMPLE_RATE;
        // Wrapping keeps both phases small so float precision holds over long notes.
        phase -= std::floor(phase);
        modPhase -= std::floor(modPhase);
    }
}

void lead(const Note& n, float hold, float* left, float* right, int count)
{
    Saw a(0.0f), b(0.3f), c(0.6f), d(0.1f);
    Square sub(0.5f);
    Filter lpL, lpR;
    float hz = midiToHz(n.pitch);
    for (int i = 0; i < count; ++i)
    {
        float t = static_cast<float>(i) / SAMPLE_RATE;
        // Vibrato depth fades in between 0.15 s and 0.5 s, up to 0.4 percent. fastSin takes
        // cycles, so 5.5*t gives a 5.5 Hz wobble.
        float depth = 0.004f * smoothstep(0.15f, 0.5f, t);
        float vibrato = 1.0f + depth * fastSin(5.5f * t);
        float env = adsr(t, hold, 0.012f, 0.25f, 0.7f, 0.3f);
        if ((i & 15) == 0)
        {
            // Brightness falls from 900 + 4500*tone to 900 + 2250*tone with a 0.3 s time constant.
            float cutoff = 900.0f + 4500.0f * n.tone * (0.5f + 0.5f * std::exp(-t / 0.3f));
            lpL.set(cutoff, 0.25f);
            lpR.set(cutoff * 1.04f, 0.25f);
        }
        float f = hz * vibrato;
        // A square sub an octave down, shared by both sides. Each side gets its own pair of
        // detuned saws.
        float s = 0.25f * sub.next(f * 0.5f);
        float l = 0.5f * (a.next(f * 0.997f) + b.next(f * 1.004f)) + s;
        float r = 0.5f * (c.next(f * 1.003f) + d.next(f * 0.995f)) + s;
        left[i] = env * lpL.low(l);
        right[i] = env * lpR.low(r);
    }
}

void drone(const Note& n, float hold, float* left, float* right, int count)
{
    Saw a(0.0f), b(0.4f), c(0.7f), d(0.2f);
    Filter lpL, lpR;
    float hz = midiToHz(n.pitch);
    for (int i = 0; i < count; ++i)
    {
        float t = static_cast<float>(i) / SAMPLE_RATE;
        float env = adsr(t, hold, 2.0f, 1.0f, 0.9f, 2.5f);
        if ((i & 31) == 0)
        {
            // A 0.07 Hz sweep (about 14 s per cycle). The -1.5 rad offset makes it start near its
            // lowest point.
            float sweep = 0.5f + 0.5f * std::sin(TWO_PI * 0.07f * t - 1.5f);
            lpL.set(90.0f + 260.0f * sweep + 500.0f * n.tone, 0.5f);
            lpR.set(95.0f + 250.0f * sweep + 500.0f * n.tone, 0.5f);
        }
        // The second saw runs about an octave up, detuned differently per side.
        float l = a.next(hz) + 0.4f * b.next(hz * 2.003f);
        float r = c.next(hz * 1.004f) + 0.4f * d.next(hz * 1.997f);
        left[i] = 0.6f * env * lpL.low(l);
        right[i] = 0.6f * env * lpR.low(r);
    }
}

void riser(const Note& n, float hold, float* left, float* right, int count)
{
    Noise noiseL(n.seed), noiseR(n.seed + 19);
    Filter bpL, bpR;
    Sine tone;
    float hz = midiToHz(n.pitch);
    float toneHz = hz;
    for (int i = 0; i < count; ++i)
    {
        float t = static_cast<float>(i) / SAMPLE_RATE;
        // x runs from 0 to 1 across the held length and stays at 1 afterwards.
        float x = clamp01(t / hold);
        if ((i & 15) == 0)
        {
            // The band centre climbs from 250 Hz to 9000 Hz (36 times), while the tone rises two
            // octaves.
            float cutoff = 250.0f * std::pow(36.0f, x);
            bpL.set(cutoff, 0.55f);
            bpR.set(cutoff * 1.07f, 0.55f);
            toneHz = hz * std::pow(4.0f, x);
        }
        // An x-squared swell, then a 20 ms linear cut after the hold, matching the release in
        // SHAPES.
        float env = x * x * (t > hold ? std::max(0.0f, 1.0f - (t - hold) / 0.02f) : 1.0f);
        float s = 0.25f * tone.next(toneHz);
        left[i] = env * (bpL.band(noiseL.next()) + s);
        right[i] = env * (bpR.band(noiseR.next()) + s);
    }
}

}

bool isDucked(Instrument instrument)
{
    // instrument must be below IN_MAX_INSTRUMENTS.
    return SHAPES[instrument].ducked;
}

double soundSeconds(const Note& note, double secondsPerBeat)
{
    const Shape& shape = SHAPES[note.instrument];
    // One-shots ignore the note's length. For example, a 4-beat IN_PAD at 140 BPM lasts 4*60/140 +
    // 1.5 = 3.21 s.
    if (shape.fixedSeconds > 0.0f)
        return shape.fixedSeconds;
    return note.length * secondsPerBeat + shape.releaseSeconds;
}

bool renderNote(const Note& note, double secondsPerBeat, std::vector<float>& left, std::vector<float>& right)
{
    // Every voice writes each of the count samples.
    int count = static_cast<int>(soundSeconds(note, secondsPerBeat) * SAMPLE_RATE) + 1;
    // The +1 covers the final sample. For example, a kick has 0.7*44100 = 30870, giving 30871
    // samples.
    left.resize(count);
    right.resize(count);
    bool stereo = true;
    float hold = static_cast<float>(note.length * secondsPerBeat);
    float* l = left.data();
    float* r = right.data();
    switch (note.instrument)
    {
    // For mono voices only left is written, so a false return means left should feed both
    // channels.
    case IN_KICK: kick(note, 0.28f, 45.0f, l, count); stereo = false; break;
    case IN_HEAVY_KICK: kick(note, 0.6f, 38.0f, l, count); stereo = false; break;
    case IN_SNARE: snare(note, l, r, count); break;
    case IN_CLAP: clap(note, l, r, count); break;
    case IN_HAT: hat(note, 0.02f + 0.02f * note.tone, l, r, count); break;
    case IN_OPEN_HAT: hat(note, 0.12f + 0.1f * note.tone, l, r, count); break;
    case IN_SHAKER: shaker(note, l, r, count); break;
    case IN_CRASH: crash(note, l, r, count); break;
    case IN_TOM: tom(note, l, count); stereo = false; break;
    case IN_IMPACT: impact(note, l, r, count); break;
    case IN_ZAP: zap(note, l, count); stereo = false; break;
    case IN_BASS: bass(note, hold, l, count); stereo = false; break;
    case IN_PAD: pad(note, hold, 0.8f, 0.6f, 0.85f, 1.5f, 300.0f, 2800.0f, 3, l, r, count); break;
    case IN_PLUCK: pluck(note, hold, l, count); stereo = false; break;
    case IN_BELL: bell(note, l, count); stereo = false; break;
    case IN_LEAD: lead(note, hold, l, r, count); break;
    case IN_STAB: pad(note, hold, 0.004f, 0.18f, 0.3f, 0.25f, 600.0f, 4000.0f, 2, l, r, count); break;
    case IN_DRONE: drone(note, hold, l, r, count); break;
    case IN_RISER: riser(note, hold, l, r, count); break;
    // Writes no samples and still returns true.
    case IN_MAX_INSTRUMENTS: break;
    }
    return stereo;
}
}
