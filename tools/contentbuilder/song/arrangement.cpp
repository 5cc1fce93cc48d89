/*
 * Builds the whole song as one flat list of notes. Six section functions write into a shared
 * Arranger, whose helpers stamp instrument defaults and a per-note seed onto each note. The
 * sections must run in their fixed order because each seed comes from how many notes were added
 * before it. The sections that roll Dice also draw in a set sequence, so reordering calls or draws
 * changes every later seed or random choice. Positions are in beats, and chords and phrases are
 * tables of pitch numbers where 12 is an octave; arrangeSong finally sorts the notes by beat.
 */
#include "arrangement.h"

#include "dsp.h"

#include <algorithm>
#include <cmath>

// D minor, 140 bpm, 4/4. Sections and their moods:
//   0-132   opening: pads, a slow arpeggio, a pulse from 56, hats and sparks from 80, riser from 108
// 132-244   main groove: kick, snare, bass; accents on the touch-downs; fill and zaps from 228
// 244-292   airy breakdown: wide major-seventh pads, shaker, bells
// 292-360   dark: drone, slow heavy half-time beat, flickering stabs
// 360-438   tension: bass filter opening, drums building, roll from 424
// 438-591   climax with lead; variation at 524; outro from 566, fading out by 591
namespace song
{
namespace
{
// pad and stab play every entry of notes, so a four-entry chord yields four voices and, in pad, a
// narrower pan step; root feeds the bass lines and the opening's low pad voice, never pad itself.
struct Chord
{
    int root;                // bass note, second octave
    std::vector<int> notes;  // pad voicing
};

// The three-note entries serve code that reads notes[0..2] directly, as the opening arpeggio does;
// the four-note ones appear only in the breakdown's progression.
const Chord DM = {38, {62, 65, 69}};
const Chord BB = {46, {58, 62, 65}};
const Chord F = {41, {57, 60, 65}};
const Chord C = {36, {55, 60, 64}};
const Chord GM = {43, {55, 58, 62}};
const Chord A = {45, {57, 61, 64}};
const Chord EB = {39, {55, 58, 63}};
const Chord FMAJ7 = {41, {57, 60, 64, 65}};
const Chord CADD9 = {36, {55, 60, 62, 64}};
const Chord BBMAJ7 = {46, {58, 62, 65, 69}};
const Chord GM9 = {43, {58, 62, 65, 69}};

// Beats inside the groove section where a tom and a quiet impact land together; order does not
// matter because arrangeSong sorts afterwards.
const double TOUCH_DOWNS[] = {155.94, 164, 172.12, 179.875, 187.625, 196.36, 198.125, 200.5, 202.5, 205,
                              207, 208.875, 211.5, 213.375, 214.5, 216.25, 217.875, 219.5, 221.5, 223};

// beat is the offset from the phrase's start and length its written duration, of which lead plays
// 92 percent.
struct Phrase
{
    double beat;
    double length;
    int pitch;
};

// Lead phrases, 16 beats each.
const Phrase LEAD_A[] = {{0, 1.5, 69},   {1.5, 0.5, 65},  {2, 1, 74},    {3, 0.5, 72},   {3.5, 0.5, 69},
                         {4, 1.5, 70},   {5.5, 0.5, 74},  {6, 1.5, 77},  {7.5, 0.5, 76}, {8, 1, 77},
                         {9, 0.5, 76},   {9.5, 0.5, 74},  {10, 1, 72},   {11, 1, 69},    {12, 1.5, 67},
                         {13.5, 0.5, 69}, {14, 1, 72},    {15, 1, 76}};
// Phrase tables must stay in ascending beat order, because lead stops at the first entry that
// reaches its cut-off and would drop or admit the wrong entries otherwise.
const Phrase LEAD_B[] = {{0, 1.5, 74},  {1.5, 0.5, 76},  {2, 1, 77},    {3, 1, 81},     {4, 1.5, 79},
                         {5.5, 0.5, 77}, {6, 2, 74},      {8, 1, 72},    {9, 0.5, 74},   {9.5, 0.5, 77},
                         {10, 1.5, 81},  {11.5, 0.5, 79}, {12, 2, 76},   {14, 1, 72},    {15, 1, 76}};
const Phrase LEAD_C[] = {{0, 1, 79},   {1, 0.5, 74},  {1.5, 0.5, 70},  {2, 1, 67},     {3, 0.5, 69},
                         {3.5, 0.5, 70}, {4, 1.5, 75}, {5.5, 0.5, 74}, {6, 1, 72},     {7, 1, 70},
                         {8, 1, 74},    {9, 1, 77},    {10, 1.5, 82},   {11.5, 0.5, 81}, {12, 1, 76},
                         {13, 1, 73},   {14, 1, 69},   {15, 1, 76}};

// Accumulates notes in the order they are written; each helper fixes one instrument's length, pan,
// reverb, tone or delay so section code passes only timing, pitch and velocity.
class Arranger
{
public:
    std::vector<Note> notes;

    // The returned reference points into notes and is valid only until the next add, since
    // push_back may reallocate; every caller sets its fields before adding again.
    Note& add(Instrument instrument, double beat, double length, float pitch, float velocity)
    {
        Note n;
        n.instrument = instrument;
        n.beat = beat;
        n.length = length;
        n.pitch = pitch;
        n.velocity = velocity;
        // The seed depends only on the insertion index: the first note gets 17, the second 7936,
        // so adding or removing a note shifts the seeds of all later ones.
        n.seed = static_cast<uint32_t>(notes.size() * 7919u + 17u);
        notes.push_back(n);
        return notes.back();
    }

    void kick(double beat, float velocity) { add(IN_KICK, beat, 0.25, 0, velocity); }
    void heavyKick(double beat, float velocity) { add(IN_HEAVY_KICK, beat, 0.25, 0, velocity).reverb = 0.1f; }
    void snare(double beat, float velocity, float reverb = 0.15f)
    {
        Note& n = add(IN_SNARE, beat, 0.25, 0, velocity);
        n.reverb = reverb;
        n.tone = 0.4f;
    }
    void clap(double beat, float velocity)
    {
        Note& n = add(IN_CLAP, beat, 0.25, 0, velocity);
        n.reverb = 0.25f;
        n.pan = 0.05f;
    }
    void hat(double beat, float velocity, float pan = 0.2f)
    {
        Note& n = add(IN_HAT, beat, 0.1, 0, velocity);
        n.pan = pan;
        n.tone = 0.5f;
    }
    void openHat(double beat, float velocity)
    {
        Note& n = add(IN_OPEN_HAT, beat, 0.5, 0, velocity);
        n.pan = -0.2f;
        n.reverb = 0.1f;
    }
    void crash(double beat, float velocity)
    {
        Note& n = add(IN_CRASH, beat, 4, 0, velocity);
        n.pan = 0.3f;
        n.reverb = 0.3f;
        n.tone = 1.0f;
    }
    void impact(double beat, float velocity)
    {
        add(IN_IMPACT, beat, 4, 0, velocity).reverb = 0.35f;
    }
    void tom(double beat, float pitch, float velocity, float pan)
    {
        Note& n = add(IN_TOM, beat, 0.5, pitch, velocity);
        n.pan = pan;
        n.reverb = 0.25f;
    }

    void pad(double beat, double length, const Chord& chord, float velocity, float tone, float reverb = 0.45f,
             int transpose = 0)
    {
        // Spreads voices evenly from pan -0.5 to 0.5: three notes get -0.5, 0 and 0.5, four get
        // -0.5, about -0.17, 0.17 and 0.5; a single note has its divisor forced to 1. transpose
        // shifts every voice, 12 lifting the chord an octave.
        float spread = -0.5f;
        for (int note : chord.notes)
        {
            Note& n = add(IN_PAD, beat, length, static_cast<float>(note + transpose), velocity);
            n.tone = tone;
            n.reverb = reverb;
            n.pan = spread;
            spread += 1.0f / static_cast<float>(chord.notes.size() - 1 > 0 ? chord.notes.size() - 1 : 1);
        }
    }

    void stab(double beat, double length, const Chord& chord, float velocity, float tone)
    {
        for (int note : chord.notes)
        {
            Note& n = add(IN_STAB, beat, length, static_cast<float>(note), velocity);
            n.tone = tone;
            n.reverb = 0.3f;
            n.delay = 0.25f;
        }
    }

    void bass(double beat, double length, int pitch, float velocity, float tone)
    {
        add(IN_BASS, beat, length, static_cast<float>(pitch), velocity).tone = tone;
    }

    // Stops at the first entry whose absolute beat reaches until, so a phrase can be cut where the
    // next begins: LEAD_A from 518 with until 524 plays offsets up to 5.5 and breaks at offset 6.
    // Notes sound for 0.92 of their written length, leaving small gaps.
    void lead(double start, const Phrase* phrase, int count, int transpose, float velocity, double until = 1e9)
    {
        for (int i = 0; i < count; ++i)
        {
            double beat = start + phrase[i].beat;
            if (beat >= until)
                break;
            Note& n = add(IN_LEAD, beat, phrase[i].length * 0.92, static_cast<float>(phrase[i].pitch + transpose),
                          velocity);
            n.tone = 0.55f;
            n.reverb = 0.3f;
            n.delay = 0.3f;
        }
    }
};

// Deterministic choices for sparks and stabs.
class Dice
{
public:
    explicit Dice(uint32_t seed) : m_noise(seed) {}
    float unit() { return m_noise.nextUnit(); }
    float signedUnit() { return m_noise.next(); }
    bool chance(float p) { return unit() < p; }
    // Maps a unit draw onto 0..count-1; the min keeps a product equal to count from becoming an
    // index past the end.
    int pick(int count) { return std::min(count - 1, static_cast<int>(unit() * count)); }

private:
    Noise m_noise;
};

// Fills beats 0 to 132 in eight-beat blocks cycling four chords, adding layers as b crosses 16, 56
// and 80; the last block starts at 128 and is cut to four beats so nothing spills into the groove.
void opening(Arranger& a)
{
    const Chord* progression[4] = {&DM, &BB, &F, &C};
    Dice dice(101);
    for (double b = 0; b < 132; b += 8)
    {
        const Chord& chord = *progression[static_cast<int>(b / 8) % 4];
        double length = std::min(8.0, 132 - b);
        // Pad velocity rises from 0.75 toward 1 over the first 24 beats, and brightness from 0.1
        // toward 0.4 between beats 56 and 132.
        float velocity = 0.75f + 0.25f * smoothstep(0, 24, static_cast<float>(b));
        float tone = 0.1f + 0.3f * smoothstep(56, 132, static_cast<float>(b));
        a.pad(b, length, chord, velocity, tone, 0.6f);
        // An extra pad voice 12 above the root thickens the chord at 0.8 of the pad velocity.
        Note& low = a.add(IN_PAD, b, length, static_cast<float>(chord.root + 12), velocity * 0.8f);
        low.tone = tone * 0.5f;
        low.reverb = 0.4f;

        // Slow arpeggio: quarters from 16, eighths from 56.
        if (b >= 16)
        {
            double step = b >= 56 ? 0.5 : 1.0;
            // The order bounces up and down through the chord; entry 3 means the lowest voice 24
            // up, the arpeggio's peak, so only notes[0..2] are read. k restarts each block, so
            // every block begins on the same voice.
            int order[6] = {0, 1, 2, 3, 2, 1};
            int k = 0;
            for (double t = b; t < b + length; t += step, ++k)
            {
                int index = order[k % 6];
                int pitch = index < 3 ? chord.notes[index] + 12 : chord.notes[0] + 24;
                // Even steps are louder (0.7 against 0.5) and pan left, odd ones pan right.
                Note& n = a.add(IN_PLUCK, t, step * 0.8, static_cast<float>(pitch), 0.5f + 0.2f * (k % 2 == 0));
                n.tone = 0.25f + 0.5f * smoothstep(16, 120, static_cast<float>(t));
                n.pan = (k % 2 == 0) ? -0.45f : 0.45f;
                n.delay = 0.4f;
                n.reverb = 0.35f;
            }
        }

        // The pulse from 56: a muted bass in eighths and a soft kick.
        if (b >= 56)
        {
            for (double t = b; t < b + length; t += 0.5)
            {
                float tone = 0.05f + 0.35f * smoothstep(56, 108, static_cast<float>(t));
                // Eighths on the beat get velocity 0.7, those between get 0.55; the exact fmod
                // test holds because t moves only in halves.
                a.bass(t, 0.35, chord.root, 0.55f + 0.15f * (std::fmod(t, 1.0) == 0.0), tone);
            }
            for (double t = b; t < b + length; t += 1.0)
            {
                // Blocks start on multiples of 8, so until beat 96 the kick falls on even beats,
                // after that on every beat.
                bool everyBeat = t >= 96;
                if (everyBeat || std::fmod(t, 2.0) == 0.0)
                    a.kick(t, 0.55f + 0.25f * smoothstep(96, 132, static_cast<float>(t)));
            }
        }

        // Hats and sparks from 80.
        if (b >= 80)
        {
            // On a sixteenth grid the off-beat hat always plays at 0.55; from beat 88 the other
            // three sixteenths fill in quieter and panned further right.
            for (double t = b; t < b + length; t += 0.25)
            {
                double inBeat = std::fmod(t, 1.0);
                if (inBeat == 0.5)
                    a.hat(t, 0.55f);
                else if (t >= 88)
                    a.hat(t, inBeat == 0.0 ? 0.3f : 0.18f, 0.35f);
            }
            // Sparks stop at 108, where the riser starts. Each eighth has a 30 percent chance, and
            // the draws run in a fixed order (chance, voice, offset, pan, tone), so changing any
            // one alters every later spark.
            for (double t = b; t < b + length && t < 108; t += 0.5)
            {
                if (!dice.chance(0.3f))
                    continue;
                int pitch = chord.notes[dice.pick(static_cast<int>(chord.notes.size()))] + 24;
                Note& n = a.add(IN_BELL, t + 0.25 * dice.pick(2), 0.25, static_cast<float>(pitch), 0.6f);
                n.pan = dice.signedUnit() * 0.8f;
                n.tone = dice.unit();
                n.delay = 0.5f;
                n.reverb = 0.5f;
            }
        }
    }

    // Riser into the groove, with a snare build over the last eight beats.
    Note& rise = a.add(IN_RISER, 108, 24, 48, 0.9f);
    rise.reverb = 0.3f;
    // Thirty-two sixteenth snares from 124 swell from 0.15 toward 0.75, ending where the groove's
    // crash lands at 132.
    for (double t = 124; t < 132; t += 0.25)
        a.snare(t, 0.15f + 0.6f * smoothstep(124, 132, static_cast<float>(t)), 0.2f);
}

// Covers beats 132 to 244 in 28 four-beat bars, one chord per bar from a cycle of four; the
// touch-down accents and the closing tom and snare fill are laid over after the bar loop.
void groove(Arranger& a)
{
    const Chord* progression[4] = {&DM, &BB, &GM, &A};
    a.crash(132, 1.0f);
    a.impact(132, 0.9f);
    Dice dice(202);
    for (double bar = 132; bar < 244; bar += 4)
    {
        const Chord& chord = *progression[static_cast<int>((bar - 132) / 4) % 4];
        bool fill = bar >= 228;
        a.pad(bar, 4, chord, 0.5f, 0.25f);

        for (int beat = 0; beat < 4; ++beat)
        {
            double t = bar + beat;
            // No kicks in the last bar, 240 to 243, so the fill stands alone.
            if (t < 240)
                a.kick(t, 1.0f);
            if (beat == 1 || beat == 3)
            {
                a.snare(t, 0.85f);
                a.clap(t, 0.55f);
            }
            a.openHat(t + 0.5, 0.6f);
            // The third sixteenth has zero velocity and is skipped, since the open hat already
            // plays on the off-beat.
            static const float HAT_VELOCITY[4] = {0.55f, 0.3f, 0.0f, 0.3f};
            for (int s = 0; s < 4; ++s)
                if (HAT_VELOCITY[s] > 0.0f)
                    a.hat(t + 0.25 * s, HAT_VELOCITY[s]);
        }

        // Syncopated bass line.
        struct Step
        {
            double at;
            double length;
            int interval;
        };
        // at is the offset in the bar and interval the semitones above the chord root; 12 is the
        // octave above and 10 two below that.
        static const Step LINE[] = {{0, 0.5, 0},    {0.75, 0.25, 0}, {1.5, 0.25, 12}, {2, 0.5, 0},
                                    {2.75, 0.25, 0}, {3.25, 0.25, 12}, {3.5, 0.4, 10}};
        for (const Step& step : LINE)
            a.bass(bar + step.at, step.length, chord.root + step.interval, 0.9f, 0.4f);

        // Off-beat stabs every other bar, arpeggio in the second half.
        if (static_cast<int>((bar - 132) / 4) % 2 == 1)
        {
            // Reached only on odd-numbered bars counting from 132, so the stabs answer every
            // second bar.
            a.stab(bar + 1.5, 0.3, chord, 0.5f, 0.5f);
            a.stab(bar + 3.5, 0.3, chord, 0.4f, 0.5f);
        }
        if (bar >= 188)
        {
            for (int s = 0; s < 16; ++s)
            {
                // Sixteenths walk through the chord 12 above its voicing, and every fourth step
                // jumps another 12: with a three-note chord, step 3 is notes[0] plus 24.
                int pitch = chord.notes[s % chord.notes.size()] + 12 + (s % 4 == 3 ? 12 : 0);
                Note& n = a.add(IN_PLUCK, bar + 0.25 * s, 0.2, static_cast<float>(pitch), s % 4 == 0 ? 0.45f : 0.3f);
                n.tone = 0.6f;
                n.pan = std::sin(static_cast<float>(s) * 0.8f) * 0.6f;
                n.delay = 0.3f;
                n.reverb = 0.2f;
            }
        }

        // Blasters: zaps over the fill.
        if (fill)
        {
            for (double t = bar; t < bar + 4; t += 0.5)
            {
                if (!dice.chance(0.45f))
                    continue;
                // Each eighth of a fill bar has a 45 percent chance of a zap, shifted by zero or
                // one sixteenth, with pitch 96 plus up to 12.
                Note& n = a.add(IN_ZAP, t + 0.25 * dice.pick(2), 0.25, 96.0f + 12.0f * dice.unit(), 0.7f);
                n.pan = dice.signedUnit() * 0.9f;
                n.delay = 0.35f;
                n.reverb = 0.2f;
            }
        }
    }

    // Accents on the fighters' touch-downs.
    for (double t : TOUCH_DOWNS)
    {
        // Each touch-down gets a tom at 43 and a quiet impact; some fall on beats the groove
        // already uses.
        a.tom(t, 43, 0.8f, 0.0f);
        a.impact(t, 0.35f);
    }

    // Tom and snare fill into the breakdown.
    for (double t = 236; t < 244; t += 0.25)
    {
        // From 236 to 244 in sixteenths, the last sixteenth of each beat and everything from 242
        // is snare; the rest are toms falling from pitch 50 toward 38 and sweeping in pan, all
        // growing louder.
        float x = smoothstep(236, 244, static_cast<float>(t));
        if (std::fmod(t, 1.0) == 0.75 || t >= 242)
            a.snare(t, 0.4f + 0.5f * x);
        else
            a.tom(t, 50.0f - 12.0f * x, 0.5f + 0.4f * x, std::sin(static_cast<float>(t) * 3.0f) * 0.6f);
    }
}

// Six eight-beat blocks from 244 to 292 over the four-note chords, each with a long bass note,
// swung shakers, stepping bells and sparse toms and kicks.
void breakdown(Arranger& a)
{
    const Chord* progression[4] = {&FMAJ7, &CADD9, &BBMAJ7, &GM9};
    a.crash(244, 0.9f);
    a.impact(244, 0.7f);
    Dice dice(303);
    for (double b = 244; b < 292; b += 8)
    {
        const Chord& chord = *progression[static_cast<int>((b - 244) / 8) % 4];
        a.pad(b, 8, chord, 0.75f, 0.45f, 0.75f);
        // The second pad repeats the chord 12 higher, quieter and brighter.
        a.pad(b, 8, chord, 0.35f, 0.6f, 0.8f, 12);
        a.bass(b, 7.5, chord.root, 0.6f, 0.02f);

        for (double t = b; t < b + 8; t += 0.5)
        {
            // Off-beat shakers land 0.04 beat late and louder, giving the swing.
            double swing = std::fmod(t, 1.0) == 0.5 ? 0.04 : 0.0;
            Note& s = a.add(IN_SHAKER, t + swing, 0.25, 0, std::fmod(t, 1.0) == 0.5 ? 0.7f : 0.4f);
            s.pan = 0.4f;
            s.reverb = 0.2f;

            // (t - b) * 2 counts eighths from the block start, so the bell walks through the
            // voices and wraps; a four-note chord repeats every two beats.
            int index = static_cast<int>((t - b) * 2) % static_cast<int>(chord.notes.size());
            Note& n = a.add(IN_BELL, t, 0.5, static_cast<float>(chord.notes[index] + 12), 0.5f);
            n.pan = std::sin(static_cast<float>(t) * 0.7f) * 0.7f;
            n.tone = 0.3f;
            n.delay = 0.55f;
            n.reverb = 0.6f;
        }
        for (double bar = b; bar < b + 8; bar += 4)
        {
            a.tom(bar + 2, 64, 0.25f, -0.3f);
            // The kick sounds only on the first bar of each eight-beat block.
            if (static_cast<int>(bar - 244) % 8 == 0)
                a.kick(bar, 0.5f);
        }
        // Dice 303 decides per block whether a soft crash marks its midpoint.
        if (dice.chance(0.5f))
            a.crash(b + 4, 0.25f);
    }
    // Ends at 292, where the next section's crash and impact land.
    Note& swell = a.add(IN_RISER, 288, 4, 60, 0.5f);
    swell.reverb = 0.5f;
}

// Beats 292 to 360: two drones held across the whole section, chords dropped by 12 in eight-beat
// blocks, a half-time heavy beat per bar and randomly placed stab bursts.
void sentinel(Arranger& a)
{
    const Chord* progression[4] = {&DM, &EB, &BB, &A};
    a.crash(292, 0.8f);
    a.impact(292, 1.0f);
    for (int pitch : {26, 33})
    {
        Note& n = a.add(IN_DRONE, 292, 68, static_cast<float>(pitch), 0.9f);
        n.reverb = 0.3f;
        n.pan = pitch == 26 ? -0.2f : 0.2f;
    }
    Dice dice(404);
    for (double b = 292; b < 360; b += 8)
    {
        const Chord& chord = *progression[static_cast<int>((b - 292) / 8) % 4];
        // The block at 356 is cut to four beats, so its length > 4 test fails and it gets only one
        // bass note.
        double length = std::min(8.0, 360 - b);
        a.pad(b, length, chord, 0.45f, 0.05f, 0.5f, -12);
        a.bass(b, std::min(3.0, length), chord.root - 12, 0.7f, 0.08f);
        if (length > 4)
            a.bass(b + 4, 3.0, chord.root - 12, 0.6f, 0.08f);
    }
    for (double bar = 292; bar < 360; bar += 4)
    {
        // Slow, heavy half-time beat.
        a.heavyKick(bar, 1.0f);
        if (bar + 2.75 < 360)
            a.heavyKick(bar + 2.75, 0.7f);
        if (bar + 2 < 360)
            a.snare(bar + 2, 0.9f, 0.55f);
        for (double t = bar; t < bar + 4 && t < 360; t += 0.5)
            a.hat(t, std::fmod(t, 1.0) == 0.5 ? 0.35f : 0.2f, -0.3f);

        // Stabs that flicker.
        const Chord& chord = *progression[static_cast<int>((bar - 292) / 8) % 4];
        // One to three bursts per bar, each at a random sixteenth; with a 40 percent chance a
        // burst repeats three times a sixteenth apart at 0.55, 0.43 and 0.31, stopping before 360.
        // The chord is picked per eight-beat block, matching the pads.
        int bursts = 1 + dice.pick(3);
        for (int i = 0; i < bursts; ++i)
        {
            double t = bar + 0.25 * dice.pick(16);
            int repeats = dice.chance(0.4f) ? 3 : 1;
            for (int r = 0; r < repeats && t + 0.25 * r < 360; ++r)
                a.stab(t + 0.25 * r, 0.15, chord, 0.55f - 0.12f * r, 0.35f);
        }
    }
}

// Beats 360 to 438 in four-beat bars, the last cut to two beats. Drums thicken at 376, 392 and
// 408, and tom fills close the bars at 372, 388, 404 and 420.
void tension(Arranger& a)
{
    const Chord* progression[4] = {&DM, &BB, &C, &A};
    a.crash(360, 0.8f);
    a.impact(360, 0.8f);
    for (double bar = 360; bar < 438; bar += 4)
    {
        const Chord& chord = *progression[static_cast<int>((bar - 360) / 4) % 4];
        double length = std::min(4.0, 438 - bar);
        // x rises across the section, lifting pad velocity and brightness; the bass uses its own
        // ramp ending at 436, two beats earlier.
        float x = smoothstep(360, 438, static_cast<float>(bar));
        a.pad(bar, length, chord, 0.45f + 0.2f * x, 0.08f + 0.6f * x);

        for (double t = bar; t < bar + length; t += 0.25)
        {
            float rise = smoothstep(360, 436, static_cast<float>(t));
            bool accent = std::fmod(t, 1.0) == 0.0;
            a.bass(t, 0.2, chord.root, accent ? 0.85f : 0.6f, 0.03f + 0.85f * rise);
        }
        for (double t = bar; t < bar + length; t += 1.0)
        {
            // Kicks drop out for the last two beats, leaving the roll alone.
            if (t < 436)
                a.kick(t, 0.85f + 0.15f * x);
            double inBar = t - bar;
            if (t >= 376 && t < 424 && (inBar == 1 || inBar == 3))
            {
                a.snare(t, 0.8f);
                if (t >= 408)
                    a.clap(t, 0.5f);
            }
            a.hat(t + 0.5, 0.5f);
            if (t >= 392)
            {
                a.hat(t + 0.25, 0.25f, 0.35f);
                a.hat(t + 0.75, 0.25f, 0.35f);
            }
        }
        // A tom fill closing every sixteen beats.
        if (static_cast<int>(bar - 360) % 16 == 12 && bar + 4 <= 424)
            for (int s = 0; s < 4; ++s)
                a.tom(bar + 3 + 0.25 * s, 55.0f - 4.0f * s, 0.6f, -0.5f + 0.33f * s);
    }

    // The roll: eighths, sixteenths, then thirty-seconds into the climax.
    for (double t = 424; t < 438; )
    {
        // Spacing halves at 430 and again at 434: twelve eighths, sixteen sixteenths and
        // thirty-two thirty-seconds, sixty hits growing from 0.3 toward 0.95.
        float x = smoothstep(424, 438, static_cast<float>(t));
        a.snare(t, 0.3f + 0.65f * x, 0.3f);
        t += t < 430 ? 0.5 : (t < 434 ? 0.25 : 0.125);
    }
    // Lasts 14 beats, ending exactly at 438 where the climax crashes.
    Note& rise = a.add(IN_RISER, 424, 14, 43, 1.0f);
    rise.reverb = 0.3f;
}

// Beats 438 to 591: the main progression until 524, the variation progression from 524 to 566,
// then an outro held on one chord; bars are laid down first and the lead phrases after.
void climax(Arranger& a)
{
    const Chord* mainProgression[4] = {&DM, &BB, &F, &C};
    const Chord* variation[4] = {&GM, &EB, &BB, &A};
    a.crash(438, 1.0f);
    a.impact(438, 1.0f);
    a.crash(524, 1.0f);
    a.impact(524, 0.8f);
    a.crash(566, 0.8f);

    for (double bar = 438; bar < 591; bar += 4)
    {
        bool varied = bar >= 524 && bar < 566;
        bool outro = bar >= 566;
        // The index counts bars from the start of the current part, so the variation begins on its
        // first chord at 524.
        int index = static_cast<int>((bar - (varied ? 524 : 438)) / 4) % 4;
        const Chord& chord = outro ? DM : *(varied ? variation : mainProgression)[index];
        // The last bar starts at 590 and is one beat long; the beat and arpeggio loops also stop
        // at 591.
        double length = std::min(4.0, 591 - bar);

        // Outro bars skip the per-bar pads because the held outro pads cover them.
        if (!outro)
        {
            a.pad(bar, length, chord, 0.55f, 0.5f);
            a.pad(bar, length, chord, 0.25f, 0.7f, 0.5f, 12);
        }
        for (int beat = 0; beat < 4 && bar + beat < 591; ++beat)
        {
            double t = bar + beat;
            // In the outro, kick and bass stop at 582, leaving hats alone under the last nine
            // beats.
            if (!outro || t < 582)
                a.kick(t, 1.0f);
            if (!outro && (beat == 1 || beat == 3))
            {
                a.snare(t, 0.9f);
                a.clap(t, 0.6f);
            }
            a.hat(t, 0.45f);
            a.hat(t + 0.25, 0.25f, 0.35f);
            a.openHat(t + 0.5, outro ? 0.4f : 0.65f);
            a.hat(t + 0.75, 0.3f, 0.35f);

            // Rolling octave bass.
            if (!outro || t < 582)
            {
                int root = chord.root;
                a.bass(t, 0.22, root, 0.95f, 0.55f);
                a.bass(t + 0.25, 0.22, root + 12, 0.6f, 0.5f);
                a.bass(t + 0.5, 0.22, root, 0.8f, 0.55f);
                a.bass(t + 0.75, 0.22, root + 12, 0.6f, 0.5f);
            }
            if (!outro && (beat == 0 || beat == 2))
                a.stab(t + 0.5, 0.25, chord, 0.4f, 0.65f);
        }
        // Bouncing toms in the variation (the floor balls).
        if (varied)
        {
            a.tom(bar + 3.5, 52, 0.55f, 0.4f);
            a.tom(bar + 3.75, 47, 0.6f, -0.4f);
        }
        // Background arpeggio.
        for (int s = 0; s < 16 && bar + 0.25 * s < 591; ++s)
        {
            // (s * 2) % size steps every other voice; with the three-note chords used here the
            // order is 0, 2, 1 repeating.
            int pitch = chord.notes[(s * 2) % chord.notes.size()] + 12;
            Note& n = a.add(IN_PLUCK, bar + 0.25 * s, 0.15, static_cast<float>(pitch), 0.28f);
            n.tone = 0.5f;
            n.pan = (s % 2 == 0) ? 0.5f : -0.5f;
            n.delay = 0.25f;
        }
    }

    // Lead: answering phrases from 454, a new phrase over the variation.
    const int A_COUNT = sizeof(LEAD_A) / sizeof(LEAD_A[0]);
    const int B_COUNT = sizeof(LEAD_B) / sizeof(LEAD_B[0]);
    const int C_COUNT = sizeof(LEAD_C) / sizeof(LEAD_C[0]);
    // Sixteen-beat phrases back to back from 454; the LEAD_A at 518 is cut at 524 where LEAD_C
    // starts, the one at 540 plays 12 higher, and the last is cut at 566 for the outro.
    a.lead(454, LEAD_A, A_COUNT, 0, 0.85f);
    a.lead(470, LEAD_B, B_COUNT, 0, 0.9f);
    a.lead(486, LEAD_A, A_COUNT, 0, 0.9f);
    a.lead(502, LEAD_B, B_COUNT, 0, 0.95f);
    a.lead(518, LEAD_A, A_COUNT, 0, 0.9f, 524);
    a.lead(524, LEAD_C, C_COUNT, 0, 0.95f);
    a.lead(540, LEAD_C, C_COUNT, 12, 0.8f);
    a.lead(556, LEAD_C, C_COUNT, 0, 0.9f, 566);

    // Outro under the title: a held chord and a falling line.
    a.pad(566, 25, DM, 0.7f, 0.35f, 0.7f);
    a.pad(566, 25, DM, 0.3f, 0.5f, 0.8f, 12);
    // Three notes of 3.8 beats, one per bar, then a 12-beat hold that the 0.92 shortening ends at
    // about 589.
    static const Phrase OUTRO[] = {{0, 3.8, 74}, {4, 3.8, 69}, {8, 3.8, 65}, {12, 12, 62}};
    a.lead(566, OUTRO, 4, 0, 0.7f);
    // A sub drone under the whole outro, 25 beats to 591.
    Note& sub = a.add(IN_DRONE, 566, 25, 26, 0.6f);
    sub.reverb = 0.2f;
}
}

std::vector<Note> arrangeSong()
{
    Arranger a;
    opening(a);
    groove(a);
    breakdown(a);
    sentinel(a);
    tension(a);
    climax(a);
    // Notes are not added in beat order, so they are sorted here; stable_sort keeps same-beat
    // notes in insertion order, and the seeds fixed at insertion stay with their notes.
    std::stable_sort(a.notes.begin(), a.notes.end(), [](const Note& x, const Note& y) { return x.beat < y.beat; });
    return a.notes;
}
}
