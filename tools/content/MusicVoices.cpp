/*
 * Turns one note or one drum hit at a time into interleaved stereo samples, left in the caller's
 * buffer together with reverb and echo send levels. A note's instrument selects a parameter set,
 * which leads either to a two-sine FM loop or to oscillators reading wave tables that are built on
 * first use and then cached. Drum hits and textures are each computed by a loop of their own from
 * sines, square waves and filtered noise. Randomness starts afresh for each sound from the seed
 * and the sound's index, so playing order does not change the result. The table cache and the
 * half-rate scratch buffer are shared between calls, so one object must not play two sounds at the
 * same time.
 */
#include "content/MusicVoices.h"

#include <algorithm>
#include <cmath>

namespace content::music {

namespace {

constexpr double kTwoPi = 6.283185307179586;
// Phases are 32-bit unsigned counters whose full range is one period, so overflow is the wrap to
// the next period and needs no test. A 440 Hz tone at 44100 Hz advances by about 42.85 million per
// frame.
constexpr double kPhaseUnit = 4294967296.0;  // one period in phase steps
constexpr int kWaveBits = 11;                // 2048-sample wave tables
constexpr int kWaveSize = 1 << kWaveBits;
// Must stay one bit more than the wave tables: Table steps through this sine by 2 * n * i and
// relies on landing exactly on its entries.
constexpr int kSineBits = 12;                // 4096-sample sine

// Small, fast and the same everywhere.
class Noise {
public:
    // A zero state would stay zero through each shift and xor and give constant output, so seed 0
    // is swapped for a fixed non-zero value.
    explicit Noise(uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
    uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // Keeps the top 24 bits, which a float holds exactly. The largest result is 16777215 /
    // 16777216, so 1 itself is not reached.
    float Uniform() { return static_cast<float>(Next() >> 8) * (1.0f / 16777216.0f); }
    float Signed() { return Uniform() * 2.0f - 1.0f; }

private:
    uint32_t state_;
};

// Scrambles two numbers into one seed, so that neighbouring indices start unrelated noise
// sequences. The arithmetic wraps on purpose, and a result of 0 is fine because Noise replaces it.
uint32_t Mix(uint32_t a, uint32_t b) {
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u + (a << 6) + (a >> 2));
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    return h;
}

// exp(-1 / (tau * rate)): multiply by it every sample to fall by e over tau.
float DecayStep(double tau) { return tau <= 0 ? 0.0f : static_cast<float>(std::exp(-1.0 / (tau * kSampleRate))); }
// Multiplier per sample that falls 60 dB over `seconds`.
float FadeStep(double seconds) {
    // 60 dB is a factor of 1000, hence log(0.001). A time of zero gives 0, which silences the
    // sound after one step.
    return seconds <= 0 ? 0.0f : static_cast<float>(std::exp(std::log(0.001) / (seconds * kSampleRate)));
}
// Coefficient of a one-pole low-pass at `hz`.
float OnePole(double hz) { return static_cast<float>(1.0 - std::exp(-kTwoPi * hz / kSampleRate)); }

// Equal-power panning: the angle runs from 0 to a quarter turn, so the squares of both gains add
// up to 1. Centre gives about 0.707 on each side. The clamp matters to PlayNote, which adds a
// stereo spread to the pan and can go past the ends.
void PanGains(float pan, float& left, float& right) {
    const double a = (std::clamp(pan, -1.0f, 1.0f) + 1.0) * kTwoPi / 8.0;
    left = static_cast<float>(std::cos(a));
    right = static_cast<float>(std::sin(a));
}

// Reads a table with linear interpolation. The top `bits` of the phase choose the entry and the
// rest give the fraction, so the table needs 2^bits + 1 entries, the last repeating the first, for
// index + 1 to be valid at the end.
inline float Lookup(const float* table, uint32_t phase, int bits) {
    const uint32_t index = phase >> (32 - bits);
    const float frac = static_cast<float>(phase & ((1u << (32 - bits)) - 1)) * (1.0f / static_cast<float>(1u << (32 - bits)));
    const float a = table[index];
    return a + frac * (table[index + 1] - a);
}

// Band-pass (constant peak gain) whose centre may move.
class BandPass {
public:
    // Changes the coefficients but leaves the filter's history alone, so the centre can move in
    // mid-sound without a restart. The clamp keeps the centre between 20 Hz and 19845 Hz, where
    // alpha stays positive and the filter stable.
    void Tune(double hz, double q) {
        const double w = kTwoPi * std::clamp(hz, 20.0, 0.45 * kSampleRate) / kSampleRate;
        const double alpha = std::sin(w) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        b0_ = static_cast<float>(alpha / a0);
        a1_ = static_cast<float>(-2.0 * std::cos(w) / a0);
        a2_ = static_cast<float>((1.0 - alpha) / a0);
    }
    float Run(float x) {
        // The coefficient for x1_ is zero in this filter form and the one for x2_ is -b0_, so a
        // single multiplication covers the input side.
        const float y = b0_ * (x - x2_) - a1_ * y1_ - a2_ * y2_;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

private:
    // With all coefficients zero the filter gives silence, so Tune has to come before the first
    // Run; the sounds below do this at frame 0.
    float b0_ = 0, a1_ = 0, a2_ = 0;
    float x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// ---------------------------------------------------------------------------
// Timbres of the wave-table instruments: the amplitude of harmonic n of a
// note at f0 is n^-slope (times `even` for even n), under a low-pass at
// `cutoff` of the given order, optionally shaped by three vowel formants.

enum TimbreId { kWarmSaw, kDarkSaw, kBrightSaw, kVoiceAh, kHollow, kSoft, kRound, kBassSaw, kBrightHollow };

// `width` is the distance in Hz from the centre at which the bump has fallen to 1/e, about 37%, of
// its gain.
struct Formant {
    float hz, gain, width;
};

struct Timbre {
    float slope;
    float even;
    float cutoff;
    // Steepness of the low-pass: well above the cutoff the amplitude falls by about 6 dB per
    // octave for each unit of order, so 2 means 12 dB.
    float order;
    bool vowel;
    Formant formants[3];
};

// Indexed directly by TimbreId, so the rows must keep the order of the enum.
const Timbre kTimbres[] = {
    /* kWarmSaw      */ {1.0f, 1.0f, 1700.0f, 1.5f, false, {}},
    /* kDarkSaw      */ {1.0f, 1.0f, 650.0f, 2.0f, false, {}},
    /* kBrightSaw    */ {1.0f, 1.0f, 3200.0f, 1.5f, false, {}},
    /* kVoiceAh      */ {0.8f, 1.0f, 3800.0f, 2.0f, true, {{760, 1.0f, 130}, {1150, 0.55f, 150}, {2500, 0.22f, 220}}},
    /* kHollow       */ {1.0f, 0.18f, 2400.0f, 2.0f, false, {}},
    /* kSoft         */ {2.6f, 0.6f, 2200.0f, 2.0f, false, {}},
    /* kRound        */ {3.0f, 1.0f, 320.0f, 2.0f, false, {}},
    /* kBassSaw      */ {1.0f, 1.0f, 520.0f, 2.0f, false, {}},
    /* kBrightHollow */ {1.0f, 0.3f, 5200.0f, 1.0f, false, {}},
};

// Example: harmonic 2 of a 100 Hz kHollow note starts at 1/2, is scaled by 0.18 to 0.09, and the
// 2400 Hz low-pass leaves it nearly unchanged at 200 Hz.
double HarmonicAmplitude(const Timbre& t, int n, double f0) {
    const double f = n * f0;
    double a = std::pow(static_cast<double>(n), -t.slope);
    if (n % 2 == 0) a *= t.even;
    // At the cutoff itself this divides by the square root of 2 whatever the order, a loss of 3
    // dB.
    a /= std::sqrt(1.0 + std::pow(f / t.cutoff, 2.0 * t.order));
    if (t.vowel) {
        // The floor keeps harmonics that fall between formants faintly present. Formants sit at
        // fixed frequencies, not at fixed harmonics, so the vowel holds its character as the pitch
        // changes.
        double shape = 0.06;
        for (const Formant& fm : t.formants) {
            const double d = (f - fm.hz) / fm.width;
            shape += fm.gain * std::exp(-d * d);
        }
        a *= shape;
    }
    return a;
}

// ---------------------------------------------------------------------------
// Instruments.

enum class Kind { Table, Fm };

// Spec fills this with designated initializers, which must follow the order of declaration here;
// moving a member means reordering the entries there. Members an entry leaves out keep these
// defaults, such as no echo or a single oscillator.
struct InstrumentSpec {
    Kind kind = Kind::Table;
    // Wave-table voices.
    int timbre = kWarmSaw;
    int timbre2 = -1;          // blended in by the note's tone; -1 for none
    // At most 4, the size of the oscillator arrays; PlayNote clamps to that.
    int unison = 1;            // oscillators, spread in pitch and across the stereo field
    float detuneCents = 0;     // outermost oscillators' offset
    float width = 0;
    float attack = 0.002f, decay = 0, sustain = 1, release = 0.1f;  // seconds; sustain level 0..1
    // Depth is the largest swing to either side of the note. The delay counts in seconds from the
    // start of the note.
    float vibratoCents = 0, vibratoHz = 0, vibratoDelay = 0;
    // FM voices: a sine carrier phase-modulated by a sine at `ratio` x f0,
    // the index falling from `index` toward `indexFloor`.
    float ratio = 1;
    float index = 0, indexTau = 0, indexFloor = 0;
    // Seconds for the loudness to fall by a factor e while the key is held; it also limits how
    // long a held FM note lasts.
    float ampTau = 1;
    // Mix.
    float level = 0.1f, reverb = 0, echo = 0;
    // Played at half the sample rate (soft voices with little treble).
    bool halfRate = false;
};

InstrumentSpec Spec(Instrument instrument) {
    switch (instrument) {
        case Instrument::Pad:
            return {.timbre = kWarmSaw, .unison = 3, .detuneCents = 8, .width = 0.8f, .attack = 1.2f,
                    .decay = 1.5f, .sustain = 0.8f, .release = 1.8f, .level = 0.14f, .reverb = 0.45f, .halfRate = true};
        case Instrument::DarkPad:
            return {.timbre = kDarkSaw, .unison = 3, .detuneCents = 5, .width = 0.6f, .attack = 2.5f,
                    .decay = 2.0f, .sustain = 0.85f, .release = 3.0f, .level = 0.22f, .reverb = 0.35f, .halfRate = true};
        case Instrument::Choir:
            return {.timbre = kVoiceAh, .unison = 3, .detuneCents = 11, .width = 0.9f, .attack = 1.0f,
                    .decay = 1.0f, .sustain = 0.9f, .release = 2.2f, .vibratoCents = 10, .vibratoHz = 4.8f,
                    .vibratoDelay = 0.4f, .level = 0.2f, .reverb = 0.55f, .halfRate = true};
        case Instrument::Strings:
            return {.timbre = kBrightSaw, .unison = 3, .detuneCents = 9, .width = 0.9f, .attack = 0.5f,
                    .decay = 1.0f, .sustain = 0.9f, .release = 1.2f, .vibratoCents = 12, .vibratoHz = 5.3f,
                    .vibratoDelay = 0.3f, .level = 0.12f, .reverb = 0.5f, .halfRate = true};
        case Instrument::Bass:
            return {.timbre = kBassSaw, .attack = 0.005f, .decay = 0.35f, .sustain = 0.55f, .release = 0.12f,
                    .level = 0.3f, .reverb = 0.04f};
        case Instrument::SubBass:
            return {.timbre = kRound, .attack = 0.08f, .decay = 0.5f, .sustain = 0.9f, .release = 0.6f,
                    .level = 0.4f, .reverb = 0.05f};
        case Instrument::Lead:
            return {.timbre = kHollow, .unison = 2, .detuneCents = 6, .width = 0.3f, .attack = 0.02f,
                    .decay = 0.4f, .sustain = 0.7f, .release = 0.35f, .vibratoCents = 14, .vibratoHz = 5.6f,
                    .vibratoDelay = 0.3f, .level = 0.17f, .reverb = 0.35f, .echo = 0.35f};
        case Instrument::Flute:
            return {.timbre = kSoft, .attack = 0.07f, .decay = 0.3f, .sustain = 0.85f, .release = 0.35f,
                    .vibratoCents = 16, .vibratoHz = 5.0f, .vibratoDelay = 0.25f, .level = 0.23f,
                    .reverb = 0.45f, .echo = 0.25f};
        case Instrument::Arp:
            // With sustain 0 the blip dies even while the key is held: 0.16 s after the attack it
            // is down to about 5%. This is the entry that has a second timbre, so here the note's
            // tone matters.
            return {.timbre = kDarkSaw, .timbre2 = kBrightHollow, .unison = 2, .detuneCents = 5, .width = 0.5f,
                    .attack = 0.002f, .decay = 0.16f, .sustain = 0.0f, .release = 0.08f, .level = 0.12f,
                    .reverb = 0.25f, .echo = 0.45f};
        case Instrument::Bell:
            // The ratio 3.5 is not a whole number, so the sidebands miss the harmonics of the note
            // and sound like metal. The index floor keeps some of them to the end.
            return {.kind = Kind::Fm, .attack = 0.002f, .release = 0.8f, .ratio = 3.5f, .index = 2.2f,
                    .indexTau = 0.7f, .indexFloor = 0.2f, .ampTau = 1.8f, .level = 0.12f, .reverb = 0.55f,
                    .echo = 0.35f};
        case Instrument::MusicBox:
            // indexFloor stays at its default 0, so the modulation dies out and a plain sine is
            // left ringing.
            return {.kind = Kind::Fm, .attack = 0.001f, .release = 0.3f, .ratio = 5.0f, .index = 1.0f,
                    .indexTau = 0.12f, .ampTau = 1.0f, .level = 0.16f, .reverb = 0.5f, .echo = 0.2f};
        case Instrument::EPiano:
            return {.kind = Kind::Fm, .attack = 0.003f, .release = 0.25f, .ratio = 1.0f, .index = 1.6f,
                    .indexTau = 0.35f, .indexFloor = 0.25f, .ampTau = 2.2f, .level = 0.15f, .reverb = 0.3f,
                    .echo = 0.1f};
        case Instrument::Pluck:
            return {.kind = Kind::Fm, .attack = 0.001f, .release = 0.2f, .ratio = 1.0f, .index = 2.5f,
                    .indexTau = 0.06f, .ampTau = 0.5f, .level = 0.16f, .reverb = 0.5f, .echo = 0.35f};
    }
    return {};
}

// Makes room for `frames` frames. Every voice writes each of its frames,
// so what an earlier sound left in the buffer is never heard.
void Prepare(VoiceOutput& out, int64_t frames, float reverb, float echo) {
    // A negative count becomes 0, which also protects the size calculation on the next line from
    // wrapping.
    out.frames = std::max<int64_t>(frames, 0);
    // The buffer grows but does not shrink, so after a long sound it can hold more than this one
    // needs. The valid part is given by `frames`, not by the size of `samples`.
    if (out.samples.size() < 2 * static_cast<size_t>(out.frames)) out.samples.resize(2 * static_cast<size_t>(out.frames));
    out.reverbSend = reverb;
    out.echoSend = echo;
}

// Decays toward zero stop at zero instead of creeping through the slow
// subnormal numbers.
inline float Settle(float x) { return std::fabs(x) < 1e-20f ? 0.0f : x; }

// Steps between envelope and vibrato updates: about 0.7 ms at the full rate and 1.5 ms at half
// rate.
constexpr int kEnvelopeBlock = 32;

// Attack in a straight line, then a fall toward the sustain level (by a
// factor e every third of `decay`); after the key is let go the level falls
// 60 dB over `release`.
struct Envelope {
    double attack, decay, sustain, release;
    // Counted in frames at the full sample rate, unlike the times above, which are seconds.
    int64_t held;

    // Depends on nothing but the frame asked for, so it can be sampled at any spacing. The release
    // starts from the level reached when the key is let go: with a 1.2 s attack and a key held for
    // 0.6 s, it falls from 0.5 and the peak is not reached.
    float At(int64_t frame) const {
        const double t = static_cast<double>(frame) / kSampleRate;
        const double heldSeconds = static_cast<double>(held) / kSampleRate;
        auto before = [&](double s) {
            if (s < attack) return attack > 0 ? s / attack : 1.0;
            // After a full `decay` the remaining distance to sustain is e^-3, about 5%. With
            // sustain 0.8 the level is then 0.81.
            const double d = decay > 0 ? std::exp(-(s - attack) * 3.0 / decay) : 0.0;
            return sustain + (1.0 - sustain) * d;
        };
        if (t <= heldSeconds) return static_cast<float>(before(t));
        const double fall = release > 0 ? std::pow(0.001, (t - heldSeconds) / release) : 0.0;
        return static_cast<float>(before(heldSeconds) * fall);
    }
};

// The oscillators of one wave-table note, played into interleaved stereo.
struct TableOscillators {
    int count = 1;
    // Points into a table owned by the Voices cache; the oscillators do not own or free it.
    const float* a = nullptr;
    const float* b = nullptr;  // second timbre, or none
    float blend = 0;
    uint32_t phase[4] = {}, step[4] = {};
    float left[4] = {}, right[4] = {};

    // Plays one block whose gain starts at `level` and changes by `slope` per frame. The switch
    // picks a loop compiled for the exact oscillator count and for one or two timbres; three
    // oscillators with a second timbre give 3 * 2 + 1 = 7.
    void Run(float* out, int frames, float level, float slope) {
        switch (count * 2 + (b ? 1 : 0)) {
            case 2: Loop<1, false>(out, frames, level, slope); break;
            case 3: Loop<1, true>(out, frames, level, slope); break;
            case 4: Loop<2, false>(out, frames, level, slope); break;
            case 5: Loop<2, true>(out, frames, level, slope); break;
            case 6: Loop<3, false>(out, frames, level, slope); break;
            case 7: Loop<3, true>(out, frames, level, slope); break;
            case 8: Loop<4, false>(out, frames, level, slope); break;
            default: Loop<4, true>(out, frames, level, slope); break;
        }
    }

    template <int N, bool Blend>
    void Loop(float* __restrict out, int frames, float level, float slope) {
        // Local copies: stores to `out` cannot then force these to be read
        // again every frame.
        uint32_t p[N], dp[N];
        float gl[N], gr[N];
        for (int k = 0; k < N; ++k) {
            p[k] = phase[k];
            dp[k] = step[k];
            gl[k] = left[k];
            gr[k] = right[k];
        }
        // __restrict promises that the output does not overlap the tables; a caller that broke
        // this would get undefined results.
        const float* __restrict ta = a;
        const float* __restrict tb = b;
        const float mix = blend;
        for (int i = 0; i < frames; ++i) {
            float sl = 0, sr = 0;
#pragma GCC unroll 4
            for (int k = 0; k < N; ++k) {
                float v = Lookup(ta, p[k], kWaveBits);
                // A straight crossfade: blend 0 leaves the first timbre alone, 1 leaves the second
                // alone. Both tables are read at the same phase, so their harmonics stay aligned.
                if constexpr (Blend) v += mix * (Lookup(tb, p[k], kWaveBits) - v);
                sl += v * gl[k];
                sr += v * gr[k];
                p[k] += dp[k];
            }
            // Worked out from i instead of summed up, so rounding errors do not pile up over the
            // block.
            const float e = level + slope * static_cast<float>(i);
            out[2 * i] = sl * e;
            out[2 * i + 1] = sr * e;
        }
        // Hands the phases to the next block, so the waveform continues without a jump.
        for (int k = 0; k < N; ++k) phase[k] = p[k];
    }
};

}  // namespace

// The extra entry repeats the start of the period for Lookup, which reads one past the index.
Voices::Voices(uint32_t seed) : sine_((1 << kSineBits) + 1), seed_(seed) {
    for (int i = 0; i <= (1 << kSineBits); ++i)
        sine_[i] = static_cast<float>(std::sin(kTwoPi * i / (1 << kSineBits)));
}

// Builds one period of a timbre by adding sines, with the harmonics chosen for this pitch and rate
// so that they stay below the Nyquist frequency. The first request for a combination pays for the
// work and later ones return the stored table.
const std::vector<float>& Voices::Table(int timbre, int pitch, bool halfRate) {
    // Packs timbre, pitch and rate into one number: timbre 3 at pitch 60 and half rate gives (3 *
    // 256 + 60) * 2 + 1 = 1657.
    const int key = (timbre * 256 + std::clamp(pitch, 0, 255)) * 2 + (halfRate ? 1 : 0);
    auto found = tables_.find(key);
    if (found != tables_.end()) return found->second;

    const Timbre& t = kTimbres[timbre];
    const double f0 = PitchHz(pitch);
    // Harmonics stop a little below the Nyquist frequency, leaving room for
    // detuned and vibrato copies (and, at half rate, for the straight lines
    // drawn between steps).
    const double limit = halfRate ? 9000.0 : 19000.0;
    // The 1.02 is a 2% margin for pitch shifts. Middle C at about 261.6 Hz gets 71 harmonics at
    // the full rate and 33 at half rate. Low notes stop at 96, and even the highest note keeps its
    // fundamental.
    const int harmonics = std::clamp(static_cast<int>(limit / (f0 * 1.02)), 1, 96);
    std::vector<double> wave(kWaveSize, 0.0);
    double power = 0;
    for (int n = 1; n <= harmonics; ++n) {
        const double a = HarmonicAmplitude(t, n, f0);
        if (a < 1e-5) continue;
        // A sine of amplitude a has a mean square of a * a / 2, and different harmonics add in
        // power, so this sum is the mean square of the whole wave.
        power += a * a / 2;
        // sin(2 pi n i / 2048) read exactly from the 4096-sample sine.
        for (int i = 0; i < kWaveSize; ++i) wave[i] += a * sine_[(2 * n * i) & ((1 << kSineBits) - 1)];
    }
    // Same loudness for every pitch of a timbre: RMS 0.5.
    const double scale = power > 0 ? 0.5 / std::sqrt(power) : 0.0;
    std::vector<float> table(kWaveSize + 1);
    for (int i = 0; i < kWaveSize; ++i) table[i] = static_cast<float>(wave[i] * scale);
    // Repeats the first sample so that interpolation from the last entry runs smoothly into the
    // next period.
    table[kWaveSize] = table[0];
    return tables_.emplace(key, std::move(table)).first->second;
}

// Renders a note including its release. `index` does not affect the pitch or the envelope; it
// chooses the random starting phases of wave-table voices, so equal notes with different indices
// differ slightly.
void Voices::PlayNote(const Note& note, uint32_t index, VoiceOutput& out) {
    const InstrumentSpec s = Spec(note.instrument);
    // The constant separates the notes' random sequences from those of drum hits, which use the
    // same seed and may have the same index.
    Noise rng(Mix(seed_ ^ 0x5EED0000u, index));
    const double f0 = PitchHz(note.pitch);
    // At least one frame, so a note of zero length still sounds through its release.
    const int64_t held = std::max<int64_t>(1, std::llround(note.length * kSampleRate));
    const float amp = s.level * std::clamp(note.velocity, 0.0f, 1.5f);

    if (s.kind == Kind::Fm) {
        // The sound dies away on its own; letting go shortens it.
        const int64_t ring = std::llround(9.2 * s.ampTau * kSampleRate);
        // `ring` is the time to fall about 80 dB (e^-9.2), after which holding on adds nothing
        // worth hearing. A bell held for 2 s lasts 2.8 s; one held for a minute ends after 16.56 s
        // plus the 0.8 s release.
        const int64_t total = std::min(held, ring) + std::llround(s.release * kSampleRate);
        Prepare(out, total, s.reverb, s.echo);
        float gl, gr;
        PanGains(note.pan, gl, gr);
        uint32_t carrier = 0, modulator = 0;
        const uint32_t carrierStep = static_cast<uint32_t>(f0 / kSampleRate * kPhaseUnit);
        const uint32_t modulatorStep = static_cast<uint32_t>(f0 * s.ratio / kSampleRate * kPhaseUnit);
        // The index in phase steps per unit of the modulating sine.
        const float radians = static_cast<float>(kPhaseUnit / kTwoPi);
        // The index is split in two: this part decays while `floor` stays. For the bell that is
        // 2.0 radians falling away above a constant 0.2.
        float depth = (s.index - s.indexFloor) * radians;
        const float floor = s.indexFloor * radians;
        const float indexStep = DecayStep(s.indexTau);
        float level = 1.0f;
        const float levelStep = DecayStep(s.ampTau);
        const float releaseStep = FadeStep(s.release);
        const float attackFrames = std::max(1.0f, s.attack * kSampleRate);
        float* o = out.samples.data();
        for (int64_t i = 0; i < total; ++i) {
            // Keeps the offset inside the range of int32_t, since converting a larger float would
            // be undefined. The limit is about 2.9 radians; the largest index in Spec is 2.5, so a
            // new instrument above the limit would be flattened here.
            const float m = std::clamp(Lookup(sine_.data(), modulator, kSineBits) * (floor + depth), -2.0e9f, 2.0e9f);
            // Going through a signed integer lets a negative offset wrap to the matching earlier
            // phase; converting a negative float straight to unsigned would be undefined.
            const float v = Lookup(sine_.data(), carrier + static_cast<uint32_t>(static_cast<int32_t>(m)), kSineBits);
            float e = level;
            if (i < attackFrames) e *= static_cast<float>(i) / attackFrames;
            const float y = v * e * amp;
            o[2 * i] = y * gl;
            o[2 * i + 1] = y * gr;
            carrier += carrierStep;
            modulator += modulatorStep;
            depth = Settle(depth * indexStep);
            // After the key is let go the natural decay goes on and the release multiplies on top
            // of it, so the level falls by at least 60 dB over the release.
            level = Settle(level * (i < held ? levelStep : levelStep * releaseStep));
        }
        return;
    }

    // Wave-table voice: up to four oscillators. Voices without much treble
    // run at half the sample rate and are drawn in straight lines between
    // their steps.
    const int64_t total = held + std::llround(s.release * kSampleRate);
    Prepare(out, total, s.reverb, s.echo);
    const int divider = s.halfRate ? 2 : 1;
    const double rate = static_cast<double>(kSampleRate) / divider;
    // For 5 frames this gives 4 steps. Frames 0 to 3 read steps 0 to 2, because the last
    // in-between frame needs the step after it, and frame 4 reads step 2.
    const int64_t steps = s.halfRate ? total / 2 + 2 : total;  // at half rate: one step past the last frame
    float* target = out.samples.data();
    if (s.halfRate) {
        // Scratch space kept between notes and grown when needed. Old contents do no harm because
        // all `steps` entries are written below before they are read.
        if (halfRate_.size() < 2 * static_cast<size_t>(steps)) halfRate_.resize(2 * static_cast<size_t>(steps));
        target = halfRate_.data();
    }
    TableOscillators osc;
    osc.count = std::clamp(s.unison, 1, 4);
    osc.a = Table(s.timbre, note.pitch, s.halfRate).data();
    // This call may add a table while osc.a is already in use, so the cache has to keep the
    // samples of existing tables in place when it grows.
    osc.b = s.timbre2 >= 0 ? Table(s.timbre2, note.pitch, s.halfRate).data() : nullptr;
    osc.blend = osc.b ? std::clamp(note.tone, 0.0f, 1.0f) : 0.0f;
    double baseStep[4];
    for (int k = 0; k < osc.count; ++k) {
        // Runs from -1 to 1 across the oscillators: -1, 0, 1 for three. A single oscillator gets
        // 0, which also avoids dividing by zero.
        const float spread = osc.count > 1 ? 2.0f * k / (osc.count - 1) - 1.0f : 0.0f;
        // Cents become a frequency factor, 1200 to the octave. Dividing by the running rate makes
        // the steps twice as large at half rate, so the pitch comes out the same.
        baseStep[k] = f0 * std::pow(2.0, s.detuneCents * spread / 1200.0) / rate * kPhaseUnit;
        // Random phases stop the unison copies from starting in step. The order of draws counts:
        // another call to rng before or between these would change the sound of the notes.
        osc.phase[k] = rng.Next();
        PanGains(note.pan + s.width * spread, osc.left[k], osc.right[k]);
        // Detuned copies add in power, not in amplitude, so dividing by the square root of their
        // number keeps the loudness about equal for any unison.
        const float norm = 1.0f / std::sqrt(static_cast<float>(osc.count));
        osc.left[k] *= norm;
        osc.right[k] *= norm;
    }
    // The envelope, worked out a block at a time and followed in straight
    // lines within the block.
    Envelope env{s.attack, s.decay, s.sustain, s.release, held};
    // A random starting point keeps the vibrato of notes struck together from swinging in unison.
    double lfo = rng.Uniform() * kTwoPi;
    const double lfoStep = kTwoPi * s.vibratoHz / rate;
    float level = env.At(0) * amp;
    for (int64_t start = 0; start < steps; start += kEnvelopeBlock) {
        // Vibrato fades in after its delay; pitch changes block by block.
        double factor = 1.0;
        if (s.vibratoCents > 0) {
            const double t = static_cast<double>(start) / rate - s.vibratoDelay;
            // Zero until the delay has passed, then rising to full depth over 0.6 s.
            const double depth = t <= 0 ? 0.0 : std::min(1.0, t / 0.6) * s.vibratoCents;
            factor = 1.0 + depth * 0.00057762265 * std::sin(lfo);  // ln 2 / 1200 per cent
            lfo += lfoStep * kEnvelopeBlock;
        }
        // Scaled afresh from the unrounded base step for each block, so the rounding of one block
        // does not carry into the next.
        for (int k = 0; k < osc.count; ++k) osc.step[k] = static_cast<uint32_t>(baseStep[k] * factor);
        const int count = static_cast<int>(std::min<int64_t>(kEnvelopeBlock, steps - start));
        // Envelope::At counts full-rate frames, so the step number is multiplied by the divider.
        const float next = env.At((start + kEnvelopeBlock) * divider) * amp;
        // The slope is taken over a full block even when the last one is shorter; `next` was read
        // a full block ahead, so the line stays the same.
        osc.Run(target + 2 * start, count, level, (next - level) / kEnvelopeBlock);
        // Starting each block at the level where the last one ended keeps the gain free of steps.
        level = next;
    }
    if (s.halfRate) {
        // Each step gives one frame, and the frame after it lies half way
        // to the next step.
        const float* __restrict h = halfRate_.data();
        float* __restrict o = out.samples.data();
        for (int64_t j = 0; j < total / 2; ++j) {
            o[4 * j] = h[2 * j];
            o[4 * j + 1] = h[2 * j + 1];
            o[4 * j + 2] = 0.5f * (h[2 * j] + h[2 * j + 2]);
            o[4 * j + 3] = 0.5f * (h[2 * j + 1] + h[2 * j + 3]);
        }
        // The pairs above leave out the last frame of an odd total. For 5 frames, frame 4 takes
        // step 2, which sits at h[4] and h[5].
        if (total % 2) {
            o[2 * total - 2] = h[total - 1];
            o[2 * total - 1] = h[total];
        }
    }
}

// Renders a hit by the recipe of its drum. Boom, Riser, Rain and Wind fill both channels
// themselves and ignore the hit's pan; pitch is used by Tom alone.
void Voices::PlayHit(const Hit& hit, uint32_t index, VoiceOutput& out) {
    Noise noise(Mix(seed_, index));
    // A second, independent source, used for the right channel of wide sounds: the same noise on
    // both sides would collapse to the centre.
    Noise noise2(Mix(seed_ ^ 0xA5A5A5A5u, index));
    const float vel = std::clamp(hit.velocity, 0.0f, 1.5f);
    float gl, gr;
    PanGains(hit.pan, gl, gr);
    // At least one frame, so the loops and the divisions by a frame count below do not meet zero.
    auto frames = [](double seconds) { return std::max<int64_t>(1, std::llround(seconds * kSampleRate)); };
    auto phaseStep = [](double hz) { return static_cast<uint32_t>(hz / kSampleRate * kPhaseUnit); };
    const float* sine = sine_.data();

    // Mono sounds write `y`; the panner spreads them.
    auto mono = [&](int64_t i, float y) {
        out.samples[2 * i] = y * gl;
        out.samples[2 * i + 1] = y * gr;
    };

    switch (hit.drum) {
        case Drum::Kick: {
            // The length decides where the sound is cut off; the decay times below do not stretch
            // with it.
            const int64_t n = frames(hit.length > 0 ? hit.length : 0.5);
            Prepare(out, n, 0.04f, 0);
            uint32_t phase = 0;
            float sweep = 1, level = 1, click = 1;
            const float sweepStep = DecayStep(0.03), levelStep = DecayStep(0.3), clickStep = DecayStep(0.003);
            for (int64_t i = 0; i < n; ++i) {
                // Falls from 146 Hz toward 46 Hz; after 30 ms it has come down to about 83 Hz.
                const double hz = 46.0 + 100.0 * sweep;
                // A 1 ms ramp for the tone only. The noise click is left out of it, so the hit
                // keeps a sharp front.
                const float attack = std::min(1.0f, i / 44.0f);
                const float y = Lookup(sine, phase, kSineBits) * level * attack + noise.Signed() * click * 0.25f;
                mono(i, y * 0.9f * vel);
                phase += phaseStep(hz);
                sweep = Settle(sweep * sweepStep);
                level = Settle(level * levelStep);
                click = Settle(click * clickStep);
            }
            break;
        }
        case Drum::Snare: {
            const int64_t n = frames(hit.length > 0 ? hit.length : 0.45);
            Prepare(out, n, 0.35f, 0.05f);
            uint32_t p1 = 0, p2 = 0;
            float t1 = 0.5f, t2 = 0.25f, hiss = 0.7f, low = 0, high = 0;
            const float s1 = DecayStep(0.05), s2 = DecayStep(0.03), sh = DecayStep(0.13);
            const float hp = OnePole(1500), lp = OnePole(9000);
            for (int64_t i = 0; i < n; ++i) {
                const float x = noise.Signed();
                // `low` follows the noise below about 1500 Hz, so x - low is a high-pass. The next
                // line smooths that at 9000 Hz, leaving a band of hiss.
                low += hp * (x - low);
                high += lp * ((x - low) - high);
                const float y = Lookup(sine, p1, kSineBits) * t1 + Lookup(sine, p2, kSineBits) * t2 + high * hiss;
                mono(i, y * 0.5f * vel);
                p1 += phaseStep(185);
                p2 += phaseStep(330);
                t1 = Settle(t1 * s1);
                t2 = Settle(t2 * s2);
                hiss = Settle(hiss * sh);
            }
            break;
        }
        case Drum::Rim: {
            const int64_t n = frames(0.08);
            Prepare(out, n, 0.3f, 0.15f);
            uint32_t p = 0;
            float level = 1, low = 0;
            const float step = DecayStep(0.01), hp = OnePole(2500);
            for (int64_t i = 0; i < n; ++i) {
                const float x = noise.Signed();
                low += hp * (x - low);
                mono(i, (Lookup(sine, p, kSineBits) * 0.6f + (x - low) * 0.4f) * level * 0.35f * vel);
                p += phaseStep(1750);
                level = Settle(level * step);
            }
            break;
        }
        case Drum::Hat:
        case Drum::OpenHat:
        case Drum::Shaker: {
            const bool open = hit.drum == Drum::OpenHat, shaker = hit.drum == Drum::Shaker;
            const int64_t n = frames(open ? 0.6 : shaker ? 0.15 : 0.12);
            Prepare(out, n, shaker ? 0.15f : 0.12f, 0);
            float level = 1, low1 = 0, low2 = 0;
            const float step = DecayStep(open ? 0.16 : shaker ? 0.045 : 0.022);
            const float hp = OnePole(shaker ? 5000 : 7000);
            const float gain = (open ? 0.2f : shaker ? 0.2f : 0.25f) * vel;
            // The shaker swells for 12 ms, and its decay starts only once the swell is over. With
            // a rise of 1 the hats mute frame 0 alone.
            const int64_t rise = shaker ? frames(0.012) : 1;
            for (int64_t i = 0; i < n; ++i) {
                const float x = noise.Signed();
                low1 += hp * (x - low1);
                const float h1 = x - low1;
                // A second high-pass in series with the first, for a steeper cut of the low end.
                low2 += hp * (h1 - low2);
                float e = level;
                if (i < rise) e *= static_cast<float>(i) / rise;
                else level = Settle(level * step);
                mono(i, (h1 - low2) * e * gain);
            }
            break;
        }
        case Drum::Crash: {
            const int64_t n = frames(hit.length > 0 ? hit.length : 3.5);
            Prepare(out, n, 0.4f, 0);
            // Frequencies without a common whole-number ratio, so together they read as metal and
            // not as a chord.
            static const double kPartials[6] = {311, 457, 613, 797, 1033, 1399};
            uint32_t p[6] = {};
            float level = 1, lowL = 0, lowR = 0;
            const float step = DecayStep(1.0), hp = OnePole(3500);
            for (int64_t i = 0; i < n; ++i) {
                float metal = 0;
                for (int k = 0; k < 6; ++k) {
                    // The top bit of the phase is the half of the period it is in, which makes a
                    // square wave without a table. Six of them reach at most 1.2 together.
                    metal += (p[k] & 0x80000000u) ? 0.2f : -0.2f;
                    p[k] += phaseStep(kPartials[k]);
                }
                const float xl = noise.Signed() + metal, xr = noise2.Signed() + metal;
                lowL += hp * (xl - lowL);
                lowR += hp * (xr - lowR);
                const float e = level * std::min(1.0f, i / 88.0f) * 0.22f * vel;
                // Pan acts at half strength: a crash panned hard left still has half its gain on
                // the right. The noise differs between the sides while the metal tone is shared.
                out.samples[2 * i] = (xl - lowL) * e * (0.5f + 0.5f * gl);
                out.samples[2 * i + 1] = (xr - lowR) * e * (0.5f + 0.5f * gr);
                level = Settle(level * step);
            }
            break;
        }
        case Drum::Tom: {
            const int64_t n = frames(hit.length > 0 ? hit.length : 2.0);
            Prepare(out, n, 0.45f, 0.05f);
            const double hz = hit.pitch > 0 ? hit.pitch : 90.0;
            uint32_t phase = 0;
            float sweep = 1, level = 1, thud = 0.15f, low = 0;
            const float sweepStep = DecayStep(0.05), levelStep = DecayStep(0.5), thudStep = DecayStep(0.015);
            const float lp = OnePole(1000);
            for (int64_t i = 0; i < n; ++i) {
                low += lp * (noise.Signed() - low);
                const float attack = std::min(1.0f, i / 66.0f);
                mono(i, (Lookup(sine, phase, kSineBits) * level * attack + low * thud) * 0.6f * vel);
                // Starts at one and a half times the pitch and settles on it: the default 90 Hz
                // begins at 135 Hz.
                phase += phaseStep(hz * (1.0 + 0.5 * sweep));
                sweep = Settle(sweep * sweepStep);
                level = Settle(level * levelStep);
                thud = Settle(thud * thudStep);
            }
            break;
        }
        case Drum::Boom: {
            const int64_t n = frames(hit.length > 0 ? hit.length : 5.0);
            Prepare(out, n, 0.5f, 0);
            uint32_t phase = 0;
            float sweep = 1, level = 1, rumble = 0.7f, lowL = 0, lowR = 0;
            const float sweepStep = DecayStep(0.15), levelStep = DecayStep(1.3), rumbleStep = DecayStep(0.6);
            const float lp = OnePole(250);
            for (int64_t i = 0; i < n; ++i) {
                lowL += lp * (noise.Signed() - lowL);
                lowR += lp * (noise2.Signed() - lowR);
                const float attack = std::min(1.0f, i / 132.0f);
                // The tone is the same on both sides, which keeps the deep part centred; the width
                // comes from the separate rumble noises.
                const float tone = Lookup(sine, phase, kSineBits) * level * attack;
                out.samples[2 * i] = (tone + lowL * rumble * 2.0f) * 0.8f * vel;
                out.samples[2 * i + 1] = (tone + lowR * rumble * 2.0f) * 0.8f * vel;
                phase += phaseStep(36.0 + 60.0 * sweep);
                sweep = Settle(sweep * sweepStep);
                level = Settle(level * levelStep);
                rumble = Settle(rumble * rumbleStep);
            }
            break;
        }
        case Drum::Riser: {
            const double seconds = hit.length > 0 ? hit.length : 4.0;
            const int64_t n = frames(seconds);
            Prepare(out, n, 0.5f, 0.2f);
            BandPass left, right;
            const int64_t tail = frames(0.015);
            for (int64_t i = 0; i < n; ++i) {
                const double f = static_cast<double>(i) / n;
                if (i % 32 == 0) {
                    // Rises by equal ratios from 250 Hz toward 7000 Hz, which the ear takes as a
                    // steady climb: half way through it is at about 1323 Hz.
                    const double hz = 250.0 * std::pow(28.0, f);
                    left.Tune(hz, 3.0);
                    right.Tune(hz * 1.03, 3.0);
                }
                float e = static_cast<float>(f * f) * 0.35f * vel * 3.0f;
                // Closes the sound over its last 15 ms, since it is loudest just where it ends and
                // a hard stop would click.
                if (i > n - tail) e *= static_cast<float>(n - i) / tail;
                out.samples[2 * i] = left.Run(noise.Signed()) * e;
                out.samples[2 * i + 1] = right.Run(noise2.Signed()) * e;
            }
            break;
        }
        case Drum::Rain: {
            const double seconds = hit.length > 0 ? hit.length : 6.0;
            const int64_t n = frames(seconds);
            Prepare(out, n, 0.35f, 0.1f);
            // At most half the length, so the two fades do not overlap. For a single frame this is
            // 0, and then neither fade below applies, so nothing is divided by zero.
            const int64_t fade = std::min(frames(1.5), n / 2);
            float lpL = 0, lpR = 0, hpL = 0, hpR = 0;
            const float lp = OnePole(5000), hp = OnePole(600);
            struct Drop {
                int64_t left = 0;
                uint32_t phase = 0;
                double hz = 0;
                float level = 0, l = 0, r = 0;
            };
            // Room for eight drops at once. At 18 a second and 80 ms each, one or two sound on
            // average.
            Drop drops[8];
            const float dropStep = DecayStep(0.012);
            // Per-frame factor that brings a drop's pitch down to 60% over 25 ms.
            const float glide = static_cast<float>(std::pow(0.6, 1.0 / (0.025 * kSampleRate)));
            for (int64_t i = 0; i < n; ++i) {
                float e = vel;
                if (i < fade) e *= static_cast<float>(i) / fade;
                if (i > n - fade) e *= static_cast<float>(n - i) / fade;
                const float xl = noise.Signed(), xr = noise2.Signed();
                lpL += lp * (xl - lpL);
                lpR += lp * (xr - lpR);
                hpL += hp * (lpL - hpL);
                hpR += hp * (lpR - hpR);
                float yl = (lpL - hpL) * 0.05f, yr = (lpR - hpR) * 0.05f;
                // A chance per frame that averages 18 new drops a second. The draw happens in
                // every frame whether or not a drop starts.
                if (noise.Uniform() < 18.0f / kSampleRate) {
                    for (Drop& d : drops) {
                        // Looks for a free slot; if all eight are busy the new drop is left out.
                        if (d.left > 0) continue;
                        d.left = frames(0.08);
                        d.phase = 0;
                        d.hz = 2500.0 + 2500.0 * noise2.Uniform();
                        d.level = 0.03f + 0.09f * noise2.Uniform();
                        PanGains(noise2.Signed(), d.l, d.r);
                        break;
                    }
                }
                for (Drop& d : drops) {
                    if (d.left <= 0) continue;
                    const float v = Lookup(sine, d.phase, kSineBits) * d.level;
                    yl += v * d.l;
                    yr += v * d.r;
                    d.phase += phaseStep(d.hz);
                    d.hz *= glide;
                    // By the end of its 80 ms a drop has faded to about 0.13% of its level, so
                    // freeing the slot makes no click.
                    d.level = Settle(d.level * dropStep);
                    --d.left;
                }
                out.samples[2 * i] = yl * e;
                out.samples[2 * i + 1] = yr * e;
            }
            break;
        }
        case Drum::Wind: {
            const double seconds = hit.length > 0 ? hit.length : 8.0;
            const int64_t n = frames(seconds);
            Prepare(out, n, 0.5f, 0);
            const int64_t fade = std::min(frames(2.0), n / 2);
            BandPass left, right;
            const double start = noise.Uniform() * kTwoPi;
            float gust = 0;
            for (int64_t i = 0; i < n; ++i) {
                // The air's pitch and strength wander slowly: worked out
                // every 32 frames.
                if (i % 32 == 0) {
                    const double t = static_cast<double>(i) / kSampleRate;
                    // The two swings can cancel the 420 Hz centre almost entirely, and their peaks
                    // reach at most 840 Hz; the lower clamp in Tune keeps the filter usable near
                    // zero.
                    const double hz = 420.0 + 280.0 * std::sin(kTwoPi * 0.13 * t + start) +
                                      140.0 * std::sin(kTwoPi * 0.31 * t + 2.0 * start);
                    left.Tune(hz, 2.5);
                    right.Tune(hz * 1.12, 2.5);
                    // Strength stays between 0.2 and 1, so the wind thins out but does not stop
                    // between gusts.
                    gust = static_cast<float>(0.6 + 0.4 * std::sin(kTwoPi * 0.2 * t + start));
                }
                float e = vel * 0.5f * gust;
                if (i < fade) e *= static_cast<float>(i) / fade;
                if (i > n - fade) e *= static_cast<float>(n - i) / fade;
                out.samples[2 * i] = left.Run(noise.Signed()) * e;
                out.samples[2 * i + 1] = right.Run(noise2.Signed()) * e;
            }
            break;
        }
    }
}

}  // namespace content::music
