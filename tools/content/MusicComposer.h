// Writes a score the way a tracker musician thinks: chords, melodies in a
// small text notation, arpeggios, drum patterns and scattered sparkles, with
// a slight human looseness in timing and touch drawn from a fixed seed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "content/MusicSynth.h"

namespace content::music {

// "C4" is 60, "A4" 69; sharps '#', flats 'b' ("F#3", "Bb2"). -1 for a rest
// ("-") and for anything else that is not a note name.
int PitchOf(const std::string& name);
// A space separated list of note names.
std::vector<int> PitchesOf(const std::string& names);

class Composer {
public:
    Composer(Score& score, uint32_t seed);

    // Every pitch of `pitches` held from t for `length` seconds, spread
    // across the stereo field by `spread`. A pitch the same instrument is
    // holding until about t (a chord's common tone) is held on, not struck
    // again.
    void Chord(Instrument instrument, double t, double length, const std::string& pitches,
               float velocity, float spread = 0.5f, float tone = 0.5f);

    // A melody in "pitch/beats" tokens ("A4/1 D5/.5 -/2 ..."; '-' rests, '|'
    // is ignored), one beat lasting `beat` seconds; each note is held for
    // `legato` of its length. Returns the time after the last token.
    double Line(Instrument instrument, double t, double beat, const std::string& melody,
                float velocity, float pan = 0, float legato = 0.92f, int transpose = 0,
                float tone = 0.5f);

    // From t to t + length, a note every `step` seconds taken from
    // `pitches` in the order of the indexes in `order` ("0 1 2 1"; '-' is a
    // rest), repeated; the tone moves from `toneFrom` to `toneTo`.
    void Arp(Instrument instrument, double t, double length, double step, const std::string& pitches,
             const std::string& order, float velocity, float toneFrom = 0.5f, float toneTo = 0.5f,
             float gate = 0.8f, float panSwing = 0.3f);

    // `bars` bars of `barSeconds` from t; `steps` gives one character a step
    // ('X' accent, 'x' normal, 'o' soft, anything else a rest). `swing`
    // delays every second step by that share of a step.
    void Pattern(Drum drum, double t, int bars, double barSeconds, const std::string& steps,
                 float velocity, float pan = 0, float swing = 0);

    void Hit(Drum drum, double t, float velocity, float pan = 0, float length = 0, float pitch = 0);

    // Notes at random moments (about `perSecond` a second) between t and
    // t + length, each a random pitch of `pitches` at a random velocity and
    // place in the stereo field.
    void Sparkle(Instrument instrument, double t, double length, const std::string& pitches,
                 float perSecond, float velocityLow, float velocityHigh, float noteLength = 0.5f);

    // A point of the master gain ride.
    void Gain(double t, float gain);

private:
    float Spread(float amount);  // uniform in -amount..amount
    float Unit();                // uniform in 0..1

    Score& score_;
    uint32_t state_;
};

}  // namespace content::music
