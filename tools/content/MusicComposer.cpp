/*
 * Turns short text notations into timed notes, drum hits and gain points appended to the Score
 * that the Composer holds by reference, so that score must outlive it. Note text passes through
 * Tokens and PitchOf, whose -1 marks a rest or an unreadable name, before a writing method places
 * it in time. The methods share one random state, so adding, removing or reordering calls that
 * draw from it alters the looseness of whatever is written afterwards. Chord also reads back
 * earlier notes, which makes its result depend on what was written before it.
 */
#include "content/MusicComposer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace content::music {

namespace {

// Timing and touch of a player who is good but not a machine.
constexpr float kTimingSpread = 0.006f;  // seconds
// At 0.07 a velocity of 0.8 lands between about 0.744 and 0.856.
constexpr float kTouchSpread = 0.07f;    // share of the velocity

// A bar line is dropped only when it stands alone between spaces; "C4|" stays one token and then
// fails as a note name.
std::vector<std::string> Tokens(const std::string& text) {
    std::vector<std::string> tokens;
    std::istringstream in(text);
    std::string token;
    while (in >> token)
        if (token != "|") tokens.push_back(token);
    return tokens;
}

}  // namespace

int PitchOf(const std::string& name) {
    // Semitones count from C, so A and B lie above the C of the same octave number: A4 is 12 * 5 +
    // 9 = 69.
    static const int kSemitones[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.size() < 2) return -1;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    if (letter < 'A' || letter > 'G') return -1;
    int semitone = kSemitones[letter - 'A'];
    size_t at = 1;
    if (name[at] == '#') {
        ++semitone;
        ++at;
    } else if (name[at] == 'b') {
        // The octave belongs to the letter, not the sounding pitch, so "Cb4" is 60 - 1 = 59, and
        // the value may be -1 until the octave is added.
        --semitone;
        ++at;
    }
    if (at >= name.size()) return -1;
    char* end = nullptr;
    const long octave = std::strtol(name.c_str() + at, &end, 10);
    // The octave must use up the rest of the name, so "C4x" is refused as well as "Cx".
    if (*end != '\0' || end == name.c_str() + at || octave < -1 || octave > 9) return -1;
    const int pitch = static_cast<int>(12 * (octave + 1)) + semitone;
    // Octave 9 reaches past the range: G9 is 127, while A9 would be 129 and gives -1.
    return pitch >= 0 && pitch <= 127 ? pitch : -1;
}

// Rests and unreadable names are left out, which moves later pitches down an index; the indexes
// given to Arp count the pitches that remain.
std::vector<int> PitchesOf(const std::string& names) {
    std::vector<int> pitches;
    for (const std::string& token : Tokens(names)) {
        const int p = PitchOf(token);
        if (p >= 0) pitches.push_back(p);
    }
    return pitches;
}

// Zero would stay zero through every shift and xor in Unit, so it is replaced; seeds 0 and 1
// therefore give the same sequence.
Composer::Composer(Score& score, uint32_t seed) : score_(score), state_(seed ? seed : 1u) {}

float Composer::Unit() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // The top 24 bits fit a float exactly, so the result can be 0 but stays below 1.
    return static_cast<float>(state_ >> 8) * (1.0f / 16777216.0f);
}

float Composer::Spread(float amount) { return (Unit() * 2.0f - 1.0f) * amount; }

void Composer::Chord(Instrument instrument, double t, double length, const std::string& pitches,
                     float velocity, float spread, float tone) {
    const std::vector<int> list = PitchesOf(pitches);
    for (size_t i = 0; i < list.size(); ++i) {
        // A note the last chord already holds on this instrument is tied
        // over instead of struck again.
        Note* held = nullptr;
        // The search runs back from the newest note through at most 64, so a held note buried
        // under more than that is struck again.
        const size_t look = std::min<size_t>(score_.notes.size(), 64);
        for (size_t k = score_.notes.size(); k > score_.notes.size() - look; --k) {
            Note& prev = score_.notes[k - 1];
            if (prev.instrument == instrument && prev.pitch == list[i] && std::fabs(prev.start + prev.length - t) < 0.3) {
                held = &prev;
                break;
            }
        }
        if (held) {
            // Only the end moves: a note from 0 lasting 4 seconds, met by a chord at 4 lasting 4,
            // becomes 8 long and keeps its first velocity, pan and tone.
            held->length = t + length - held->start;
            continue;
        }
        Note n;
        // A hand lands on a chord from the bottom up, a few milliseconds apart.
        n.start = t + 0.004 * static_cast<double>(i) + Spread(kTimingSpread * 0.5f);
        n.length = length;
        n.pitch = list[i];
        n.velocity = velocity * (1.0f + Spread(kTouchSpread * 0.5f));
        n.instrument = instrument;
        // Three pitches with a spread of 0.5 sit at -0.5, 0 and 0.5; a lone pitch stays centred,
        // which also avoids dividing by zero.
        n.pan = list.size() > 1 ? spread * (2.0f * static_cast<float>(i) / (list.size() - 1) - 1.0f) : 0.0f;
        n.tone = tone;
        score_.notes.push_back(n);
    }
}

double Composer::Line(Instrument instrument, double t, double beat, const std::string& melody,
                      float velocity, float pan, float legato, int transpose, float tone) {
    for (const std::string& token : Tokens(melody)) {
        const size_t slash = token.find('/');
        const std::string name = token.substr(0, slash);
        const double beats = slash == std::string::npos ? 1.0 : std::atof(token.c_str() + slash + 1);
        const double length = beats * beat;
        const int pitch = PitchOf(name);
        if (pitch >= 0) {
            Note n;
            n.start = t + Spread(kTimingSpread);
            n.length = length * legato;
            n.pitch = std::clamp(pitch + transpose, 0, 127);
            n.velocity = velocity * (1.0f + Spread(kTouchSpread));
            n.instrument = instrument;
            n.pan = pan;
            n.tone = tone;
            score_.notes.push_back(n);
        }
        // Time moves on by the full written length, for rests too, so neither legato nor the
        // timing spread builds up along the melody.
        t += length;
    }
    return t;
}

void Composer::Arp(Instrument instrument, double t, double length, double step, const std::string& pitches,
                   const std::string& order, float velocity, float toneFrom, float toneTo, float gate,
                   float panSwing) {
    const std::vector<int> list = PitchesOf(pitches);
    const std::vector<std::string> steps = Tokens(order);
    if (list.empty() || steps.empty() || step <= 0) return;
    // The small addition saves a last step lost to rounding: 0.3 / 0.1 comes out just under 3 and
    // would be cut to 2.
    const int count = static_cast<int>(length / step + 1e-6);
    for (int i = 0; i < count; ++i) {
        const std::string& s = steps[static_cast<size_t>(i) % steps.size()];
        if (s == "-") continue;
        const int index = std::atoi(s.c_str());
        if (index < 0 || index >= static_cast<int>(list.size())) continue;
        const float f = count > 1 ? static_cast<float>(i) / (count - 1) : 0.0f;
        Note n;
        n.start = t + i * step + Spread(kTimingSpread * 0.5f);
        n.length = step * gate;
        n.pitch = list[static_cast<size_t>(index)];
        // The first of every four steps leans a little.
        n.velocity = velocity * (i % 4 == 0 ? 1.0f : 0.82f) * (1.0f + Spread(kTouchSpread));
        n.instrument = instrument;
        n.pan = (i % 2 == 0 ? -panSwing : panSwing) * (0.6f + 0.4f * Unit());
        n.tone = toneFrom + (toneTo - toneFrom) * f;
        score_.notes.push_back(n);
    }
}

void Composer::Pattern(Drum drum, double t, int bars, double barSeconds, const std::string& steps,
                       float velocity, float pan, float swing) {
    if (steps.empty()) return;
    // The string always fills one bar, so its length sets the grid: 16 characters over 2 seconds
    // are 0.125 seconds apart.
    const double step = barSeconds / static_cast<double>(steps.size());
    for (int bar = 0; bar < bars; ++bar) {
        for (size_t i = 0; i < steps.size(); ++i) {
            const char c = steps[i];
            const float level = c == 'X' ? 1.0f : c == 'x' ? 0.75f : c == 'o' ? 0.45f : 0.0f;
            if (level == 0.0f) continue;
            double at = t + bar * barSeconds + static_cast<double>(i) * step;
            if (i % 2 == 1) at += swing * step;
            Hit(drum, at + Spread(kTimingSpread * 0.6f), velocity * level * (1.0f + Spread(kTouchSpread)), pan);
        }
    }
}

void Composer::Hit(Drum drum, double t, float velocity, float pan, float length, float pitch) {
    // The namespace is needed because inside the class plain Hit names this method.
    music::Hit h;
    h.start = t;
    h.drum = drum;
    h.velocity = velocity;
    h.pan = pan;
    h.length = length;
    h.pitch = pitch;
    score_.hits.push_back(h);
}

void Composer::Sparkle(Instrument instrument, double t, double length, const std::string& pitches,
                       float perSecond, float velocityLow, float velocityHigh, float noteLength) {
    const std::vector<int> list = PitchesOf(pitches);
    if (list.empty() || perSecond <= 0) return;
    double at = t + Unit() / perSecond;
    while (at < t + length) {
        Note n;
        n.start = at;
        n.length = noteLength;
        n.pitch = list[static_cast<size_t>(Unit() * list.size()) % list.size()];
        n.velocity = velocityLow + (velocityHigh - velocityLow) * Unit();
        n.instrument = instrument;
        n.pan = Spread(0.75f);
        score_.notes.push_back(n);
        // Gaps run from 0.35 to 1.65 of the mean spacing and average 1, so 2 per second gives
        // 0.175 to 0.825 seconds between notes.
        at += (0.35 + 1.3 * Unit()) / perSecond;
    }
}

void Composer::Gain(double t, float gain) { score_.gain.push_back({t, gain}); }

}  // namespace content::music
